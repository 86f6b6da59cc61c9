// Parts of a bill: the items chosen and even shares, each with its share of the bill's discount and
// the share line that makes its total exact.
#include "sales/bill_split.h"

#include "common/number_text.h"
#include "sales/discount.h"
#include "sales/sale_order.h"
#include "sales/table_moves.h"
#include "store/settings_record.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zentova {

namespace {

enum class TRounded { No, Yes };

transrec WithLines(const transrec& bill, TOrderLines lines, TRounded rounded)
{
    transrec record = bill;
    record.order.lines = std::move(lines);
    if (rounded == TRounded::No) {
        record.rounding = static_cast<std::uint8_t>(TRounding::DontRound);
        record.alwaysRoundDown = false;
    }
    return record;
}

std::int64_t TotalCents(const transrec& bill, const TOrderLines& lines, TRounded rounded, const TReceiptTotalOf& totalOf)
{
    return ShownCents(totalOf(WithLines(bill, lines, rounded)));
}

double PlainTotal(const transrec& bill, const TOrderLines& lines, const TReceiptTotalOf& totalOf)
{
    return totalOf(WithLines(bill, lines, TRounded::No));
}

// What the total before rounding of `lines` (`plain` is their total) grows by for each unit of a
// share: the VAT added on top, or 1. It is measured over a large amount (a power of two), so that
// the last digits of the totals do not show in it.
double AmountFactor(const transrec& bill, TOrderLines lines, double plain, const TReceiptTotalOf& totalOf)
{
    constexpr double kProbe = 1024;
    lines.push_back(ShareLine(kProbe, 1, 0));
    const double factor = (PlainTotal(bill, lines, totalOf) - plain) / kProbe;
    // Prices that include their VAT: exactly 1, so that amounts stay in whole cents.
    return std::fabs(factor - 1.0) < 1e-12 ? 1.0 : factor;
}

void RemoveShares(TOrderLines& lines)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsShare(); }),
                lines.end());
}

// The lines that sell items, without the bill's discount and share.
TOrderLines ItemsOnly(TOrderLines lines)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const tordlistitem& line) { return line.IsDiscount() || line.IsShare(); }),
                lines.end());
    return lines;
}

double ShareOf(const TOrderLines& lines)
{
    double share = 0;
    for (const tordlistitem& line : lines)
        if (line.IsShare())
            share += line.value;
    return share;
}

// The part a bill's next cut is: what its share line says, else the first.
std::uint8_t NextPart(const TOrderLines& lines)
{
    const auto found = std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsShare(); });
    return found != lines.end() && found->item > 0 ? found->item : std::uint8_t{1};
}

// `lines` with a share that makes them cost exactly `cents`, unrounded or under the bill's
// rounding (then `cents` lies on its steps). Their discount stays as it is.
TOrderLines CostingExactly(const transrec& bill, TOrderLines lines, std::int64_t cents, TRounded rounded,
                           const TReceiptTotalOf& totalOf, std::uint8_t part, std::uint32_t parts)
{
    RemoveShares(lines);
    transrec record = WithLines(bill, std::move(lines), rounded);
    const transrec plainRecord = WithLines(bill, record.order.lines, TRounded::No);
    const double plain = totalOf(plainRecord);
    // Unrounded, the sale's total must be the amount itself, not one that merely shows as it:
    // the cash-up adds up the totals as they are.
    if (rounded == TRounded::No ? std::fabs(plain - CentsToMoney(cents)) < 1e-9 : ShownCents(totalOf(record)) == cents)
        return record.order.lines;
    const double factor = AmountFactor(bill, plainRecord.order.lines, plain, totalOf);
    // Under a rounding down the aim lies a tenth of a cent above the step, clear of the edge.
    const bool roundsDown = rounded == TRounded::Yes && bill.alwaysRoundDown && RoundingStepCents(bill) > 1;
    double amount = (CentsToMoney(cents) + (roundsDown ? 0.001 : 0.0) - plain) / factor;
    // Without VAT on top, and lines that come to whole cents, the amount is whole cents, as the
    // receipt prints it; a share of a discount that is not leaves the cents' fraction to it.
    if (!roundsDown && std::fabs(factor - 1.0) < 1e-9 && std::fabs(plain - ShownMoney(plain)) < 1e-9)
        amount = ShownMoney(amount);
    record.order.lines.push_back(ShareLine(amount, part, parts));
    for (int attempt = 0; attempt < 4; ++attempt) {
        const std::int64_t got = ShownCents(totalOf(record));
        if (got == cents)
            break;
        record.order.lines.back().value += CentsToMoney(cents - got) / factor;
    }
    return record.order.lines;
}

