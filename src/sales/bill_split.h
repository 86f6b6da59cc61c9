// Cutting a part out of a table's bill to be paid on its own: the items chosen, or one of N even
// shares. A part is stored as an ordinary sale; the lines keep the stock they took, and the parts
// of a bill always add up to the total the bill would have been paid with at once. What a part
// pays beyond its items and its share of the bill's discount is a share line (order_line.h), which
// the receipt names as a share and the cash-up counts as money taken, not as a discount. The
// totals themselves are the receipt's, which the caller hands in.
#pragma once

#include "sales/sales_menu.h"
#include "sales/transaction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zentova {

// The receipt total of a transaction as it prints (VAT and rounding applied).
using TReceiptTotalOf = std::function<double(const transrec& transaction)>;

// Whether a part's sale keeps the bill's rounding (the last part, which is the bill's rest as it
// stands) or is stored with "Don't Round" (its share line makes its total exact).
enum class TPartRounding { DontRound, Bills };

struct TBillPart {
    // The paid sale's lines: the part's items; when the bill has a discount, one amount discount
    // line with the part's share of it, in proportion to what the part pays; and, where its total
    // needs it, a share line that makes its total exactly `cents`.
    TOrderLines lines;
    // What stays on the table: its items, the bill's discount less the part's (as an amount line
    // once a part has taken some of it) and the bill's share less the part's, so that its total
    // before rounding is the bill's less the part's and the rounding of the bill goes with the
    // last part.
    TOrderLines rest;
    // What the part costs.
    std::int64_t cents = 0;
    TPartRounding rounding = TPartRounding::DontRound;
};

// The cents a total of `bill` is rounded to: 1, 10 or 100.
std::int64_t RoundingStepCents(const transrec& bill);

// `bill` holds the confirmed lines of the table (no new-lines marker) with the VAT rules and
// rounding they would be paid under.

// The units chosen (indices into ConfirmedUnits of the bill's lines) are paid now: the part costs
// what the bill's total drops by when they leave it, so that whatever is paid later adds up.
// When no item stays, the part takes the whole bill.
//
// The parts' discount lines add up to the bill's discount and their share lines to nothing: the
// cash-up's "Discounts" row is the bill's, each payment type's row holds what was paid in it less
// those parts' share of the discount, and the bill's rounding lies in the last part's total, as it
// would in the whole bill's.
TBillPart CutChosen(const transrec& bill, const std::vector<std::size_t>& chosen, const TCategoryList& categories,
                    const TReceiptTotalOf& totalOf);

// One of `shares` even shares of the bill: the first of them when they differ (by at most one
// rounding step; one cent when the bill is not rounded). The part takes items worth about its
// share, and what stays on the table is made to cost exactly the rest, so that the next share is
// cut from it the same way. One share is the whole bill.
TBillPart CutShare(const transrec& bill, std::size_t shares, const TCategoryList& categories,
                   const TReceiptTotalOf& totalOf);

// What the receipt calls a share line of a bill at `table` (an index): "Share of table 3 (1 of 3)",
// or "(part 2)" for a part chosen item by item.
std::string ShareCaption(const tordlistitem& line, std::uint8_t table);

// The sale a part is stored as: the bill's settings and the part's lines, with no rounding where
// the part's total is already the exact amount.
transrec PartSale(const transrec& bill, const TBillPart& part);

} // namespace zentova
