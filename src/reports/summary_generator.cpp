// The summary generator: day windows, the replay and the stock reports' rows.
#include "reports/summary_generator.h"

#include "common/number_text.h"
#include "common/rounding.h"
#include "common/text_utils.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_receiving.h"

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

constexpr TDateTime kOneMillisecond = 1.0 / 86400000.0;
// The unit of the product table's items; product rows show no unit.
constexpr std::uint8_t kUnitsIndex = 6;

struct TStockReport {
    const char* title;
    const char* dateHeading;
    const char* totalText;
};

TStockReport StockReportOf(TSummaryKind kind)
{
    switch (kind) {
    case TSummaryKind::ProductSales: return {"Product Sales Report", "Date", "Total Sales"};
    case TSummaryKind::StockPurchases: return {"Stock Purchases Report", "Date", "Total Stock Purchases"};
    case TSummaryKind::StockOnHand: return {"Stock On Hand Report", "Purchase Date", "Total Stock Value"};
    default: return {"Cost of Sales Report", "Date", "Total Cost Of Sales"};
    }
}

TReportHeading StockHeading(TSummaryKind kind)
{
    const TStockReport report = StockReportOf(kind);
    TReportHeading heading;
    heading.title = report.title;
    heading.headings = {"Name", kind == TSummaryKind::ProductSales ? "Unit Selling Price" : "Cost Per Unit",
                        "Quantity Unit(s)", "Value Unit(s)", report.dateHeading};
    return heading;
}

// A row's value in the running total's ten-thousandths, rounded as every figure is (ties to the
// even neighbour), so that ties do not all push the total the same way.
std::int64_t TenThousandths(double value)
{
    // Far beyond any stock value; keeps the conversion defined for a damaged record.
    constexpr double kLargest = 9e18;
    const double scaled = RoundTo(0, value * 10000);
    if (std::isnan(scaled))
        return 0;
    return static_cast<std::int64_t>(std::clamp(scaled, -kLargest, kLargest));
}

// Removes the batches at exactly zero; the item's last batch takes a removed batch's place.
void RemoveZeroBatches(stockarray& items)
{
    for (stockrec& item : items)
        for (std::size_t j = item.Batches.size(); j-- > 0;)
            if (item.Batches[j].Quantity == 0) {
                item.Batches[j] = item.Batches.back();
                item.Batches.pop_back();
            }
}

} // namespace

const char* SummaryKindText(TSummaryKind kind)
{
    return kSummaryKindTexts.at(static_cast<std::size_t>(kind));
}

bool DateInclude(TDateTime date, TDateTime start, TDateTime end)
{
    return start <= date && date <= end;
}

TSummaryPeriod SummaryPeriod(TDateTime firstDate, TDateTime startTime, TDateTime lastDate, TDateTime endTime)
{
    TSummaryPeriod period{DateOf(firstDate) + TimeOf(startTime), DateOf(lastDate) + TimeOf(endTime)};
    // Times are compared to the millisecond, as the pickers give them.
    const auto milliseconds = std::llround(TimeOf(endTime) * 86400000.0);
    if (milliseconds >= (24 * 60 - 1) * 60000LL)
        period.end = DateOf(lastDate) + 1 - kOneMillisecond;
    return period;
}

TSummaryGen::TSummaryGen(const TSummaryHistory& history, const TStockTable& live, TWorksheetWriter& writer,
                         TVatSettings vat)
    : m_history(history), m_live(live), m_writer(writer), m_vat(vat)
{
}

void TSummaryGen::Generate(TSummaryKind kind, const std::string& outputName, TDateTime start, TDateTime end)
{
    switch (kind) {
    case TSummaryKind::CostOfSales: LoadSummary(false, outputName, start, end); break;
    case TSummaryKind::ProductSales: LoadSummary(true, outputName, start, end); break;
    case TSummaryKind::StockPurchases: LoadSummaryPr(outputName, start, end); break;
    case TSummaryKind::StockOnHand: LoadSummaryOH(outputName, end, end); break;
    case TSummaryKind::CashUpTotals: LoadSummaryCU(outputName, start, end); break;
    }
}

void TSummaryGen::DayWindows(TSummaryKind kind, TDateTime start, TDateTime end, const TWindowRows& rows,
                             const std::function<void()>& totals)
{
    const auto count = static_cast<std::size_t>(std::max(0.0, std::floor(end - start)) + 1);
    bool finished = false;
    std::size_t k = 0;
    for (TDateTime d = start; d <= end; d = start + static_cast<double>(++k)) {
        const TDateTime windowEnd = std::min(d + 1 - kOneMillisecond, end);
        rows(d, windowEnd, k == 0);
        if (DateOf(windowEnd) == DateOf(end))
            totals();
        if (DateOf(d) == DateOf(end)) {
            m_writer.SaveAndClose(SummaryKindText(kind));
            finished = true;
        }
        if (m_progress)
            m_progress(k + 1, count);
    }
    // A period whose last day starts before the windows' time of day has no window starting on
    // that day; its report is finished all the same. A period that ends before it starts has
    // no window and writes nothing.
    if (!finished && k > 0)
        m_writer.SaveAndClose(SummaryKindText(kind));
}