// The discount of `lines` as the receipt adds it up (before VAT, one rounding of its own).
double DiscountOf(const TOrderLines& lines, const TCategoryList& categories)
{
    const TItemPrice price = [&categories](std::uint8_t category, std::uint8_t item) {
        return category < categories.size() && item < categories[category].items.size()
                   ? categories[category].items[item].price
                   : 0.0;
    };
    const TFinalLines final = GetFinal(lines, TMergeLines::Merge, TStopAtMarker::Yes, price);
    double discount = 0;
    for (const ordqtyrec& entry : final.lines)
        if (entry.line.IsDiscount())
            discount += DiscountContribution(entry.line, final.total, 1) * entry.quantity;
    return discount;
}

// How much of the bill's discount a part paying `cents` of `billCents` takes: what it pays of
// the bill. A bill whose discount leaves it costing nothing or less, or a part that pays more
// than the bill because what stays costs less than nothing, has no such proportion: the part then
// takes the discount of its items' worth, so that no part's discount ever raises a price.
double DiscountProportion(const transrec& bill, const TOrderLines& part, std::int64_t cents, std::int64_t billCents,
                          const TCategoryList& categories)
{
    if (billCents > 0 && cents >= 0 && cents <= billCents)
        return static_cast<double>(cents) / static_cast<double>(billCents);
    const double worth = ItemsWorth(bill.order.lines, categories);
    return worth > 0 ? ItemsWorth(part, categories) / worth : 0.0;
}

// The last part: the lines as they stand, paid under the bill's rounding.
TBillPart WholeBill(const transrec& bill, const TReceiptTotalOf& totalOf)
{
    const std::int64_t cents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf);
    return {bill.order.lines, {}, cents, TPartRounding::Bills};
}

// The part paid (the items `part`, to cost `cents` of the bill's `billCents`) and what stays (the
// items `rest`, to show `restCents`). The part takes its share of the bill's discount, in
// proportion to what it pays, and a share line makes up the rest of its amount. What stays takes
// the bill's discount less the part's and the bill's share less the part's, so its total before
// rounding is the bill's less the part's and the bill's rounding stays with the last part.
TBillPart Cut(const transrec& bill, TOrderLines part, std::int64_t cents, TOrderLines rest, std::int64_t restCents,
              std::int64_t billCents, std::uint32_t parts, const TCategoryList& categories, const TReceiptTotalOf& totalOf)
{
    const TOrderLines& lines = bill.order.lines;
    const double discount = DiscountOf(lines, categories);
    const double share = ShareOf(lines);
    const std::uint8_t number = NextPart(lines);
    const auto next = static_cast<std::uint8_t>(std::min(number + 1, 255));
    const double partDiscount = discount * DiscountProportion(bill, part, cents, billCents, categories);

    TOrderLines paid = ItemsOnly(std::move(part));
    if (partDiscount != 0)
        paid.push_back({kDiscountCategory, kAmountDiscount, partDiscount, {}});
    paid = CostingExactly(bill, std::move(paid), cents, TRounded::No, totalOf, number, parts);

    TOrderLines staying;
    if (discount == 0) {
        staying = std::move(rest);
        RemoveShares(staying);
    } else {
        staying = ItemsOnly(std::move(rest));
        if (discount - partDiscount != 0)
            staying.push_back({kDiscountCategory, kAmountDiscount, discount - partDiscount, {}});
    }
    const double left = share - ShareOf(paid);
    double nudge = 0;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        TOrderLines candidate = staying;
        // Even shares keep their count on what stays, at nothing if need be, so that each
        // share's receipt names its number.
        if (left + nudge != 0 || parts > 0)
            candidate.push_back(ShareLine(left + nudge, next, parts));
        const std::int64_t shown = ShownCents(totalOf(WithLines(bill, candidate, TRounded::Yes)));
        if (shown == restCents)
            return {std::move(paid), std::move(candidate), cents, TPartRounding::DontRound};
        // The rest lies on the edge of a rounding step (a tie, or a hair below a step that rounds
        // down), and the sums' last digits took it to the other side than the bill's total went.
        // A ten-millionth on its share moves it back; the part keeps its exact amount, so that
        // every payment type's row of the cash-up holds the cents paid in it.
        nudge += (shown < restCents ? 1e-7 : -1e-7) * attempt;
    }
    // Never reached by a sound bill; what stays must still cost what was not paid.
    paid = CostingExactly(bill, std::move(paid), cents, TRounded::No, totalOf, number, parts);
    return {std::move(paid), CostingExactly(bill, std::move(staying), restCents, TRounded::Yes, totalOf, next, parts),
            cents, TPartRounding::DontRound};
}

} // namespace

