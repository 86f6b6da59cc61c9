// The summaries over a year of a busy shop: a daily "Cost Of Sales" and "Cash Up Totals" for 365
// days over 200,000 sales made with 20 menu versions, 300 inventory items and a weekly purchase
// of each item, each from loading the history to the saved workbook. Target: under 1 s each.
#include "sample_shops.h"

#include "reports/summary_generator.h"
#include "sales/menu_file.h"
#include "sales/sales_state.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <memory>

namespace zentova {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSales = 200'000;
constexpr std::uint32_t kDays = 365;
constexpr std::uint32_t kStockItems = 300;
constexpr std::uint32_t kVersions = 20;

// The newest saved version of the shop's menus.
TCategoryList ShopMenu()
{
    TFileChannel file;
    file.OpenRead(DynCompat(kMenuFileCode));
    const TMenuFileIndex index = ScanMenuFile(file);
    file.Seek(index.blocks.back().bodyPosition);
    tsmen state;
    ReadMenuBody(file, state);
    return state.Categories();
}

// Spreads the year over 20 menu versions (each one with prices a little higher) and gives every
// sale the version in use on its day; adds a weekly purchase of every stock item.
void MakeYearOfHistory(TDateTime today)
{
    const TCategoryList menu = ShopMenu();
    const TDateTime first = today - kDays;
    const double span = static_cast<double>(kDays) / kVersions;
    {
        TFileChannel file;
        file.OpenRewrite(DynCompat(kMenuFileCode));
        const std::uint32_t highest = kVersions;
        file.Write(&highest, sizeof highest);
        for (std::uint32_t version = 1; version <= kVersions; ++version) {
            TCategoryList categories = menu;
            for (tmenu& category : categories)
                for (tmymenuitem& item : category.items)
                    item.price += 0.05 * (version - 1);
            WriteMenuBlock(file, version, first + span * (version - 1) - 1, categories);
        }
        file.Close();
    }
    TTransArray sales = ReadTransArray("DAT");
    for (transrec& sale : sales)
        sale.menuVersion = std::min<std::uint32_t>(kVersions, 1 + static_cast<std::uint32_t>((sale.dateTime - first) / span));
    WriteTransArray(sales, "DAT", sales.Counter());

    TStockTable stock;
    stock.LoadStock("SCN");
    TTransArray purchases;
    std::uint32_t number = 0;
    for (std::uint32_t week = 0; week < kDays / 7; ++week)
        for (std::size_t item = 0; item < stock.Count(); ++item) {
            const stockrec& stocked = stock.Item(item);
            transrec record;
            record.dateTime = first + 7 * week + 0.4;
            record.receiptHeader = stocked.Name;
            record.table = stocked.UnitIndex;
            record.gratuity = (stocked.Batches.empty() ? 1 : stocked.Batches.front().UnitPrice) * (1 + 0.01 * (week % 5));
            record.tendered = 10;
            record.number = number++;
            purchases.Add(std::move(record));
        }
    WriteTransArray(purchases, kStockPurchaseFile, number);
}

// The shop, written once into the build folder and reused.
fs::path ReportsShop(TDateTime today, std::string& error)
{
    const fs::path cache = fs::path(ZENTOVA_BENCH_DIST_DIR).parent_path() / "bench-data" / "reports-shop";
    if (fs::exists(cache / "complete"))
        return cache;
    fs::remove_all(cache);
    std::fprintf(stderr, "Writing the reports shop (%u sales over %u days, %u stock items) once into %s ...\n", kSales,
                 kDays, kStockItems, cache.string().c_str());
    if (!bench::RunSampleShop(cache,
                              "--sales " + std::to_string(kSales) + " --days " + std::to_string(kDays) + " --stock " +
                                  std::to_string(kStockItems),
                              cache / "sampleshop.log")) {
        error = "the sample shop tool failed; see " + (cache / "sampleshop.log").string();
        return {};
    }
    TDataStore store(cache.string() + "/", cache.string() + "/tmp/");
    TDataStore::SetCurrent(&store);
    MakeYearOfHistory(today);
    TDataStore::SetCurrent(nullptr);
    std::ofstream(cache / "complete") << "written\n";
    return cache;
}

class TReportsBench {
public:
    TReportsBench()
    {
        m_shop = ReportsShop(m_today, m_error);
        if (m_shop.empty())
            return;
        m_documents = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-reports");
        m_store = std::make_unique<TDataStore>(m_shop.string() + "/", m_documents.string() + "/tmp/");
        TDataStore::SetCurrent(m_store.get());
        m_stock.LoadStock("SCN");
    }
    ~TReportsBench()
    {
        TDataStore::SetCurrent(nullptr);
        m_store.reset();
        std::error_code ignored;
        fs::remove_all(m_documents, ignored);
    }
    const std::string& Error() const { return m_error; }

    // Loads the history and writes the report of `kind` for every day of the year; returns the
    // saved workbook.
    std::string Run(TSummaryKind kind, std::size_t& sales)
    {
        const TSummaryHistory history = PreLoadSummary(m_today, kDays + 5);
        sales = history.sales.size();
        TWorksheetWriter writer(TWorksheetPlaces{m_documents.string(), "", {}});
        writer.SetOptions({false, true});
        TSummaryGen generator(history, m_stock, writer, TVatSettings{});
        const TDateTime first = m_today - kDays;
        generator.Generate(kind, "DATA.TXT", first, m_today + 1 - 1.0 / 86400000);
        return writer.SaveError().empty() ? writer.SumPath(SummaryKindText(kind)) : std::string();
    }

private:
    TDateTime m_today = Date();
    fs::path m_shop;
    fs::path m_documents;
    std::string m_error;
    std::unique_ptr<TDataStore> m_store;
    TStockTable m_stock;
};

TReportsBench& Bench()
{
    static TReportsBench bench;
    return bench;
}

void BM_YearlyReport(benchmark::State& state)
{
    TReportsBench& bench = Bench();
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    const auto kind = static_cast<TSummaryKind>(state.range(0));
    std::size_t sales = 0;
    for (auto _ : state)
        if (bench.Run(kind, sales).empty())
            state.SkipWithError("the workbook was not saved");
    state.SetLabel(SummaryKindText(kind));
    state.counters["sales"] = static_cast<double>(sales);
}
BENCHMARK(BM_YearlyReport)
    ->Arg(static_cast<int>(TSummaryKind::CostOfSales))
    ->Arg(static_cast<int>(TSummaryKind::CashUpTotals))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
} // namespace zentova

int main(int argc, char** argv)
{
    // Dates and numbers take the locale's formats through Qt.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
