// Where the table-selection screen puts its buttons: pages of table buttons with "Previous Page",
// "Next Page" and "No Change". A pure computation; the screen only draws it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const TRect&) const = default;
};

inline constexpr int kTableButtonSize = 49;
// Buttons not on the page (or, on the sale screen, not in the category column) wait this far
// up, out of sight.
inline constexpr int kParkedTop = -256;
inline constexpr const char* kPreviousPageCaption = "Previous Page";
inline constexpr const char* kNextPageCaption = "Next Page";
inline constexpr const char* kNoChangeCaption = "No Change";

struct TTableButton {
    std::size_t table = 0;
    // The table's number: its index + 1.
    std::string caption;
    TRect rect;

    bool operator==(const TTableButton&) const = default;
};

struct TTablePage {
    // Index of the page's first table.
    std::size_t start = 0;
    std::vector<TTableButton> tables;
    // Present when the button shows.
    std::optional<TRect> previousPage;
    std::optional<TRect> nextPage;
    TRect noChange;

    // Where "Next Page" leads.
    std::size_t NextStart() const { return start + tables.size(); }
};

// The page of `tableCount` tables that begins at table `start`.
TTablePage LayoutTablePage(std::size_t tableCount, std::size_t start);
// Every page, first to last.
std::vector<TTablePage> LayoutTables(std::size_t tableCount);
// Where "Previous Page" leads from the page at `start`.
std::size_t PreviousPageStart(std::size_t start);

} // namespace zentova
