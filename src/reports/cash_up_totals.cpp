// The cash-up totals report: per day window, what each payment type took, the gratuities and
// the discounts, with a grand total for the period.
#include "printing/receipt_renderer.h"
#include "reports/summary_generator.h"

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_utils.h"

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

const char* const kUnknownPayment = "Unknown";

// A sum of amounts that comes out the same whatever the order they are added in, so that a bill
// paid in parts shows the cents of the same bill paid at once, even on a row that is exactly half
// a cent. Each amount is held exactly, in units of 2^-80 (far below any amount), and the sum is
// rounded once, to nine decimals, when it is read: the few binary digits in which two ways of
// computing the same amount differ are gone before the cent is shown.
class TExactSum {
public:
    void Add(double amount)
    {
        if (std::isnan(amount))
            return;
        const double largest = std::ldexp(1.0, 126 - kFractionBits);
        const double units = std::ldexp(std::clamp(amount, -largest, largest), kFractionBits);
        if (__builtin_add_overflow(m_units, static_cast<__int128>(units), &m_units))
            m_units = units > 0 ? kLargestUnits : -kLargestUnits;
    }

    double Total() const
    {
        const double total = std::ldexp(static_cast<double>(m_units), -kFractionBits);
        return RoundTo(0, total * kNinthDecimal) / kNinthDecimal;
    }

private:
    static constexpr int kFractionBits = 80;
    static constexpr double kNinthDecimal = 1e9;
    static constexpr __int128 kLargestUnits = static_cast<__int128>(1) << 126;
    __int128 m_units = 0;
};

// A total that shows as 0.00.
bool ShowsAsZero(double total)
{
    return std::fabs(total) < 0.01 && ShownCents(total) == 0;
}

} // namespace

std::size_t TSummaryGen::FindPaymentType(std::vector<TPaymentTotal>& totals, const std::string& name)
{
    const std::string& key = name.empty() ? std::string(kUnknownPayment) : name;
    const std::string folded = LowerCase(key);
    for (std::size_t i = 0; i < totals.size(); ++i)
        if (LowerCase(totals[i].name) == folded)
            return i;
    totals.push_back({key, 0});
    return totals.size() - 1;
}

std::vector<TPaymentTotal> TSummaryGen::PaymentTotals(TDateTime start, TDateTime end)
{
    if (m_paymentSource)
        return m_paymentSource(start, end);
    std::vector<TPaymentTotal> totals;
    std::vector<TExactSum> sums;
    auto add = [&](const std::string& name, double amount) {
        const std::size_t row = FindPaymentType(totals, name);
        sums.resize(totals.size());
        sums[row].Add(amount);
    };
    m_history.salesByDate.InWindow(start, end, m_window);
    for (const std::size_t index : m_window) {
        const transrec& sale = m_history.sales[index];
        const TCategoryList* menu = m_history.Version(sale.menuVersion);
        if (menu == nullptr)
            continue;
        const TReceiptTotals receipt = ReceiptTotals(sale, {menu, m_vat});
        add(sale.paymentType, receipt.total - receipt.discountTotal);
        // A sale without a gratuity entered stores -1: no gratuity.
        add("Gratuity", std::max(sale.gratuity, 0.0));
        add("Discounts", receipt.discountTotal);
    }
    for (std::size_t row = 0; row < totals.size(); ++row)
        totals[row].total = sums[row].Total();
    return totals;
}

void TSummaryGen::LoadSummaryCU(const std::string& outputName, TDateTime start, TDateTime end)
{
    if (outputName.empty())
        return;
    TExactSum grandTotal;
    bool anyRow = false;
    DayWindows(
        TSummaryKind::CashUpTotals, start, end,
        [&](TDateTime windowStart, TDateTime windowEnd, bool first) {
            const std::vector<TPaymentTotal> totals = PaymentTotals(windowStart, windowEnd);
            if (first) {
                TReportHeading heading;
                heading.title = "Cash Up Totals Report";
                heading.headings = {"Payment Type", "Total", "", "", "Date"};
                m_writer.HeaderBlock(heading, start, end);
            }
            m_writer.AlignRows();
            bool windowRow = false;
            for (const TPaymentTotal& entry : totals) {
                grandTotal.Add(entry.total);
                if (ShowsAsZero(entry.total))
                    continue;
                if (!windowRow && anyRow) {
                    m_writer.AddCell(kNameColumn, "");
                    m_writer.AddCell(kPriceColumn, "");
                    m_writer.AddCell(kDateColumn, "");
                }
                windowRow = anyRow = true;
                m_writer.AddCell(kDateColumn, m_writer.ShortDateText(windowStart));
                m_writer.AddCell(kNameColumn, entry.name);
                m_writer.AddCell(kPriceColumn, DoubleToStr(entry.total));
            }
        },
        [&] {
            m_writer.AddCell(kNameColumn, "");
            m_writer.AddCell(kPriceColumn, "");
            m_writer.AddCell(kDateColumn, "");
            m_writer.AddCell(kNameColumn, "Cash Up Total");
            m_writer.AddCell(kPriceColumn, DoubleToStr(grandTotal.Total()));
            m_writer.AddCell(kDateColumn, DateRange(start, end));
            m_writer.AddCell(kDateColumn, "");
        });
}

} // namespace zentova
