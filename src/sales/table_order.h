// The open order of one table. The table's button belongs to the table-selection screen, which
// finds it by the table's index; the order holds only business data.
#pragma once

#include "sales/order_line.h"

#include <cstdint>

namespace zentova {

// The owner of a free table.
inline constexpr std::int16_t kNoOwner = -1;

struct ordlisttype {
    // Index of the user who has the table open; kNoOwner when the table is free.
    std::int16_t owner = kNoOwner;
    TOrderLines lines;
    // Index of the selected aggregated line of the sale screen's order list.
    std::uint16_t selectedLine = 0;
    // Sent to cash-up but not yet paid.
    bool payPending = false;
    // Bits 8 to 31 the order's number, bits 0 to 7 the kitchen tickets printed for it; 0 until
    // the order is numbered. In a transaction this field carries the VAT rules instead (or, for
    // a kitchen ticket, the ticket number).
    std::uint32_t orderNumber = 0;

    bool IsFree() const { return owner == kNoOwner; }
    // Back to a free table without lines.
    void Clear() { *this = ordlisttype{}; }

    bool operator==(const ordlisttype&) const = default;
};

// The order number field for order `number` with `tickets` kitchen tickets printed.
constexpr std::uint32_t PackOrderNumber(std::uint32_t number, std::uint8_t tickets)
{
    return number << 8 | tickets;
}

} // namespace zentova
