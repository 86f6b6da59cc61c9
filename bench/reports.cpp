// The summaries over a year of a busy shop: a daily "Cost Of Sales" and "Cash Up Totals" for 365
// days over 200,000 sales made with 20 menu versions, 300 inventory items and a weekly purchase
// of each item, from the loaded history to the saved workbook, and the loading of that history
// (which the Reports screen does while it already shows and answers). Two shops: the sample
// restaurant, whose dishes use its few dozen own items, and a shop whose dishes use items spread
// over the whole table of 300, each with 3 batches. Target: under 1 s each.
#include "sample_shops.h"

#include "reports/summary_generator.h"
#include "sales/menu_file.h"
#include "sales/sales_state.h"
#include "stock/materials.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>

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

// A weekly purchase of 10 of every stock item at its oldest batch's price, dearer some weeks.
void WriteWeeklyPurchases(const TStockTable& stock, TDateTime first)
{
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

// Writes the menus file with 20 versions spread over the year, each saved just before its span.
void WriteMenuVersions(TDateTime first, const std::function<TCategoryList(std::uint32_t version)>& categoriesOf)
{
    const double span = static_cast<double>(kDays) / kVersions;
    TFileChannel file;
    file.OpenRewrite(DynCompat(kMenuFileCode));
    const std::uint32_t highest = kVersions;
    file.Write(&highest, sizeof highest);
    for (std::uint32_t version = 1; version <= kVersions; ++version)
        WriteMenuBlock(file, version, first + span * (version - 1) - 1, categoriesOf(version));
    file.Close();
}

// The version in use on `date`.
std::uint32_t VersionOn(TDateTime date, TDateTime first)
{
    const double span = static_cast<double>(kDays) / kVersions;
    return std::min<std::uint32_t>(kVersions, 1 + static_cast<std::uint32_t>((date - first) / span));
}

// Spreads the year over 20 menu versions (each one with prices a little higher) and gives every
// sale the version in use on its day; adds a weekly purchase of every stock item.
void MakeYearOfHistory(TDateTime today)
{
    const TCategoryList menu = ShopMenu();
    const TDateTime first = today - kDays;
    WriteMenuVersions(first, [&menu](std::uint32_t version) {
        TCategoryList categories = menu;
        for (tmenu& category : categories)
            for (tmymenuitem& item : category.items)
                item.price += 0.05 * (version - 1);
        return categories;
    });
    TTransArray sales = ReadTransArray("DAT");
    for (transrec& sale : sales)
        sale.menuVersion = VersionOn(sale.dateTime, first);
    WriteTransArray(sales, "DAT", sales.Counter());

    TStockTable stock;
    stock.LoadStock("SCN");
    WriteWeeklyPurchases(stock, first);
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

// The shop whose dishes use items from all over its stock: 300 items of 3 batches each, 60
// dishes of 3 to 7 materials spread over the items, 20 menu versions a little dearer each, and
// 200,000 sales over the year whose lines record what each batch gave, as the till records it:
// the year moves through the batches, and on the days between two of them a material comes from
// both. A weekly purchase of every item.
constexpr std::uint32_t kDishes = 60;
constexpr std::uint32_t kDishesPerCategory = 10;
constexpr std::uint32_t kBatches = 3;

struct TSpreadDish {
    std::vector<std::size_t> items;
    std::vector<double> quantities;
};

std::vector<TSpreadDish> SpreadDishes(std::mt19937& random)
{
    std::vector<TSpreadDish> dishes(kDishes);
    std::uniform_int_distribution<std::size_t> item(0, kStockItems - 1);
    std::uniform_int_distribution<int> materials(3, 7);
    std::uniform_int_distribution<int> grams(5, 250);
    for (TSpreadDish& dish : dishes)
        for (int m = materials(random); m > 0; --m) {
            dish.items.push_back(item(random));
            dish.quantities.push_back(grams(random) / 1000.0);
        }
    return dishes;
}

void WriteSpreadShop(TDateTime today)
{
    LoadTransactionFiles(TTerminalRole::Standalone);
    std::mt19937 random(44);
    const TDateTime first = today - kDays;
    TStockTable stock;
    for (std::uint32_t i = 0; i < kStockItems; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Ingredient %03u", i);
        const std::size_t index = stock.AppendItem(name);
        stock.SetUnitIndex(index, 1);
        for (std::uint32_t b = 0; b < kBatches; ++b)
            stock.AppendBatch(index, {1000, 0.8 + 0.03 * (i % 100) + 0.1 * b, first - 30 + 10 * b});
    }
    stock.SaveStock("SCN");

    const std::vector<TSpreadDish> dishes = SpreadDishes(random);
    WriteMenuVersions(first, [&](std::uint32_t version) {
        TCategoryList categories(kDishes / kDishesPerCategory);
        for (std::uint32_t d = 0; d < kDishes; ++d) {
            tmenu& category = categories[d / kDishesPerCategory];
            category.name = "Dishes " + std::to_string(d / kDishesPerCategory);
            tmymenuitem item;
            item.caption = "Dish " + std::to_string(d);
            item.price = 4.5 + 0.25 * (d % 30) + 0.05 * (version - 1);
            for (std::size_t m = 0; m < dishes[d].items.size(); ++m) {
                const stockrec& stocked = stock.Item(dishes[d].items[m]);
                item.materials.push_back(InventoryMaterial(stocked.Name, static_cast<std::uint16_t>(dishes[d].items[m]),
                                                           dishes[d].quantities[m], stocked.UnitIndex));
            }
            category.items.push_back(std::move(item));
        }
        return categories;
    });

    const char* const kPaymentTypes[] = {"Cash", "Card", "Card", "Voucher"};
    std::uniform_int_distribution<std::uint32_t> dish(0, kDishes - 1);
    std::uniform_int_distribution<int> lines(1, 6);
    std::uniform_int_distribution<int> payment(0, 3);
    TTransArray sales;
    for (std::uint32_t n = 0; n < kSales; ++n) {
        transrec sale;
        sale.dateTime = first + (static_cast<double>(n) + 0.5) * kDays / kSales;
        sale.number = n + 1;
        sale.menuVersion = VersionOn(sale.dateTime, first);
        sale.paymentType = kPaymentTypes[payment(random)];
        sale.registeredForVat = false;
        // The year passes through the batches; near the change from one to the next a material
        // comes from both.
        const double through = (sale.dateTime - first) / kDays * kBatches;
        const auto batch = std::min<std::size_t>(kBatches - 1, static_cast<std::size_t>(through));
        const bool between = batch + 1 < kBatches && through - static_cast<double>(batch) > 0.97;
        for (int l = lines(random); l > 0; --l) {
            const std::uint32_t d = dish(random);
            tordlistitem line;
            line.category = static_cast<std::uint8_t>(d / kDishesPerCategory);
            line.item = static_cast<std::uint8_t>(d % kDishesPerCategory);
            for (const double quantity : dishes[d].quantities) {
                detarray amounts(kBatches, 0.0);
                if (between) {
                    amounts[batch] = quantity / 2;
                    amounts[batch + 1] = quantity - quantity / 2;
                } else {
                    amounts[batch] = quantity;
                }
                line.details.push_back(std::move(amounts));
            }
            sale.order.lines.push_back(std::move(line));
        }
        sales.Add(std::move(sale));
    }
    WriteTransArray(sales, "DAT", kSales);
    WriteWeeklyPurchases(stock, first);
}

fs::path SpreadShop(TDateTime today, std::string& error)
{
    const fs::path cache = fs::path(ZENTOVA_BENCH_DIST_DIR).parent_path() / "bench-data" / "reports-spread-shop";
    if (fs::exists(cache / "complete"))
        return cache;
    fs::remove_all(cache);
    std::error_code failed;
    fs::create_directories(cache / "dynamic", failed);
    if (failed) {
        error = "cannot make " + cache.string();
        return {};
    }
    std::fprintf(stderr, "Writing the spread-dish shop (%u sales over %u days, %u stock items) once into %s ...\n",
                 kSales, kDays, kStockItems, cache.string().c_str());
    TDataStore store(cache.string() + "/", cache.string() + "/tmp/");
    TDataStore::SetCurrent(&store);
    WriteSpreadShop(today);
    TDataStore::SetCurrent(nullptr);
    std::ofstream(cache / "complete") << "written\n";
    return cache;
}

// The shops a benchmark runs on.
enum class TShop { Sample, SpreadDishes };

class TReportsBench {
public:
    explicit TReportsBench(TShop shop)
    {
        m_shop = shop == TShop::Sample ? ReportsShop(m_today, m_error) : SpreadShop(m_today, m_error);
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

    // What entering the Reports screen loads.
    TSummaryHistory Load() const { return PreLoadSummary(m_today, kDays + 5); }

    // Writes the report of `kind` for every day of the year from the loaded history; false when
    // the workbook was not saved.
    bool Run(const TSummaryHistory& history, TSummaryKind kind)
    {
        TWorksheetWriter writer(TWorksheetPlaces{m_documents.string(), "", {}});
        writer.SetOptions({false, true});
        TSummaryGen generator(history, m_stock, writer, TVatSettings{});
        const TDateTime first = m_today - kDays;
        generator.Generate(kind, "DATA.TXT", first, m_today + 1 - 1.0 / 86400000);
        return writer.SaveError().empty() && writer.OpenWorkbook() == nullptr;
    }

private:
    TDateTime m_today = Date();
    fs::path m_shop;
    fs::path m_documents;
    std::string m_error;
    std::unique_ptr<TDataStore> m_store;
    TStockTable m_stock;
};

TReportsBench& Bench(TShop shop)
{
    if (shop == TShop::Sample) {
        static TReportsBench sample(TShop::Sample);
        return sample;
    }
    static TReportsBench spread(TShop::SpreadDishes);
    return spread;
}

const char* ShopText(TShop shop)
{
    return shop == TShop::Sample ? "sample shop" : "spread dishes";
}

// Entering the Reports screen: loading the history.
void BM_LoadHistory(benchmark::State& state)
{
    const auto shop = static_cast<TShop>(state.range(0));
    TReportsBench& bench = Bench(shop);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    std::size_t sales = 0;
    for (auto _ : state) {
        auto history = std::make_unique<TSummaryHistory>(bench.Load());
        state.PauseTiming();
        sales = history->sales.size();
        history.reset();
        state.ResumeTiming();
    }
    // The screen shows at once and stays usable while this runs, so the figure has no target.
    state.SetLabel(std::string("the Reports screen's history, loaded while it shows, ") + ShopText(shop));
    state.counters["sales"] = static_cast<double>(sales);
}
BENCHMARK(BM_LoadHistory)
    ->Arg(static_cast<int>(TShop::Sample))
    ->Arg(static_cast<int>(TShop::SpreadDishes))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// "Generate" on the loaded history, to the saved workbook.
void BM_YearlyReport(benchmark::State& state)
{
    const auto shop = static_cast<TShop>(state.range(1));
    TReportsBench& bench = Bench(shop);
    if (!bench.Error().empty()) {
        state.SkipWithError(bench.Error().c_str());
        return;
    }
    const auto kind = static_cast<TSummaryKind>(state.range(0));
    const TSummaryHistory history = bench.Load();
    for (auto _ : state)
        if (!bench.Run(history, kind))
            state.SkipWithError("the workbook was not saved");
    state.SetLabel(std::string(SummaryKindText(kind)) + ", " + ShopText(shop) + ", target: under 1000 ms");
    state.counters["sales"] = static_cast<double>(history.sales.size());
}
BENCHMARK(BM_YearlyReport)
    ->ArgsProduct({{static_cast<int>(TSummaryKind::CostOfSales), static_cast<int>(TSummaryKind::CashUpTotals)},
                   {static_cast<int>(TShop::Sample), static_cast<int>(TShop::SpreadDishes)}})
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
