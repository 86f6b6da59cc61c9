// The chain's central database: the first shipment of 1,000,000 sales (target: under 60 s), a new
// sale reaching the central database through the running shipper (target: p95 under 2 s), and a
// month's chain Cash Up Totals over 50 shops of 200,000 sales each (10,000,000 sales made in the
// database by a generator; target: under 2 s). Needs the scratch server of scripts/lib/postgres.sh
// (ZENTOVA_PG_HOST ...), which scripts/bench starts.
#include "chain/central_reports.h"
#include "chain/chain_schema.h"
#include "chain/record_shipper.h"
#include "chain/ship_service.h"
#include "sales/transaction_file.h"
#include "sales/transaction_record.h"
#include "store/data_store.h"
#include "store/record_io.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace zentova;

// Reads an environment variable, giving an empty string when it is not set, so callers can test
// for absence with empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Connection parameters for `database` on the scratch server named by the ZENTOVA_PG_* variables;
// unset variables become empty values.
std::map<std::string, std::string> Server(const std::string& database)
{
    return {{"host", Env("ZENTOVA_PG_HOST")}, {"port", Env("ZENTOVA_PG_PORT")}, {"user", Env("ZENTOVA_PG_USER")},
            {"dbname", database}, {"application_name", "zentova-bench"}};
}

// One sale for the shop's sales file. Its time is spread evenly over `count` numbers, from just
// after Now() - 300 for number 1 up to Now() - 1 for number `count`. Tables cycle 0 to 39, every
// fifth sale has a gratuity of 1.5 and every third is paid by card.
transrec Sale(std::uint32_t number, std::uint32_t count)
{
    transrec record;
    record.number = number;
    record.dateTime = Now() - 300 + number * (299.0 / count);
    record.menuVersion = 1;
    record.table = static_cast<std::uint8_t>(number % 40);
    record.receiptHeader = "Harbour Cafe";
    record.user = "Ann";
    record.order.lines = {{0, 1, 0, {{0, 0.25}}}, {1, 0, 0, {{1, 1.0}}}, {0, 3, 0, {}}};
    record.gratuity = number % 5 == 0 ? 1.5 : -1;
    record.tendered = 40;
    record.SetVatRules(0xC0000000u | 140000);
    record.paymentType = number % 3 == 0 ? "Card" : "Cash";
    return record;
}

// A database of its own with the schema and one shop, and a data folder whose sales file holds
// `count` sales.
struct TBenchChain {
    // Starts from an empty database: one left by an earlier run is dropped first, and FORCE ends
    // any connections still open to it.
    explicit TBenchChain(const std::string& name) : database(name)
    {
        TPgConnection server(Server("postgres"));
        server.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        server.Exec("CREATE DATABASE " + name);
        admin = std::make_unique<TPgConnection>(Server(name));
        MigrateChainDatabase(*admin);
        AddShopLogin(*admin, "north", name + "_north", "bench");
        // mkdtemp replaces the trailing XXXXXX in place, so the buffer must stay writable; without
        // a folder nothing can follow, hence the abort.
        std::string pattern = (std::filesystem::temp_directory_path() / "zentova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root = pattern + "/";
        store = std::make_unique<TDataStore>(root + "program/", root + "tmp/");
        TDataStore::SetCurrent(store.get());
        Touch(DynCompat("ERA"));
        Touch(DynCompat("ERB"));
        settings.shopId = "north";
        // The shipper reads the sales from the store's data folder and signs in as the shop's own
        // login, not as the admin, with no application name.
        settings.dataFolder = store->DynamicDir();
        std::filesystem::create_directories(root + "state");
        settings.stateFolder = root + "state/";
        settings.connection = Server(name);
        settings.connection["user"] = name + "_north";
        settings.connection["password"] = "bench";
        settings.connection.erase("application_name");
        settings.batchSize = 5000;
    }
    // The admin connection and the data store close before their database and folder are removed.
    // Errors while dropping are swallowed because a throwing destructor would end the program.
    ~TBenchChain()
    {
        admin.reset();
        store.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
        try {
            TPgConnection server(Server("postgres"));
            server.Exec("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)");
            server.Exec("DROP ROLE IF EXISTS " + database + "_north");
        } catch (const Exception&) {
        }
    }
    // The sales file starts with two integers, both equal to `count`, followed by sales 1 to
    // `count` in order.
    void WriteSales(std::uint32_t count)
    {
        TFileChannel file;
        file.OpenRewrite(DynCompat("DAT"));
        blockwriteinteger(file, static_cast<std::int32_t>(count));
        blockwriteinteger(file, static_cast<std::int32_t>(count));
        for (std::uint32_t number = 1; number <= count; ++number)
            WriteTransRecord(file, Sale(number, count));
        file.Close();
    }

    std::string database;
    std::unique_ptr<TPgConnection> admin;
    std::string root;
    std::unique_ptr<TDataStore> store;
    TShipSettings settings;
};

// True, with the benchmark marked skipped, when ZENTOVA_PG_HOST is unset or empty; each benchmark
// returns at once in that case.
bool NoServer(benchmark::State& state)
{
    if (!Env("ZENTOVA_PG_HOST").empty())
        return false;
    state.SkipWithError("no PostgreSQL server (scripts/bench starts one)");
    return true;
}

void BM_FirstShipmentOfAMillionSales(benchmark::State& state)
{
    if (NoServer(state))
        return;
    constexpr std::uint32_t kSales = 1'000'000;
    // Building the database and writing the million sales happen with timing paused, so only the
    // ShipPass call is measured; a pass that ships fewer sales marks the run as failed.
    for (auto _ : state) {
        state.PauseTiming();
        TBenchChain chain("zb_first");
        chain.WriteSales(kSales);
        TPgConnection connection(chain.settings.connection);
        TRecordShipper shipper(chain.settings);
        state.ResumeTiming();
        const TShipPassResult result = shipper.ShipPass(connection);
        state.PauseTiming();
        if (result.shipped != kSales)
            state.SkipWithError("sales missing");
        state.ResumeTiming();
    }
    state.counters["target_ms"] = 60000;
}
BENCHMARK(BM_FirstShipmentOfAMillionSales)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewSaleReachesTheCentralDatabase(benchmark::State& state)
{
    if (NoServer(state))
        return;
    // The first 1,000 sales are in the file before the service starts, so every iteration measures
    // only the one sale it adds.
    TBenchChain chain("zb_new");
    chain.WriteSales(1000);
    std::atomic<bool> stop{false};
    // The service thread uses chain.settings, so it must be stopped and joined before `chain` is
    // destroyed at the end of the function.
    std::thread service([&] { TShipService(chain.settings).Run(TShipRun::UntilStopped, stop); });
    std::vector<double> seconds;
    std::uint32_t number = 1000;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ++number;
        // Sale numbers continue from 1001 onwards. The sale is appended to the file and the
        // central database is polled every 5 ms until a row with that number appears.
        AddTransDirect(Sale(number, 2000), "DAT", number);
        const std::string expected = std::to_string(number);
        while (chain.admin->Exec("SELECT count(*) FROM sale WHERE number = " + expected).Text(0, 0) != "1")
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.SetIterationTime(seconds.back());
    }
    stop = true;
    service.join();
    std::sort(seconds.begin(), seconds.end());
    // With 40 iterations the index is 40 * 95 / 100 = 38, the 39th of the 40 sorted times.
    state.counters["p95_ms"] = 1000 * seconds[seconds.size() * 95 / 100];
    state.counters["target_ms"] = 2000;
}
BENCHMARK(BM_NewSaleReachesTheCentralDatabase)->Iterations(40)->Unit(benchmark::kMillisecond)->UseManualTime();

