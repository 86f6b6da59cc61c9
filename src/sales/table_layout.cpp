// The table pages. Rows narrow as they go down (the first holds 8 places, the next four 7), and a
// page has 36 places: the first page's tables fill them, later pages give the first two to
// "Previous Page", and a page with tables after it gives its last two to "Next Page".
#include "sales/table_layout.h"

namespace zentova {

namespace {

constexpr int kPitch = kTableButtonSize + 20;
constexpr int kLeft = 20;
constexpr int kTop = 60;
constexpr std::size_t kFirstPagePlaces = 36;
constexpr std::size_t kLaterPagePlaces = 34;
constexpr std::size_t kTwoPlaces = 2;
// A navigation button takes two places.
constexpr int kWideButton = kTableButtonSize + kPitch;

std::size_t RowPlaces(std::size_t row)
{
    if (row == 0)
        return 485 / kPitch + 1;
    return static_cast<std::size_t>((480 - kTableButtonSize * static_cast<double>(row) * 0.304) / kPitch) + 1;
}

TRect PlaceRect(std::size_t place, int width = kTableButtonSize)
{
    std::size_t row = 0;
    while (place >= RowPlaces(row)) {
        place -= RowPlaces(row);
        ++row;
    }
    return {kLeft + static_cast<int>(place) * kPitch, kTop + static_cast<int>(row) * kPitch, width, kTableButtonSize};
}

} // namespace

TTablePage LayoutTablePage(std::size_t tableCount, std::size_t start)
{
    TTablePage page;
    page.start = start;
    const std::size_t room = start == 0 ? kFirstPagePlaces : kLaterPagePlaces;
    const std::size_t remaining = tableCount > start ? tableCount - start : 0;
    const bool more = remaining > room;
    const std::size_t shown = more ? room - kTwoPlaces : remaining;
    const std::size_t firstPlace = start == 0 ? 0 : kTwoPlaces;
    if (start > 0)
        page.previousPage = PlaceRect(0, kWideButton);
    for (std::size_t i = 0; i < shown; ++i)
        page.tables.push_back({start + i, std::to_string(start + i + 1), PlaceRect(firstPlace + i)});
    if (more)
        page.nextPage = PlaceRect(firstPlace + shown, kWideButton);
    page.noChange = {kLeft, kTop + 5 * kPitch, kWideButton, kTableButtonSize};
    return page;
}

std::vector<TTablePage> LayoutTables(std::size_t tableCount)
{
    std::vector<TTablePage> pages{LayoutTablePage(tableCount, 0)};
    while (pages.back().nextPage)
        pages.push_back(LayoutTablePage(tableCount, pages.back().NextStart()));
    return pages;
}

std::size_t PreviousPageStart(std::size_t start)
{
    const std::size_t back = start >= kLaterPagePlaces + 1 ? kLaterPagePlaces - kTwoPlaces : kLaterPagePlaces;
    return start > back ? start - back : 0;
}

} // namespace zentova
