// Look-ups in the record of a rendered receipt.
#include "printing/receipt_layout.h"

#include <algorithm>

namespace zentova {

std::vector<TReceiptText> TReceiptLayout::Row(int row) const
{
    std::vector<TReceiptText> result;
    // Texts are copied in their stored order, so the row comes out in drawing order.
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(result),
                 [row](const TReceiptText& text) { return text.row == row; });
    return result;
}

const TReceiptText* TReceiptLayout::Find(int row, const std::string& text) const
{
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const TReceiptText& placed) {
        // The match is exact, including case and spaces.
        return placed.row == row && placed.text == text;
    });
    // The pointer points into `texts` and is valid only while `texts` is not changed.
    return found == texts.end() ? nullptr : &*found;
}

int TReceiptLayout::RowOf(const std::string& text) const
{
    const auto found =
        std::find_if(texts.begin(), texts.end(), [&](const TReceiptText& placed) { return placed.text == text; });
    // The first match in `texts` order is returned, which is the lowest row only if texts were
    // recorded top down.
    return found == texts.end() ? -1 : found->row;
}

} // namespace zentova
