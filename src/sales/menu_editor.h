// Editing the loaded sales menu in memory: categories and items added, renamed, flagged, moved and
// deleted, each change numbering the menu as a new version (EditMenus). Saving the result and the
// materials of the items belong to the editing session (stock/menu_edit_session.h); the screen is
// sales/ui/menu_editor_screen.h.
#pragma once

#include "sales/category_printers.h"
#include "sales/menu_versions.h"
#include "sales/sales_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

inline constexpr std::size_t kMaxCategories = 250;
inline constexpr std::size_t kMaxItemsPerCategory = 32;
inline constexpr const char* kCannotCreateTitle = "Cannot Create";
inline const std::string kNewCategoryName = "New Sales Category ";
inline const std::string kNewSalesItemName = "New Sales Item ";

// Why the editor refused a command: the alert's text and title.
struct TMenuRefusal {
    std::string text;
    std::string title;

    bool operator==(const TMenuRefusal&) const = default;
};

// `prefix` followed by one more than the largest number ending a name that begins with `prefix`
// ignoring case (0 when none does).
std::string NextNewName(const std::string& prefix, const std::vector<std::string>& names);

class TMenuEditor {
public:
    TMenuEditor(tsmen& state, TMenuVersions& versions, const TCategoryPrinters& printers);

    // Opening the editor: "Unused Items" goes back to the end of the list, and the current
    // category shows its highlighted item (the first when none).
    void Open();

    const tsmen& State() const { return m_state; }
    std::size_t CategoryCount() const { return m_state.CategoryCount(); }
    const tmenu& Category(std::size_t index) const { return m_state.Category(index); }
    std::size_t CurrentCategory() const { return m_state.currentCategory; }
    // The item selected in the current category; nullopt when none.
    std::optional<std::size_t> SelectedItem() const;
    const tmymenuitem* Item(std::size_t category, std::size_t item) const { return m_state.FindItem(category, item); }

    // One text per category: its name, with " (Extras Category)" behind an extras list.
    std::vector<std::string> CategoryTexts() const;
    // "None", then the extras text of every extras category.
    std::vector<std::string> ExtrasChoices() const;
    // The index in ExtrasChoices of an item's extras text, ignoring case; 0 ("None") when none.
    std::size_t ExtrasChoiceIndex(const std::string& extrasText) const;
    // The held-back category: the last one, named "Unused Items". Its name, extras flag and
    // printer cannot be changed.
    bool IsUnusedItems(std::size_t category) const;
    // Every category but the last can be deleted.
    bool CanDeleteCategory(std::size_t category) const { return category + 1 < CategoryCount(); }

    // Makes the category current and selects its highlighted item (the first when none).
    void SelectCategory(std::size_t category);
    // Highlights an item of the current category (nullopt: none).
    void SelectItem(std::optional<std::size_t> item);

    // The category fields as typed: the name (kept to 255 characters) and the printer choice.
    void ApplyCategoryFields(std::size_t category, const std::string& name, std::uint8_t printer);
    void SetExtrasList(std::size_t category, bool isExtras);
    // The item fields as typed: the caption is the name without "-" (kept to 254 characters),
    // the price the typed number, the materials a copy of the list shown. Another item's caption
    // is accepted here; the menu file keeps only the first of the two.
    void ApplyItemFields(std::size_t category, std::size_t item, const std::string& name, double price,
                         const TStringList& materials);
    void SetItemExtras(std::size_t category, std::size_t item, const std::string& extrasText);

    // "New Sales Category " + n, before "Unused Items", selected; refused at 250 categories.
    std::optional<TMenuRefusal> NewCategory();
    // "New Sales Item " + n at the end of the current category, selected; refused at 32 items.
    std::optional<TMenuRefusal> NewItem();
    // The selected item goes; the one at its place (or the new last one) is selected.
    void DeleteItem();
    // The current category goes with its items (never the last category); the category now at
    // its place becomes current.
    void DeleteCategory();
    // An item dropped on another category moves to the end of it and is selected there. A full
    // category refuses it like a new item; dropping it on its own category changes nothing.
    std::optional<TMenuRefusal> MoveItem(std::size_t fromCategory, std::size_t item, std::size_t toCategory);

    // The menu changed since it was loaded or saved.
    bool IsModified() const { return m_versions.IsModified(); }
    std::uint32_t CurrentVersion() const { return m_state.currentVersion; }

private:
    void Modified() { m_versions.EditMenus(); }
    std::vector<std::string> AllCaptions() const;

    tsmen& m_state;
    TMenuVersions& m_versions;
    const TCategoryPrinters& m_printers;
};

} // namespace zentova
