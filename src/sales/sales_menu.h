// A sales menu's categories and items as plain values, and the name rules they share. Reading and
// writing the menu file is menu_file.h; the terminal's menu state is sales_state.h; where the
// buttons go is button_layout.h. No screen objects live here: the sale screen builds its buttons
// from these values.
#pragma once

#include "store/record_io.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// The category holding items that exist but are not on sale. It is the last category of every
// saved version and is held aside while selling.
inline const std::string kUnusedItemsName = "Unused Items";
// Extras texts name a category by its name followed by this.
inline const std::string kExtrasCategorySuffix = " (Extras Category)";
// The extras text of an item that opens no extras category.
inline const std::string kNoExtras = "None";

// "No category" and "no item" in the byte-wide indices of the menu.
inline constexpr std::uint8_t kNoIndex = 255;
// A caption of 255 characters would begin with the byte that ends an item list in the menu file.
inline constexpr std::size_t kMaxCaptionLength = 254;

struct tmymenuitem {
    // One unit, in the store currency.
    double price = 0;
    // The item's name as its button shows it, without display line breaks.
    std::string caption;
    // The inventory items one sale consumes; the 16 bytes beside each belong to the materials.
    TStringList materials;
    // "None" (or empty) for none, else a category name followed by " (Extras Category)".
    std::string extrasCategory;

    bool operator==(const tmymenuitem&) const = default;
};

enum class TCategoryKind : std::uint8_t { Normal, Extras };

struct tmenu {
    std::string name;
    // Drawn in blue on the sale screen; kNoIndex for none.
    std::uint8_t highlightedItem = kNoIndex;
    std::vector<tmymenuitem> items;
    // An extras category never shows in the category column; it opens after an item naming it
    // is sold.
    bool isExtrasList = false;
    // Index into the terminal's category printer choices (category_printers.h).
    std::uint8_t printer = 0;

    bool IsExtras() const { return isExtrasList; }
    bool operator==(const tmenu&) const = default;
};

using TCategoryList = std::vector<tmenu>;

// The name rule of sales and inventory items: every "-" removed.
std::string SalesStockFilter(const std::string& name);

// The extras text that names `category`: its name followed by " (Extras Category)".
std::string ExtrasChoiceText(const std::string& category);

// The index of the category named by `name` (an extras text or a plain name), ignoring case;
// kNoIndex when there is none. A trailing " (Extras Category)" is removed first.
std::uint8_t FindExtraList(const TCategoryList& categories, const std::string& name);

} // namespace zentova