void TSummaryGen::ResetScratch(bool productMode)
{
    stockarray& items = m_scratch.MutableItems();
    const stockarray& live = m_live.Items();
    if (productMode) {
        items.clear();
        m_materialItems.clear();
        m_scratchHoldsLive = false;
    } else {
        if (m_scratchHoldsLive && items.size() == live.size()) {
            // The replay changes only these of the live items it was given; each window puts
            // them back instead of copying every item again.
            for (std::size_t i = 0; i < items.size(); ++i) {
                items[i].Batches = live[i].Batches;
                items[i].Listed = live[i].Listed;
                items[i].UnitIndex = live[i].UnitIndex;
            }
        } else {
            StockArrayCopy(items, live);
            m_scratchHoldsLive = true;
        }
        for (stockrec& item : items)
            for (stockprrec& batch : item.Batches)
                batch.Quantity = 0;
    }
    m_scratch.RefreshStock();
}

stockarray& TSummaryGen::getscn(bool purchasesMode, bool productMode, TDateTime start, TDateTime end)
{
    ResetScratch(productMode);
    const TTransArray& list = purchasesMode ? m_history.purchases : m_history.sales;
    (purchasesMode ? m_history.purchasesByDate : m_history.salesByDate).InWindow(start, end, m_window);
    if (purchasesMode)
        m_purchaseValues.clear();
    for (const std::size_t index : m_window) {
        const transrec& record = list[index];
        if (purchasesMode) {
            bedboxExit(m_scratch, record.receiptHeader, DoubleToStr(record.gratuity), record.table,
                       TBatchChoice::ReuseSamePrice);
            m_scratch.CreditStock(record.receiptHeader, TCreditTarget::Chosen, record.gratuity, record.tendered,
                                  TSendUpdate::No, kNoBatch, record.dateTime);
            m_purchaseValues[{LowerCase(record.receiptHeader), ShownCents(record.gratuity)}] +=
                record.tendered * record.gratuity;
            continue;
        }
        // The sale's own menu version gives its categories, items and materials.
        const TCategoryList* menu = m_history.Version(record.menuVersion);
        if (menu == nullptr)
            continue;
        for (const tordlistitem& line : record.order.lines) {
            if (line.category == kDiscountCategory || !line.IsItem() || line.category >= menu->size() ||
                line.item >= (*menu)[line.category].items.size())
                continue;
            const tmymenuitem& item = (*menu)[line.category].items[line.item];
            if (productMode) {
                bedboxExit(m_scratch, item.caption, DoubleToStr(item.price), kUnitsIndex, TBatchChoice::ReuseSamePrice);
                m_scratch.CreditStock(item.caption, TCreditTarget::Chosen, item.price, 1, TSendUpdate::No, kNoBatch,
                                      record.dateTime);
            } else {
                ReceiveMaterials(m_scratch, item.materials, MaterialItemsOf(record.menuVersion, line, item.materials),
                                 kAllMaterials, TSendUpdate::No, TCreditTarget::LastBatch, line.details, record.dateTime);
            }
        }
    }
    stockarray& items = m_scratch.MutableItems();
    if (!productMode)
        RemoveZeroBatches(items);
    return items;
}

const TMaterialItems& TSummaryGen::MaterialItemsOf(std::uint32_t version, const tordlistitem& line,
                                                   const TStringList& materials)
{
    // The scratch table holds the live table's items in their places, so an item's materials
    // are found once for the whole report.
    const std::uint64_t key = (std::uint64_t{version} << 16) | (std::uint64_t{line.category} << 8) | line.item;
    auto found = m_materialItems.find(key);
    if (found == m_materialItems.end())
        found = m_materialItems.emplace(key, MaterialItems(m_scratch, materials)).first;
    return found->second;
}

void TSummaryGen::MergeEqualPrices(stockarray& items)
{
    for (stockrec& item : items) {
        auto& batches = item.Batches;
        for (std::size_t s = 0; s < batches.size(); ++s) {
            // Every other batch at this price joins it, however many there are.
            for (std::size_t r = 0; r < batches.size();) {
                if (r == s || !SamePrice(batches[r].UnitPrice, batches[s].UnitPrice)) {
                    ++r;
                    continue;
                }
                batches[s].Quantity += batches[r].Quantity;
                batches[r] = batches.back();
                batches.pop_back();
                // The last batch moved into r; when it was s, s now lives at r.
                if (s == batches.size())
                    s = r;
            }
        }
    }
}

