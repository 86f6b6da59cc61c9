// The sale screen's operations on the open order.
#include "sales/sale_order.h"

#include <algorithm>

namespace zentova {

// Lines before the marker that share a category and item fold into the row of their first
// occurrence. For example, lines A, B, A, marker, A give rows 0, 1, 3 and 4.
std::vector<std::size_t> OrderListRowLines(const TOrderLines& lines)
{
    const auto marker = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) {
        return line.IsNewLinesMarker();
    });
    // With no marker, this is the list's size, so every line counts as confirmed and is merged.
    const auto confirmed = static_cast<std::size_t>(marker - lines.begin());
    std::vector<std::size_t> rows;
    for (std::size_t index = 0; index < confirmed; ++index) {
        const bool merged = std::any_of(rows.begin(), rows.end(), [&](std::size_t row) {
            return lines[row].category == lines[index].category && lines[row].item == lines[index].item;
        });
        if (!merged)
            rows.push_back(index);
    }
    for (std::size_t index = confirmed; index < lines.size(); ++index)
        rows.push_back(index);
    return rows;
}

void BeginSale(tsmen& sales, ordlisttype& order)
{
    // The snapshot is taken before the marker is appended, so DiscardSale restores an order
    // without this visit's marker.
    sales.orderSnapshot = order;
    order.lines.push_back({kNewLinesMarker, 0, 0, {}});
}

void DiscardSale(const tsmen& sales, ordlisttype& order)
{
    order = sales.orderSnapshot;
}

void AddItemLine(ordlisttype& order, std::uint8_t category, std::uint8_t item)
{
    order.lines.push_back({category, item, 0, {}});
    // When a marker exists, the new line follows it and has a row of its own, which is the last
    // row.
    order.selectedLine = static_cast<std::uint16_t>(OrderListRowLines(order.lines).size() - 1);
}

bool HasItemLines(const TOrderLines& lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsItem(); });
}

bool HasConfirmedItems(const TOrderLines& lines)
{
    for (const tordlistitem& line : lines) {
        // The scan stops here, because items after the marker belong to the current visit.
        if (line.IsNewLinesMarker())
            return false;
        if (line.IsItem())
            return true;
    }
    return false;
}

bool IsExtrasLine(const tordlistitem& line, const TCategoryList& categories)
{
    // A category index past the list's end counts as not extras rather than being read.
    return line.IsItem() && line.category < categories.size() && categories[line.category].IsExtras();
}

TRemoveResult RemoveSelectedLine(ordlisttype& order, const TCategoryList& categories)
{
    TOrderLines& lines = order.lines;
    const std::vector<std::size_t> rows = OrderListRowLines(lines);
    // A selection beyond the rows, such as one on an empty list, removes nothing.
    if (order.selectedLine >= rows.size())
        return TRemoveResult::Nothing;
    const std::size_t first = rows[order.selectedLine];
    if (lines[first].IsNewLinesMarker())
        return TRemoveResult::Nothing;
    const auto marker = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) {
        return line.IsNewLinesMarker();
    });
    // Without a marker, every line is before it, so only a discount line can be removed.
    if (first < static_cast<std::size_t>(marker - lines.begin()) && !lines[first].IsDiscount())
        return TRemoveResult::AlreadyConfirmed;

    std::size_t end = first + 1;
    // Extras lines directly after an item go with it. For example, selecting Burger in Burger,
    // Cheese (extras), Bacon (extras), Cola removes three lines.
    if (!lines[first].IsDiscount() && !IsExtrasLine(lines[first], categories)) {
        while (end < lines.size() && IsExtrasLine(lines[end], categories))
            ++end;
    }
    for (std::size_t count = end - first; count > 0; --count) {
        const bool wasLast = first == lines.size() - 1;
        // Each erase is at the same index, because the following lines shift down into it.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first));
        // Removing the list's last line steps the selection back one, so it stays on an existing
        // row.
        if (wasLast && order.selectedLine > 0)
            --order.selectedLine;
    }
    return TRemoveResult::Removed;
}

} // namespace zentova
