// From a confirm to the kitchen display: ten waiters' phones order lagers (whose role is shown
// on the display) through the server terminal's handheld server, while four displays wait for
// changes on that role's page of the same web server, as the page's script does. Each confirm
// is timed from the phone's "Confirm Changes" request to the moment each display has its card:
// the browser-ordering instance confirms, its cards reach the server terminal as a message, the
// display keeps them and the waiting displays are answered. Prints p50 and p95 against the
// target p95 < 300 ms. The first round of each phone, which waits for its instance to start,
// is left out.
#include "bench_run.h"
#include "bench_terminal.h"
#include "handheld_phones.h"
#include "offscreen_screen.h"
#include "sample_shops.h"

#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "kitchen/kitchen_display_modes.h"
#include "shell/programs.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using namespace zentova;
using bench::Clock;
using bench::kHandhelds;
namespace fs = std::filesystem;

constexpr int kDisplays = 4;
constexpr int kTimedRounds = 8;
constexpr double kTargetP95Ms = 300;
constexpr const char* kRole = "Bar A";
constexpr const char* kRoleQuery = "role=Bar%20A";
// Longer than the server keeps a display waiting.
constexpr int kWaitTimeoutMs = 30000;

// One kitchen display: asks for the cards again as soon as they change and notes when it first
// had each card (by its id) and the card's table.
class TDisplay {
public:
    struct TSeen {
        int table = 0;
        Clock::time_point at;
    };

    explicit TDisplay(int port) : m_port(port) {}

