// Reversing confirmed lines of an order.
#include "stock/reverse_confirmed.h"

#include "common/text_utils.h"

#include <algorithm>

namespace zentova {

std::vector<TReversibleLine> ReversibleLines(const ordlisttype& order, const TCategoryList& categories)
{
    std::vector<TReversibleLine> entries;
    // Only confirmed lines took stock; a new line is removed with "Remove Item" instead.
    for (const auto& line : order.lines) {
        // Lines after the first new-lines marker are unconfirmed, so the scan stops there. An
        // order without a marker lists all its item lines.
        if (line.IsNewLinesMarker())
            break;
        // Lines whose category or item index falls outside the menu lists are skipped.
        if (!line.IsItem() || line.category >= categories.size() ||
            line.item >= categories[line.category].items.size())
            continue;
        entries.push_back({WipeSC(categories[line.category].items[line.item].caption), line.category, line.item});
    }
    return entries;
}

void ReverseConfirmedItem(ordlisttype& order, TReversedItems& reversed, std::uint8_t category, std::uint8_t item)
{
    auto& lines = order.lines;
    // Only category and item are compared. The first match anywhere in the lines is taken,
    // including a line after the marker.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const tordlistitem& line) {
        return line.category == category && line.item == item;
    });
    if (found == lines.end())
        throw EReverseItemError(kFailedToDelete);
    reversed.push_back({category, item, found->details});
    lines.erase(found);
    // The selection moves up one, staying at 0, then is clamped to the last line. For example,
    // selected 3 with 3 lines left becomes 2.
    if (order.selectedLine > 0)
        --order.selectedLine;
    if (!lines.empty() && order.selectedLine >= lines.size())
        order.selectedLine = static_cast<std::uint16_t>(lines.size() - 1);
}

} // namespace zentova
