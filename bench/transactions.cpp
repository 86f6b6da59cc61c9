// The sales file at the size of years of trading: reading 1,000,000 three-line sales, appending
// one more, and the header read of the start-up, each on a small file of 1,000 records as well,
// so that what depends on the size shows; and the appends after a sale killed before its header
// counted it, settled by the start or not. An append makes two syncs to the disk; the bare cost
// of those two syncs on the same folder is measured beside it.
#include "sales/transaction_file.h"
#include "sales/transaction_record.h"
#include "store/data_store.h"
#include "store/record_io.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

using namespace zentova;

constexpr std::uint32_t kLarge = 1'000'000;
constexpr std::uint32_t kSmall = 1'000;

transrec Sale(std::uint32_t number)
{
    transrec record;
    record.number = number;
    record.dateTime = Now() - 300 + number * (299.0 / kLarge);
    record.menuVersion = 4;
    record.table = static_cast<std::uint8_t>(number % 40);
    record.receiptHeader = "Harbour Cafe\r\nQuay Street 4\r\n";
    record.user = "Ann";
    // Two items, each with the stock of one material taken from one batch, and one without.
    record.order.lines = {{1, 3, 0, {{0.25}}}, {2, 0, 0, {{1.0}}}, {2, 7, 0, {}}};
    record.gratuity = 1.5;
    record.tendered = 40;
    record.SetVatRules(0xC0000000u | 140000);
    record.paymentType = "Cash";
    return record;
}

// A program folder of its own under the temporary folder, with a sales file of each size.
class TBenchFolder {
public:
    TBenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        m_store = std::make_unique<TDataStore>(m_root + "/program/", m_root + "/tmp/");
        TDataStore::SetCurrent(m_store.get());
        Touch(DynCompat("ERA"));
        Touch(DynCompat("ERB"));
        Generate("DAT", kLarge);
        Generate("SPT", kSmall);
    }
    ~TBenchFolder()
    {
        m_store.reset();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    std::string Path(const std::string& code) const { return DynCompat(code); }

private:
    // One record's bytes repeated with rising numbers, then made an ordinary file by one append.
    static void Generate(const std::string& code, std::uint32_t count)
    {
        const std::string path = DynCompat(code);
        TFileChannel file;
        file.OpenRewrite(path);
        blockwriteinteger(file, static_cast<std::int32_t>(count - 1));
        blockwriteinteger(file, static_cast<std::int32_t>(count - 1));
        for (std::uint32_t number = 1; number < count; ++number)
            WriteTransRecord(file, Sale(number));
        file.Close();
        AddTransDirect(Sale(count), code, count);
    }

    std::string m_root;
    std::unique_ptr<TDataStore> m_store;
};

TBenchFolder& Folder()
{
    static TBenchFolder folder;
    return folder;
}

const char* CodeFor(std::int64_t records)
{
    return records == kLarge ? "DAT" : "SPT";
}

void BM_ReadTransArray(benchmark::State& state)
{
    Folder();
    const char* code = CodeFor(state.range(0));
    for (auto _ : state) {
        const auto list = ReadTransArray(code);
        if (list.size() < static_cast<std::size_t>(state.range(0)))
            state.SkipWithError("records missing");
        benchmark::DoNotOptimize(list.Counter());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadTransArray)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AddTransDirect(benchmark::State& state)
{
    Folder();
    const char* code = CodeFor(state.range(0));
    std::uint32_t number = 2 * kLarge;
    const transrec record = Sale(number);
    for (auto _ : state)
        AddTransDirect(record, code, ++number);
}
BENCHMARK(BM_AddTransDirect)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The first append after a crash that lost the hint beside the file reads the records once.
void BM_AddTransDirectWithoutHint(benchmark::State& state)
{
    const std::string path = Folder().Path("DAT");
    const transrec record = Sale(3 * kLarge);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path + ".tail");
        state.ResumeTiming();
        AddTransDirect(record, "DAT", 3 * kLarge);
    }
}
BENCHMARK(BM_AddTransDirectWithoutHint)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a sale killed between its record and its header leaves: a whole record the header does
// not count, the hint still naming the counted ones.
void LeaveUncountedSale(const std::string& path, std::uint32_t number)
{
    TFileChannel file;
    file.OpenAppend(path);
    file.Seek(file.FileSize());
    WriteTransRecord(file, Sale(number));
    file.Flush();
    file.Close();
}

// The first sale after a sale killed before its header counted it, on a terminal that has not
// started again since (a client): the append counts that record without reading the file whole.
void BM_AddTransDirectAfterUncountedSale(benchmark::State& state)
{
    const std::string path = Folder().Path("DAT");
    std::uint32_t number = 4 * kLarge;
    for (auto _ : state) {
        state.PauseTiming();
        LeaveUncountedSale(path, ++number);
        state.ResumeTiming();
        AddTransDirect(Sale(number + 1), "DAT", number + 1);
        ++number;
    }
}
BENCHMARK(BM_AddTransDirectAfterUncountedSale)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The start's settling of such a sale on the 1,000,000-sale file.
void BM_SettleTransFile(benchmark::State& state)
{
    const std::string path = Folder().Path("DAT");
    std::uint32_t number = 5 * kLarge;
    for (auto _ : state) {
        state.PauseTiming();
        LeaveUncountedSale(path, ++number);
        state.ResumeTiming();
        SettleTransFile("DAT");
    }
}
BENCHMARK(BM_SettleTransFile)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A sale after a settled cut-short sale, beside an ordinary append timed in the same iterations:
// "ratio" is the first over the second, to stay within 2.
void BM_AddTransDirectAfterSettledSale(benchmark::State& state)
{
    using TClock = std::chrono::steady_clock;
    const std::string path = Folder().Path("DAT");
    std::uint32_t number = 6 * kLarge;
    double afterSettled = 0;
    double ordinary = 0;
    const auto timed = [](double& sum, const std::function<void()>& work) {
        const auto started = TClock::now();
        work();
        sum += std::chrono::duration<double, std::micro>(TClock::now() - started).count();
    };
    for (auto _ : state) {
        state.PauseTiming();
        LeaveUncountedSale(path, ++number);
        SettleTransFile("DAT");
        state.ResumeTiming();
        timed(afterSettled, [&] { AddTransDirect(Sale(number + 1), "DAT", number + 1); });
        state.PauseTiming();
        number += 2;
        timed(ordinary, [&] { AddTransDirect(Sale(number), "DAT", number); });
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["after_settled_us"] = afterSettled / iterations;
    state.counters["ordinary_us"] = ordinary / iterations;
    state.counters["ratio"] = afterSettled / ordinary;
}
BENCHMARK(BM_AddTransDirectAfterSettledSale)->Iterations(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadTransHeader(benchmark::State& state)
{
    Folder();
    const char* code = CodeFor(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTransArray(code, {.scope = TReadScope::HeaderOnly}).Counter());
}
BENCHMARK(BM_ReadTransHeader)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The peer of an append: a record-sized write and a header write, each synced, and nothing else.
void BM_TwoSyncedWrites(benchmark::State& state)
{
    const std::string path = Folder().Path("sync.probe");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char record[150] = {};
    off_t end = 8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(::pwrite(fd, record, sizeof record, end));
        ::fsync(fd);
        benchmark::DoNotOptimize(::pwrite(fd, record, 8, 0));
        ::fsync(fd);
        end += sizeof record;
    }
    ::close(fd);
}
BENCHMARK(BM_TwoSyncedWrites)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