// 50 shops x 200,000 sales over a year, made in the database; the report covers the last month.
void BM_ChainCashUpOfAMonth(benchmark::State& state)
{
    if (NoServer(state))
        return;
    TBenchChain chain("zb_month");
    TPgConnection& admin = *chain.admin;
    // Adds 49 shops, s1 to s50, to the one the constructor made; the cross join below gives 50 x
    // 200,000 = 10,000,000 sales.
    admin.Exec("INSERT INTO chain_shop (shop_id, login) SELECT 's' || g, 'zb_month_s' || g FROM generate_series(1, 50) g");
    const double today = std::floor(Now());
    // Sale n of each shop falls at today - 365 + n * 365 / 200000, so sale 200000 lands on today
    // and the last 30 days hold about 16,400 sales per shop. SQL arrays start at 1, hence 1 + n %
    // 3 for the payment type.
    admin.Exec("INSERT INTO sale (shop_id, sale_key, number, sold_at, menu_version, table_index, user_name, "
               "receipt_header, gratuity, tendered, vat_rules, rounding, always_round_down, payment_type, "
               "registered_for_vat, vat_name, receipt_total, discount_total) "
               "SELECT 's' || s, n, n, " + std::to_string(today) + " - 365 + n * (365.0 / 200000), 1, n % 40, 'Ann', '', "
               "CASE WHEN n % 5 = 0 THEN 1.5 ELSE -1 END, 40, 0, 0, false, (ARRAY['Cash','Card','Voucher'])[1 + n % 3], "
               "true, 'Vat', 12.5 + n % 17, CASE WHEN n % 11 = 0 THEN -1.25 ELSE 0 END "
               "FROM generate_series(1, 50) s, generate_series(1, 200000) n");
    // Fresh statistics, so the report's query is planned for ten million rows rather than for an
    // empty table.
    admin.Exec("ANALYZE sale");
    const TSummaryPeriod period = SummaryPeriod(today - 30, 0, today, EncodeTime(23, 59, 0, 0));
    for (auto _ : state) {
        // A new writer each iteration, so no iteration builds on the workbook of the one before.
        TWorksheetWriter writer(TWorksheetPlaces{}, QLocale(QLocale::English, QLocale::UnitedStates));
        CentralCashUp(admin, {}, writer, "DATA.TXT", period.start, period.end);
        benchmark::DoNotOptimize(writer.OpenWorkbook());
    }
    state.counters["target_ms"] = 2000;
}
BENCHMARK(BM_ChainCashUpOfAMonth)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
