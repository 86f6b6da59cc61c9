// "Reverse Confirmed Item": a line that was already sent to the kitchen is taken out of the order
// and remembered with what its stock took, so that the next committing order check gives the
// stock back. The panel that offers it is the sale screen's.
#pragma once

#include "common/exception.h"
#include "sales/sales_menu.h"
#include "sales/table_order.h"
#include "stock/stock_dispatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

ZENTOVA_EXCEPTION(EReverseItemError, Exception);

inline constexpr const char* kFailedToDelete = "Failed to delete, not found.";

struct TReversibleLine {
    // The sales item's caption, cleaned of display line breaks.
    std::string caption;
    std::uint8_t category = 0;
    std::uint8_t item = 0;

    bool operator==(const TReversibleLine&) const = default;
};

// The confirmed item lines of the order (those before the new-lines marker), one entry each.
std::vector<TReversibleLine> ReversibleLines(const ordlisttype& order, const TCategoryList& categories);

// Takes the first line of (category, item) out of the order, remembers it with a copy of its
// stock record in `reversed`, and moves the order's selection up by one within the lines.
// Raises EReverseItemError "Failed to delete, not found." when the order has no such line.
void ReverseConfirmedItem(ordlisttype& order, TReversedItems& reversed, std::uint8_t category, std::uint8_t item);

} // namespace zentova
