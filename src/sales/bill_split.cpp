// Parts of a bill: the items chosen and even shares, each with the amount line that makes its total
// exact.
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

// What the total before rounding of `lines` (without a discount; `plain` is their total) grows by
// for each unit of an amount line: the VAT added on top, or 1. It is measured over a large amount
// (a power of two), so that the last digits of the totals do not show in it.
double AmountFactor(const transrec& bill, TOrderLines lines, double plain, const TReceiptTotalOf& totalOf)
{
    constexpr double kProbe = 1024;
    lines.push_back({kDiscountCategory, kAmountDiscount, kProbe, {}});
    const double factor = (PlainTotal(bill, lines, totalOf) - plain) / kProbe;
    // Prices that include their VAT: exactly 1, so that amounts stay in whole cents.
    return std::fabs(factor - 1.0) < 1e-12 ? 1.0 : factor;
}

// `lines` without their discount, and with an amount line that makes them cost exactly `cents`,
// unrounded or under the bill's rounding (then `cents` lies on its steps).
TOrderLines CostingExactly(const transrec& bill, TOrderLines lines, std::int64_t cents, TRounded rounded,
                           const TReceiptTotalOf& totalOf)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsDiscount(); }),
                lines.end());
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
    // Without VAT on top the amount is whole cents, as the receipt prints it.
    if (!roundsDown && std::fabs(factor - 1.0) < 1e-9)
        amount = ShownMoney(amount);
    record.order.lines.push_back({kDiscountCategory, kAmountDiscount, amount, {}});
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

// `lines` with the discount `discount`: as they are when theirs is that, otherwise with one amount
// line of it instead of their discount. The bill's rounding then stays with what is left of it,
// and the discounts of all its parts add up to the bill's, as the cash-up adds them.
TOrderLines Carrying(TOrderLines lines, double discount, const TCategoryList& categories)
{
    if (DiscountOf(lines, categories) == discount)
        return lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsDiscount(); }),
                lines.end());
    lines.push_back({kDiscountCategory, kAmountDiscount, discount, {}});
    return lines;
}

double UnitValue(const TOrderLines& lines, const TOrderUnit& unit, const TCategoryList& categories)
{
    double value = 0;
    for (std::size_t line = unit.first; line < unit.first + unit.count; ++line) {
        const tordlistitem& sold = lines[line];
        if (sold.category < categories.size() && sold.item < categories[sold.category].items.size())
            value += categories[sold.category].items[sold.item].price;
    }
    return value;
}

// The last part: the lines as they stand, paid under the bill's rounding.
TBillPart WholeBill(const transrec& bill, const TReceiptTotalOf& totalOf)
{
    const std::int64_t cents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf);
    return {bill.order.lines, {}, cents, TPartRounding::Bills};
}

// The part paid (`part`, to cost `cents`) and what stays (`rest`, to show `restCents`): the rest
// takes the bill's discount less the part's, so its total before rounding is the bill's less the
// part's.
TBillPart Cut(const transrec& bill, TOrderLines part, std::int64_t cents, TOrderLines rest, std::int64_t restCents,
              const TCategoryList& categories, const TReceiptTotalOf& totalOf)
{
    TOrderLines paid = CostingExactly(bill, std::move(part), cents, TRounded::No, totalOf);
    const double discount = DiscountOf(bill.order.lines, categories);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        TOrderLines staying = Carrying(rest, discount - DiscountOf(paid, categories), categories);
        const std::int64_t shown = ShownCents(totalOf(WithLines(bill, staying, TRounded::Yes)));
        if (shown == restCents)
            return {std::move(paid), std::move(staying), cents, TPartRounding::DontRound};
        // The rest lies on the edge of a rounding step (a tie, or a hair below a step that rounds
        // down), and the sums' last digits took it to the other side than the bill's total went.
        // A ten-millionth off the part's amount line moves it back; the rest's amount line takes
        // the same, so the discounts still add up.
        if (paid.empty() || !paid.back().IsDiscount())
            paid.push_back({kDiscountCategory, kAmountDiscount, 0.0, {}});
        paid.back().value += (shown < restCents ? -1e-7 : 1e-7) * attempt;
    }
    // Never reached by a sound bill; what stays must still cost what was not paid.
    paid = CostingExactly(bill, std::move(paid), cents, TRounded::No, totalOf);
    return {std::move(paid), CostingExactly(bill, std::move(rest), restCents, TRounded::Yes, totalOf), cents,
            TPartRounding::DontRound};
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
    const std::int64_t cents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf) - restCents;
    return Cut(bill, std::move(part), cents, std::move(rest), restCents, categories, totalOf);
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
        values.push_back(UnitValue(lines, unit, categories));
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
    return Cut(bill, std::move(part), share, std::move(rest), total - share, categories, totalOf);
}

transrec PartSale(const transrec& bill, const TBillPart& part)
{
    return WithLines(bill, part.lines, part.rounding == TPartRounding::Bills ? TRounded::Yes : TRounded::No);
}

} // namespace zentova