std::string TSummaryGen::DateRange(TDateTime start, TDateTime end) const
{
    return m_writer.ShortDateText(start) + " - " + m_writer.ShortDateText(end);
}

void TSummaryGen::WriteStockRows(const stockarray& items, bool withUnit, bool positiveOnly, bool purchased)
{
    for (const stockrec& item : items) {
        const std::string unit = withUnit ? " " + UnitText(item.UnitIndex) : std::string();
        for (const stockprrec& batch : item.Batches) {
            if (positiveOnly && !IsPositiveQuantity(batch.Quantity))
                continue;
            // A batch is priced to the cent, and listed so; what was bought is valued at the
            // prices paid (12 at 2.525 is 30.30, though the price shows as 2.53).
            const double price = BatchPrice(batch.UnitPrice);
            double value = batch.Quantity * price;
            if (purchased)
                if (const auto paid = m_purchaseValues.find({LowerCase(item.Name), ShownCents(price)});
                    paid != m_purchaseValues.end())
                    value = paid->second;
            m_writer.AddCell(kNameColumn, item.Name);
            m_writer.AddCell(kPriceColumn, DoubleToStr(price));
            m_writer.AddCell(kQuantityColumn, QuantityText(RoundTo(-4, batch.Quantity)) + unit);
            m_writer.AddCell(kValueColumn, DoubleToStr(value));
            m_writer.AddCell(kDateColumn, m_writer.ShortDateText(batch.Received));
            m_runningTotal += TenThousandths(value);
        }
    }
}

void TSummaryGen::WriteStockTotals(const std::string& text, TDateTime start, TDateTime end)
{
    m_writer.AddCell(kNameColumn, "");
    m_writer.AddCell(kPriceColumn, "");
    m_writer.AddCell(kNameColumn, text);
    m_writer.AddCell(kValueColumn, "");
    m_writer.AddCell(kPriceColumn, "");
    m_writer.AddCell(kValueColumn, DoubleToStr(static_cast<double>(m_runningTotal) / 10000));
    m_writer.AddCell(kQuantityColumn, "");
    m_writer.AddCell(kDateColumn, "");
    m_writer.AddCell(kDateColumn, DateRange(start, end));
    m_writer.AddCell(kQuantityColumn, "");
    m_writer.AddCell(kDateColumn, "");
}

void TSummaryGen::StockReport(TSummaryKind kind, const std::string& outputName, TDateTime start, TDateTime end,
                              const std::function<const stockarray&(TDateTime, TDateTime)>& rows)
{
    if (outputName.empty())
        return;
    m_runningTotal = 0;
    m_materialItems.clear();
    const TStockReport report = StockReportOf(kind);
    DayWindows(
        kind, start, end,
        [&](TDateTime windowStart, TDateTime windowEnd, bool first) {
            const stockarray& items = rows(windowStart, windowEnd);
            if (first)
                m_writer.HeaderBlock(StockHeading(kind), start, end);
            m_writer.AlignRows();
            WriteStockRows(items, kind != TSummaryKind::ProductSales, kind == TSummaryKind::StockOnHand,
                           kind == TSummaryKind::StockPurchases);
        },
        [&] { WriteStockTotals(report.totalText, start, end); });
}

void TSummaryGen::LoadSummary(bool productMode, const std::string& outputName, TDateTime start, TDateTime end)
{
    StockReport(productMode ? TSummaryKind::ProductSales : TSummaryKind::CostOfSales, outputName, start, end,
                [&](TDateTime windowStart, TDateTime windowEnd) -> const stockarray& {
                    stockarray& items = getscn(false, productMode, windowStart, windowEnd);
                    MergeEqualPrices(items);
                    return items;
                });
}

void TSummaryGen::LoadSummaryPr(const std::string& outputName, TDateTime start, TDateTime end)
{
    StockReport(TSummaryKind::StockPurchases, outputName, start, end,
                [&](TDateTime windowStart, TDateTime windowEnd) -> const stockarray& {
                    return getscn(true, false, windowStart, windowEnd);
                });
}

void TSummaryGen::LoadSummaryOH(const std::string& outputName, TDateTime start, TDateTime end)
{
    // The stock as it is now, whatever the window.
    StockReport(TSummaryKind::StockOnHand, outputName, start, end,
                [&](TDateTime, TDateTime) -> const stockarray& { return m_live.Items(); });
}

} // namespace zentova
