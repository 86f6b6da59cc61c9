// The summary generator: reports of a period, one section of rows per day window, computed by
// replaying the loaded history onto a scratch copy of the stock table. The live stock table is
// only read. Rows go through the worksheet writer.
#pragma once

#include "reports/summary_history.h"
#include "reports/worksheet_writer.h"
#include "sales/vat_rules.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zentova {

// The "Report" choice, in the order the summary screen lists it.
enum class TSummaryKind : std::uint8_t { CostOfSales, ProductSales, StockPurchases, StockOnHand, CashUpTotals };
inline constexpr std::array<const char*, 5> kSummaryKindTexts = {
    "Cost Of Sales", "Product Sales", "Stock Purchases", "Stock On Hand Value", "Cash Up Totals"};
const char* SummaryKindText(TSummaryKind kind);

// The name reports print for a date-time window check: start <= date <= end.
bool DateInclude(TDateTime date, TDateTime start, TDateTime end);

// A report's period from the summary screen: the first date at the start time to the last date
// at the end time; an end time in the last minute before midnight (23:59 or later) reaches to
// the day's last millisecond.
struct TSummaryPeriod {
    TDateTime start = 0;
    TDateTime end = 0;
};
TSummaryPeriod SummaryPeriod(TDateTime firstDate, TDateTime startTime, TDateTime lastDate, TDateTime endTime);

// One payment total of a cash-up window.
struct TPaymentTotal {
    std::string name;
    double total = 0;
};

class TSummaryGen {
public:
    // `live` is the terminal's stock table; `vat` the VAT settings that records without VAT
    // rules are totalled with.
    TSummaryGen(const TSummaryHistory& history, const TStockTable& live, TWorksheetWriter& writer, TVatSettings vat);

    // Called after every day window with the windows done and their number; the screen moves
    // its progress bar and keeps the window alive.
    void SetProgress(std::function<void(std::size_t done, std::size_t count)> progress)
    {
        m_progress = std::move(progress);
    }

    // Generates a report of `kind` for start..end; nothing is written for an empty output name.
    void Generate(TSummaryKind kind, const std::string& outputName, TDateTime start, TDateTime end);
    void LoadSummary(bool productMode, const std::string& outputName, TDateTime start, TDateTime end);
    void LoadSummaryPr(const std::string& outputName, TDateTime start, TDateTime end);
    void LoadSummaryOH(const std::string& outputName, TDateTime start, TDateTime end);
    void LoadSummaryCU(const std::string& outputName, TDateTime start, TDateTime end);

    // The replay of one window onto the scratch table, which it returns: in purchases mode the
    // purchase records, otherwise the sales (product mode: one unit of each sold item at its
    // price; else the materials each sale took, given back into their batches). Outside
    // product mode batches left at zero are removed.
    stockarray& getscn(bool purchasesMode, bool productMode, TDateTime start, TDateTime end);
    // Batches of an item at the same unit price become one.
    static void MergeEqualPrices(stockarray& items);

    // The payment totals of the cash-up for one window, in the order the names were met.
    std::vector<TPaymentTotal> PaymentTotals(TDateTime start, TDateTime end);
    // Where the cash-up takes each window's payment totals from instead of the loaded history
    // (the chain's central database): the same rows, from sums made elsewhere.
    using TPaymentTotalsSource = std::function<std::vector<TPaymentTotal>(TDateTime start, TDateTime end)>;
    void SetPaymentTotalsSource(TPaymentTotalsSource source) { m_paymentSource = std::move(source); }
    // The entry of `name` (ignoring case; empty counts as "Unknown"), appended when missing.
    static std::size_t FindPaymentType(std::vector<TPaymentTotal>& totals, const std::string& name);

private:
    using TWindowRows = std::function<void(TDateTime start, TDateTime end, bool first)>;
    // The day windows of start..end: each window's rows, the totals row in every window that
    // ends on the last date, and the finish.
    void DayWindows(TSummaryKind kind, TDateTime start, TDateTime end, const TWindowRows& rows,
                    const std::function<void()>& totals);
    // A stock report: per window the items `rows` gives, listed with their batches.
    void StockReport(TSummaryKind kind, const std::string& outputName, TDateTime start, TDateTime end,
                     const std::function<const stockarray&(TDateTime, TDateTime)>& rows);
    void WriteStockRows(const stockarray& items, bool withUnit, bool positiveOnly);
    void WriteStockTotals(const std::string& text, TDateTime start, TDateTime end);
    std::string DateRange(TDateTime start, TDateTime end) const;
    void ResetScratch(bool productMode);

    const TSummaryHistory& m_history;
    const TStockTable& m_live;
    TWorksheetWriter& m_writer;
    TVatSettings m_vat;
    std::function<void(std::size_t, std::size_t)> m_progress;
    TPaymentTotalsSource m_paymentSource;
    // The table positions of a sold item's materials, by menu version, category and item.
    const TMaterialItems& MaterialItemsOf(std::uint32_t version, const tordlistitem& line, const TStringList& materials);

    // The replay's table; the materials come from the menu version being replayed.
    TStockTable m_scratch;
    std::unordered_map<std::uint64_t, TMaterialItems> m_materialItems;
    // The scratch table holds the live table's items (with other batches and quantities).
    bool m_scratchHoldsLive = false;
    // The running total of a stock report in ten-thousandths.
    std::int64_t m_runningTotal = 0;
    std::vector<std::size_t> m_window;
};

} // namespace zentova
