// Parts of a bill: the items chosen and even shares, each with the amount line that makes its total
// exact.
#include "sales/bill_split.h"

#include "common/number_text.h"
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
    if (ShownCents(totalOf(record)) == cents)
        return record.order.lines;
    // The total grows by the same factor (the VAT added on top, or 1) for every unit of the amount.
    transrec probe = plainRecord;
    probe.order.lines.push_back({kDiscountCategory, kAmountDiscount, 1.0, {}});
    const double factor = totalOf(probe) - plain;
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

TBillPart WholeBill(const transrec& bill, const TReceiptTotalOf& totalOf)
{
    const std::int64_t cents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf);
    return {CostingExactly(bill, bill.order.lines, cents, TRounded::No, totalOf), {}, cents};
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
    const std::int64_t cents = TotalCents(bill, bill.order.lines, TRounded::Yes, totalOf) -
                               TotalCents(bill, rest, TRounded::Yes, totalOf);
    return {CostingExactly(bill, std::move(part), cents, TRounded::No, totalOf), std::move(rest), cents};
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
    TOrderLines staying = CostingExactly(bill, std::move(rest), total - share, TRounded::Yes, totalOf);
    return {CostingExactly(bill, std::move(part), share, TRounded::No, totalOf), std::move(staying), share};
}

transrec PartSale(const transrec& bill, const TBillPart& part)
{
    return WithLines(bill, part.lines, TRounded::No);
}

} // namespace zentova