    void Run(const std::atomic<bool>& stop)
    {
        std::string version = "0";
        while (!stop) {
            const bench::TBrowserPage page =
                bench::FetchPage(m_port, std::string("/kitchen/cards?") + kRoleQuery + "&since=" + version, kWaitTimeoutMs);
            const auto now = Clock::now();
            if (page.status != 200 || page.html.find("<div id=\"cards\"") == std::string::npos) {
                ++m_failures;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            version = Between(page.html, "data-version=\"", "\"", 0);
            for (std::size_t at = page.html.find("data-id=\""); at != std::string::npos;
                 at = page.html.find("data-id=\"", at + 1)) {
                const std::uint64_t id = std::stoull(Between(page.html, "data-id=\"", "\"", at));
                const int table = std::atoi(Between(page.html, "<span class=\"head\">Table ", " ", at).c_str());
                m_seen.try_emplace(id, TSeen{table, now});
            }
        }
    }

    const std::map<std::uint64_t, TSeen>& Seen() const { return m_seen; }
    int Failures() const { return m_failures; }

private:
    static std::string Between(const std::string& text, const std::string& before, const std::string& after,
                               std::size_t from)
    {
        const std::size_t start = text.find(before, from);
        if (start == std::string::npos)
            return "0";
        const std::size_t end = text.find(after, start + before.size());
        return text.substr(start + before.size(), end - start - before.size());
    }

    int m_port;
    std::map<std::uint64_t, TSeen> m_seen;
    int m_failures = 0;
};

void BM_ConfirmToKitchenDisplay(benchmark::State& state)
{
    const fs::path root = bench::MakeFolder(fs::temp_directory_path(), "zentova-bench-kitchen");
    if (!bench::RunSampleShop(root / "program", "", root / "sampleshop.log")) {
        state.SkipWithError("the sample shop tool failed");
        fs::remove_all(root);
        return;
    }
    const fs::path program = bench::MakeInstanceFolder(root);
    SetProgramInvocation(program.string(), {});

    std::vector<double> times;
    std::size_t confirms = 0, missing = 0;
    int displayFailures = 0;
    std::string failure;
    {
        bench::TBenchTerminal terminal(root, [](TTerminalHooks& hooks) {
            bench::AddWaiters();
            TKitchenDisplayModes(DynCompat(kKitchenDisplayModesFile)).SetOutput(kRole, TKitchenOutput::Displayed);
            bench::TBenchTerminal::ServerHooks(hooks);
        });
        Tmfrm& main = terminal.Main();
        const int port = terminal.ServeHandhelds();
        if (port == 0)
            failure = "the server terminal did not start its handheld server\n";
        // The instances join the terminal network where this terminal listens.
        qputenv("ZENTOVA_TERMINAL_PORT", QByteArray::number(main.Network().Sync().ServerPort()));

        for (auto _ : state) {
            if (port == 0)
                break;
            std::vector<std::unique_ptr<TDisplay>> displays;
            std::atomic<bool> stop = false;
            std::vector<std::thread> displayThreads;
            for (int number = 0; number < kDisplays; ++number) {
                displays.push_back(std::make_unique<TDisplay>(port));
                displayThreads.emplace_back([&stop, display = displays.back().get()] { display->Run(stop); });
            }
            const auto begin = Clock::now();
            const auto handhelds = bench::OrderAtOnce(port, kTimedRounds, failure);
            // The last cards reach the displays; then a change of the thresholds answers them.
            bench::RunEventsUntil([] { return false; }, 2000);
            stop = true;
            bench::FetchPage(port, std::string("/kitchen/thresholds?") + kRoleQuery + "&amber=6&red=12", kWaitTimeoutMs);
            bench::RunEventsUntil([] { return false; }, 200);
            for (std::thread& thread : displayThreads)
                thread.join();
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());

            // The k-th card of a table on a display is the k-th confirm at that table.
            for (const auto& display : displays) {
                displayFailures += display->Failures();
                std::map<int, std::vector<Clock::time_point>> seen;
                for (const auto& [id, card] : display->Seen())
                    seen[card.table].push_back(card.at);
                for (const auto& handheld : handhelds) {
                    const auto& sent = handheld->Confirms();
                    const auto& arrived = seen[handheld->Table()];
                    for (std::size_t round = 1; round < sent.size(); ++round) {
                        if (round >= arrived.size()) {
                            ++missing;
                            continue;
                        }
                        times.push_back(std::chrono::duration<double, std::milli>(arrived[round] - sent[round]).count());
                    }
                }
            }
            for (const auto& handheld : handhelds)
                confirms += handheld->Confirms().size() > 1 ? handheld->Confirms().size() - 1 : 0;
        }
        main.ChangeScreen(TScreenCode::Main);
        bench::RunEventsUntil([&] { return bench::ProcessesOf(program).empty(); }, 30000);
        for (const pid_t process : bench::ProcessesOf(program))
            ::kill(process, SIGKILL);
    }
    fs::remove_all(root);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s", failure.c_str());
        state.SkipWithError(failure.substr(0, failure.find('\n')).c_str());
        return;
    }
    const double p50 = bench::Percentile(times, 0.5), p95 = bench::Percentile(times, 0.95);
    state.counters["confirms"] = static_cast<double>(confirms);
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    // Below 0 would be a card matched to the wrong confirm.
    state.counters["min_ms"] = times.empty() ? 0 : *std::min_element(times.begin(), times.end());
    state.counters["max_ms"] = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    state.counters["missing"] = static_cast<double>(missing);
    const bool within = p95 < kTargetP95Ms && !times.empty() && missing == 0;
    state.SetLabel(within ? "within target" : "OVER target");
    std::printf("confirm to kitchen display: %zu confirms from %d handhelds seen by %d displays (%zu cards "
                "missing, %d failed requests), p50 %.1f ms, p95 %.1f ms (target: p95 < %.0f ms): %s\n",
                confirms, kHandhelds, kDisplays, missing, displayFailures, p50, p95, kTargetP95Ms,
                within ? "holds" : "MISSED");
}
BENCHMARK(BM_ConfirmToKitchenDisplay)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const zentova::bench::TOffscreenScreen screen;
    QApplication application(argc, argv);
    return zentova::bench::RunBenchmarks(argc, argv);
}
