// The cash-up totals report: per day window, what each payment type took, the gratuities and
// the discounts, with a grand total for the period.
#include "printing/receipt_renderer.h"
#include "reports/summary_generator.h"

#include "common/number_text.h"
#include "common/text_utils.h"

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

const char* const kUnknownPayment = "Unknown";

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
    std::vector<TPaymentTotal> totals;
    m_history.salesByDate.InWindow(start, end, m_window);
    for (const std::size_t index : m_window) {
        const transrec& sale = m_history.sales[index];
        const TCategoryList* menu = m_history.Version(sale.menuVersion);
        if (menu == nullptr)
            continue;
        const TReceiptTotals receipt = ReceiptTotals(sale, {menu, m_vat});
        totals[FindPaymentType(totals, sale.paymentType)].total += receipt.total - receipt.discountTotal;
        // A sale without a gratuity entered stores -1: no gratuity.
        totals[FindPaymentType(totals, "Gratuity")].total += std::max(sale.gratuity, 0.0);
        totals[FindPaymentType(totals, "Discounts")].total += receipt.discountTotal;
    }
    return totals;
}

void TSummaryGen::LoadSummaryCU(const std::string& outputName, TDateTime start, TDateTime end)
{
    if (outputName.empty())
        return;
    double grandTotal = 0;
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
                grandTotal += entry.total;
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
            m_writer.AddCell(kPriceColumn, DoubleToStr(grandTotal));
            m_writer.AddCell(kDateColumn, DateRange(start, end));
            m_writer.AddCell(kDateColumn, "");
        });
}

} // namespace zentova