std::int64_t RoundingStepCents(const transrec& bill)
{
    switch (static_cast<TRounding>(bill.rounding)) {
    case TRounding::Nearest10Cents:
        return 10;
    case TRounding::Nearest100Cents:
        return 100;
    default:
        return 1;
    }
}

TBillPart CutChosen(const transrec& bill, const std::vector<std::size_t>& chosen, const TCategoryList& categories,
                    const TReceiptTotalOf& totalOf)
{
    TOrderLines rest = bill.order.lines;
    TOrderLines part = TakeUnits(rest, ConfirmedUnits(rest, categories), chosen);
    if (!HasItemLines(rest))
        return WholeBill(bill, totalOf);
    const std::int64_t restCents = TotalCents(bill, rest, TRounded::Yes, totalOf);
    const std::int64_t billCents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf);
    return Cut(bill, std::move(part), billCents - restCents, std::move(rest), restCents, billCents, 0, categories,
               totalOf);
}

TBillPart CutShare(const transrec& bill, std::size_t shares, const TCategoryList& categories,
                   const TReceiptTotalOf& totalOf)
{
    const std::int64_t total = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf);
    const std::int64_t step = RoundingStepCents(bill);
    if (shares <= 1 || total <= 0)
        return WholeBill(bill, totalOf);
    const auto count = static_cast<std::int64_t>(shares);
    // The first shares take the odd steps; a total off the steps leaves its odd cents with the first.
    const std::int64_t share = (total / step + count - 1) / count * step + total % step;

    const TOrderLines& lines = bill.order.lines;
    const std::vector<TOrderUnit> units = ConfirmedUnits(lines, categories);
    std::vector<double> values;
    for (const TOrderUnit& unit : units)
        values.push_back(UnitWorth(lines, unit, categories));
    const double gross = std::accumulate(values.begin(), values.end(), 0.0);
    const double aim = gross * static_cast<double>(share) / static_cast<double>(total);
    // The dearest units first, each while the part stays within its share of the items' worth.
    std::vector<std::size_t> order(units.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&values](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    std::vector<std::size_t> chosen;
    double taken = 0;
    for (const std::size_t unit : order)
        if (taken + values[unit] <= aim + 0.005) {
            taken += values[unit];
            chosen.push_back(unit);
        }

    TOrderLines rest = lines;
    TOrderLines part = TakeUnits(rest, units, chosen);
    if (!HasItemLines(rest))
        return WholeBill(bill, totalOf);
    // The shares paid before this bill was cut from count among them.
    const auto parts = static_cast<std::uint32_t>(std::min<std::size_t>(NextPart(lines) - 1u + shares, 255));
    return Cut(bill, std::move(part), share, std::move(rest), total - share, total, parts, categories, totalOf);
}

std::string ShareCaption(const tordlistitem& line, std::uint8_t table)
{
    std::string caption = "Share of table " + std::to_string(table + 1);
    if (line.item == 0)
        return caption;
    const std::uint32_t parts = ShareCount(line);
    return caption + " (" + (parts > 0 ? std::to_string(line.item) + " of " + std::to_string(parts)
                                        : "part " + std::to_string(line.item)) +
           ")";
}

transrec PartSale(const transrec& bill, const TBillPart& part)
{
    return WithLines(bill, part.lines, part.rounding == TPartRounding::Bills ? TRounded::Yes : TRounded::No);
}

} // namespace zentova
