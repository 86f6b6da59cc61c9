// Ordering from handhelds: ten waiters' browsers order at once through a server terminal (the
// real main window in this process, on its "Network Server" screen) whose handheld server runs
// the real terminal program as a browser-ordering instance for each of them. Every handheld
// first gets its instance and goes through one round; then each page of the rounds is timed
// from its request to the last byte of its answer. Prints p50 and p95 against their targets of
// 15 ms and 50 ms, and the largest resident size of an instance (VmRSS; PSS beside it) against
// 80 MB. Ending the server screen ends the instances; none may be left. The same again while
// strangers flood both of the server's ports with idle and slow connections (5,000 idle, 900
// slow), as a phone's figures must hold with them on the shop's network.
#include "bench_run.h"
#include "handheld_phones.h"
#include "bench_terminal.h"
#include "stranger_flood.h"
#include "offscreen_screen.h"
#include "sample_shops.h"

#include "common/screen_code.h"
#include "common/ui/click_area.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "shell/module_profile.h"
#include "shell/programs.h"
#include "shell/run_mode.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

namespace {

using namespace zentova;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::kHandhelds;
constexpr int kTimedRounds = 12;
constexpr double kTargetP50Ms = 15;
constexpr double kTargetP95Ms = 50;
constexpr double kTargetInstanceMb = 80;
// The flood on each of the two ports: connections that never send a byte, and slow ones.
constexpr int kIdlePerPort = 2500;
constexpr int kSlowPerPort = 450;

// A "Key:   value kB" figure of a /proc file, in megabytes; 0 when absent.
double ProcMegabytes(const std::string& file, const std::string& key)
{
    std::ifstream status(file);
    std::string word;
    while (status >> word) {
        if (word == key) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

void HandheldPages(benchmark::State& state, bool flooded)
{
    const fs::path root = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-handheld");
    if (!bench::RunSampleShop(root / "program", "", root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        fs::remove_all(root);
        return;
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QString::fromStdString((root / "run").string())));
    QDir().mkpath(QString::fromStdString((root / "run").string()));
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    const fs::path program = bench::MakeInstanceFolder(root);
    SetProgramInvocation(program.string(), {});

    std::vector<double> times;
    double largestRss = 0, largestPss = 0;
    std::size_t instances = 0, leftBehind = 0;
    std::string failure;
    {
        bench::TBenchTerminal terminal(root, [](TTerminalHooks& hooks) {
            bench::AddWaiters();
            bench::TBenchTerminal::ServerHooks(hooks);
        });
        const int port = terminal.ServeHandhelds();
        if (port == 0)
            failure = "the server terminal did not start its handheld server\n";
        // The instances join the terminal network where this terminal listens.
        const int terminalPort = terminal.Main().Network().Sync().ServerPort();
        qputenv("ZENTOVA_TERMINAL_PORT", QByteArray::number(terminalPort));
        std::unique_ptr<bench::TStrangerFlood> flood;
        if (flooded && port != 0) {
            flood = std::make_unique<bench::TStrangerFlood>(std::vector<int>{terminalPort, port}, kIdlePerPort,
                                                            kSlowPerPort);
            // The flood fills what the servers let it hold.
            bench::RunEventsUntil([] { return false; }, 3000);
        }

        for (auto _ : state) {
            if (port == 0)
                break;
            const auto begin = Clock::now();
            const auto handhelds = bench::OrderAtOnce(port, kTimedRounds, failure);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
            for (const auto& handheld : handhelds)
                times.insert(times.end(), handheld->Times().begin(), handheld->Times().end());
        }
        if (flood) {
            state.counters["flood_reopened"] = flood->Reopened();
            flood.reset();
        }
        for (const pid_t process : bench::ProcessesOf(program)) {
            const std::string proc = "/proc/" + std::to_string(process);
            largestRss = std::max(largestRss, ProcMegabytes(proc + "/status", "VmRSS:"));
            largestPss = std::max(largestPss, ProcMegabytes(proc + "/smaps_rollup", "Pss:"));
            ++instances;
        }
        terminal.EndServing();
        bench::RunEventsUntil([&] { return bench::ProcessesOf(program).empty(); }, 30000);
        // None may outlive the server screen; any that did is ended here and counted.
        for (const pid_t process : bench::ProcessesOf(program)) {
            ::kill(process, SIGKILL);
            ++leftBehind;
        }
    }
    fs::remove_all(root);
    if (!failure.empty())
        std::fprintf(stderr, "%s", failure.c_str());
    if (!failure.empty() || leftBehind != 0) {
        const std::string reason =
            leftBehind ? std::to_string(leftBehind) + " instances outlived the server screen" : failure.substr(0, failure.find('\n'));
        state.SkipWithError(reason.c_str());
        return;
    }
    const double p50 = bench::Percentile(times, 0.5), p95 = bench::Percentile(times, 0.95);
    state.counters["pages"] = static_cast<double>(times.size());
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["instances"] = static_cast<double>(instances);
    state.counters["rss_max_mb"] = largestRss;
    state.counters["pss_max_mb"] = largestPss;
    const bool pagesWithin = p50 < kTargetP50Ms && p95 < kTargetP95Ms && !times.empty();
    const bool memoryWithin = largestRss < kTargetInstanceMb && instances == kHandhelds;
    state.SetLabel(std::string(pagesWithin ? "pages within targets" : "pages OVER target") + ", " +
                   (memoryWithin ? "memory within target" : "memory OVER target"));
    std::printf("handheld pages%s: %zu pages from %d handhelds, p50 %.1f ms, p95 %.1f ms (targets: p50 < %.0f ms, "
                "p95 < %.0f ms); %zu instances, largest VmRSS %.1f MB, PSS %.1f MB (target: < %.0f MB)\n",
                flooded ? " (flooded)" : "", times.size(), kHandhelds, p50, p95, kTargetP50Ms, kTargetP95Ms, instances,
                largestRss, largestPss, kTargetInstanceMb);
}
void BM_HandheldPages(benchmark::State& state) { HandheldPages(state, false); }
BENCHMARK(BM_HandheldPages)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HandheldPagesUnderFlood(benchmark::State& state) { HandheldPages(state, true); }
BENCHMARK(BM_HandheldPagesUnderFlood)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the program does first thing; here the flood of strangers shares the descriptors too.
    zentova::RaiseDescriptorLimit();
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
