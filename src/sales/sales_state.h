// The terminal's sales state: the loaded menu version's categories, the current category and
// version, the table orders, the order snapshot of the sale screen and the held "Unused Items".
// It is one value: reports copy it aside, load other versions into it and copy it back, and a
// copy shares the categories and orders with the original until either side changes them.
// Versions and the menu file are menu_versions.h.
#pragma once

#include "sales/sales_menu.h"
#include "sales/shared_value.h"
#include "sales/table_order.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace zentova {

// Which way "Unused Items" moves between the category list and its holder.
enum class TSwapDirection { In, Out };

// The item captions of a menu, folded for the case-blind duplicate check of AddItem. The loader
// keeps one while it adds hundreds of items, so that each check costs one look-up.
class TCaptionSet {
public:
    TCaptionSet() = default;
    explicit TCaptionSet(const TCategoryList& categories);
    // False (and nothing added) when the caption is taken, ignoring case.
    bool Insert(const std::string& caption);

private:
    std::unordered_set<std::string> m_folded;
};

class tsmen {
public:
    // The category whose items the sale screen shows; kNoIndex for none.
    std::uint8_t currentCategory = 0;
    // The loaded version; after the first edit it is the number the next save will use.
    std::uint32_t currentVersion = 0;
    // The current order as the sale screen found it; only meaningful while that screen is shown.
    ordlisttype orderSnapshot;

    const TCategoryList& Categories() const { return *m_categories; }
    // The list to change (unshared from any copy first).
    TCategoryList& EditCategories() { return m_categories.Edit(); }
    std::size_t CategoryCount() const { return m_categories->size(); }
    // `index` must be below CategoryCount().
    const tmenu& Category(std::size_t index) const { return (*m_categories)[index]; }
    tmenu& EditCategory(std::size_t index) { return m_categories.Edit()[index]; }
    // The item at (category, item), or nullptr when the loaded menu has no such item.
    const tmymenuitem* FindItem(std::size_t category, std::size_t item) const;

    // "Unused Items" while it is held aside; its name is empty when nothing is held.
    const tmenu& HeldUnusedItems() const { return *m_unusedItems; }

    const std::vector<ordlisttype>& TableOrders() const { return *m_tableOrders; }
    std::vector<ordlisttype>& EditTableOrders() { return m_tableOrders.Edit(); }

    // Appends a category (no highlighted item) and returns its index.
    std::size_t AddMenu(const std::string& name, TCategoryKind kind, std::uint8_t printer);
    // Appends `item` to a category unless its caption, after the name rule, is already the
    // caption of an item of any category, ignoring case; then nothing is added and false is
    // returned. Captions are cut to 254 characters.
    bool AddItem(std::size_t category, tmymenuitem item);
    // The same, with `taken` holding every caption of the list (kept up to date by the call).
    bool AddItem(std::size_t category, tmymenuitem item, TCaptionSet& taken);

    // Out: a last category named "Unused Items" moves from the list into the holder. In: a
    // held category goes back to the end of the list and the holder is emptied.
    void CheckSwapUnassigned(TSwapDirection direction);
    // Takes "Unused Items" back and empties the category list.
    void UnloadMenus();

    std::uint8_t FindExtraList(const std::string& name) const { return zentova::FindExtraList(*m_categories, name); }
    // The item drawn in blue within its category; kNoIndex for none.
    void HighlightItem(std::size_t category, std::uint8_t item);

    bool operator==(const tsmen&) const = default;

private:
    TSharedValue<TCategoryList> m_categories;
    TSharedValue<tmenu> m_unusedItems;
    TSharedValue<std::vector<ordlisttype>> m_tableOrders;
};

} // namespace zentova
