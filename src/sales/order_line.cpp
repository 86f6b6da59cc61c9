// Operations on the lines of one order.
#include "sales/order_line.h"

#include <algorithm>

namespace zentova {

tordlistitem ShareLine(double amount, std::uint8_t part, std::uint32_t parts)
{
    tordlistitem line{kShareCategory, part, amount, {}};
    // With parts 3 the details become {{3}}, one list holding one number, which ShareCount reads
    // back; with 0 they stay empty.
    if (parts > 0)
        line.details = {{static_cast<double>(parts)}};
    return line;
}

std::uint32_t ShareCount(const tordlistitem& line)
{
    // Anything other than exactly one list of one number counts as a part chosen item by item.
    if (!line.IsShare() || line.details.size() != 1 || line.details[0].size() != 1)
        return 0;
    const double parts = line.details[0][0];
    // Only 1 to 255 is read back as a count; a stored 0, a negative or a larger number gives 0.
    return parts >= 1 && parts <= 255 ? static_cast<std::uint32_t>(parts) : 0;
}

void FoldShares(TOrderLines& lines)
{
    const auto first = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsShare(); });
    if (first == lines.end())
        return;
    const auto kept = static_cast<std::size_t>(first - lines.begin());
    // Walks from the back so each erase leaves the indices still to visit unchanged; each later
    // share's amount is added to the first before it is erased.
    for (std::size_t index = lines.size() - 1; index > kept; --index)
        if (lines[index].IsShare()) {
            lines[kept].value += lines[index].value;
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
        }
}

std::size_t BlankDex(const TOrderLines& lines)
{
    const auto marker = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsMarker(); });
    return static_cast<std::size_t>(marker - lines.begin());
}

void RemoveBlank(TOrderLines& lines)
{
    const auto marker =
        std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
    if (marker != lines.end())
        lines.erase(marker);
}

void MoveDiscount(TOrderLines& lines)
{
    std::stable_partition(lines.begin(), lines.end(), [](const tordlistitem& line) { return !line.IsDiscount(); });
}

TFinalLines GetFinal(const TOrderLines& lines, TMergeLines merge, TStopAtMarker stop, const TItemPrice& price)
{
    TFinalLines result;
    bool pastMarker = false;
    for (const auto& line : lines) {
        // The flag is set before the merge test, so the new-lines marker itself is never merged
        // and every later line stands alone.
        if (stop == TStopAtMarker::Yes && line.IsNewLinesMarker())
            pastMarker = true;
        const bool merging = !pastMarker && (merge == TMergeLines::Merge || stop == TStopAtMarker::Yes);
        auto same = result.lines.end();
        if (merging && !line.IsShare())
            same = std::find_if(result.lines.begin(), result.lines.end(), [&](const ordqtyrec& entry) {
                return entry.line.category == line.category && entry.line.item == line.item;
            });
        if (same != result.lines.end())
            ++same->quantity;
        else
            result.lines.push_back({line, 1});
    }
    // Only item lines count, so markers, discounts and shares add nothing; the price is asked once
    // per aggregated entry, so three merged lines cost 3 x price.
    for (const auto& entry : result.lines)
        if (entry.line.IsItem())
            result.total += entry.quantity * price(entry.line.category, entry.line.item);
    return result;
}

} // namespace zentova
