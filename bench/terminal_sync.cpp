// The terminal network as the staff feel it: how long a change made on one client takes to be
// applied on another (through the server), also with a hung client beside them and megabyte
// orders relayed, and how many messages a second the server applies and relays with eight
// clients sending at once. Every terminal runs its reading pass as the program paces it: every
// 10 ms plus the main thread's hand-over delay (up to 5 ms).
#include "net/net_key.h"
#include "net/terminal_sync.h"
#include "sales/sales_state.h"
#include "sales/tables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace zentova;
using TClock = std::chrono::steady_clock;

constexpr auto kPassInterval = std::chrono::milliseconds(10);
constexpr int kHandOverDelayUs = 5000;

// One terminal: its tables and its end of the network, with the time of its next pass. A
// stopped terminal runs no passes: it reads nothing, as a hung one (SIGSTOP) does.
struct TBenchTerminal {
    TBenchTerminal()
    {
        tables.InitOrds(24);
        TSyncParts parts;
        parts.tables = &tables;
        parts.debugLog = [](const std::string&) {};
        sync = std::make_unique<TTerminalSync>(std::move(parts));
    }
    tsmen sales;
    TTables tables{sales};
    std::unique_ptr<TTerminalSync> sync;
    TClock::time_point nextPass = TClock::now();
    bool stopped = false;
};

const std::string& KeyText()
{
    static const std::string text = NetKey("1.0.0.0");
    return text;
}

// A server and `clients` client terminals on loopback, driven by one scheduler that runs each
// terminal's pass when its time has come.
class TBenchNetwork {
public:
    explicit TBenchNetwork(int clients)
    {
        if (!m_server.sync->StartServer(0, KeyText()))
            throw std::runtime_error("the server did not start");
        for (int i = 0; i < clients; ++i) {
            m_clients.push_back(std::make_unique<TBenchTerminal>());
            if (!m_clients.back()->sync->ConnectClient("127.0.0.1", m_server.sync->ServerPort(), KeyText(), 1))
                throw std::runtime_error("a client did not connect");
        }
        while (m_server.sync->ClientCount() < static_cast<std::size_t>(clients))
            Run();
    }

    TBenchTerminal& Server() { return m_server; }
    TBenchTerminal& Client(std::size_t index) { return *m_clients[index]; }
    std::size_t ClientCount() const { return m_clients.size(); }

    // Runs the passes that are due, then sleeps until the next one.
    void Run()
    {
        const auto now = TClock::now();
        auto next = now + kPassInterval;
        for (TBenchTerminal* terminal : All()) {
            if (terminal->stopped)
                continue;
            if (terminal->nextPass <= now) {
                terminal->sync->ndread();
                terminal->nextPass = TClock::now() + kPassInterval + std::chrono::microseconds(m_delay(m_random));
            }
            next = std::min(next, terminal->nextPass);
        }
        std::this_thread::sleep_until(next);
    }

    std::vector<TBenchTerminal*> All()
    {
        std::vector<TBenchTerminal*> all{&m_server};
        for (auto& client : m_clients)
            all.push_back(client.get());
        return all;
    }

private:
    TBenchTerminal m_server;
    std::vector<std::unique_ptr<TBenchTerminal>> m_clients;
    std::mt19937 m_random{42};
    std::uniform_int_distribution<int> m_delay{0, kHandOverDelayUs};
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A waiter opens a table on one client; the time until the other client's table shows it.
void BM_ChangeToApplied(benchmark::State& state)
{
    TBenchNetwork network(2);
    TBenchTerminal& from = network.Client(0);
    TBenchTerminal& to = network.Client(1);
    std::vector<double> latencies;
    std::uint32_t number = 0;
    for (auto _ : state) {
        ++number;
        ordlisttype& order = from.tables.EditOrder(number % 24);
        order.owner = 1;
        order.orderNumber = PackOrderNumber(number, 0);
        order.lines = {{1, 2, 0, {{0.5}}}};
        const auto sent = TClock::now();
        from.sync->SendOrderThrough(number % 24);
        while (to.tables.Order(number % 24).orderNumber != PackOrderNumber(number, 0))
            network.Run();
        latencies.push_back(std::chrono::duration<double, std::milli>(TClock::now() - sent).count());
    }
    state.counters["median_ms"] = Median(latencies);
    state.counters["target_ms"] = 50;
}
BENCHMARK(BM_ChangeToApplied)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

// A change made on one client and applied on another, each behind an order of over a megabyte
// (relayed as well): the median with every client reading, then with a third client stopped
// (it reads nothing, as a hung terminal under SIGSTOP; the server drops it once it is owed more
// than its bound). The target: the second median within twice the first.
void BM_ChangeToAppliedPastAStoppedClient(benchmark::State& state)
{
    ordlisttype large;
    large.lines = {{1, 2, 0, {std::vector<double>(65535, 0.5)}}, {1, 2, 0, {std::vector<double>(65535, 0.25)}}};
    const auto measure = [&large](bool withStopped) {
        TBenchNetwork network(3);
        network.Client(2).stopped = withStopped;
        TBenchTerminal& from = network.Client(0);
        TBenchTerminal& to = network.Client(1);
        std::vector<double> latencies;
        for (std::uint32_t number = 1; number <= 150; ++number) {
            from.tables.EditOrder(23) = large;
            from.tables.EditOrder(23).orderNumber = PackOrderNumber(number, 0);
            from.sync->SendOrderThrough(23);
            ordlisttype& order = from.tables.EditOrder(number % 20);
            order.owner = 1;
            order.orderNumber = PackOrderNumber(number, 0);
            order.lines = {{1, 2, 0, {{0.5}}}};
            const auto sent = TClock::now();
            from.sync->SendOrderThrough(number % 20);
            while (to.tables.Order(number % 20).orderNumber != PackOrderNumber(number, 0))
                network.Run();
            latencies.push_back(std::chrono::duration<double, std::milli>(TClock::now() - sent).count());
        }
        return std::make_pair(Median(latencies), network.Server().sync->ClientCount());
    };
    for (auto _ : state) {
        const auto [healthy, allClients] = measure(false);
        const auto [stopped, leftClients] = measure(true);
        state.counters["no_fault_median_ms"] = healthy;
        state.counters["stopped_client_median_ms"] = stopped;
        state.counters["ratio"] = healthy > 0 ? stopped / healthy : 0;
        state.counters["target_ratio"] = 2;
        // 2 when the stopped client was dropped, as it must be after 150 megabytes.
        state.counters["clients_left"] = static_cast<double>(leftClients);
        benchmark::DoNotOptimize(allClients);
    }
}
BENCHMARK(BM_ChangeToAppliedPastAStoppedClient)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Eight clients each give out `perClient` numbers at once; the server applies and relays every
// change, and every terminal ends with the counter raised by all of them.
void BM_MessagesThroughServer(benchmark::State& state)
{
    const int perClient = static_cast<int>(state.range(0));
    TBenchNetwork network(8);
    // The second argument 1 makes every terminal apply one message per pass: the peer compared with.
    if (state.range(1) == 1)
        for (TBenchTerminal* terminal : network.All())
            terminal->sync->SetMessagesPerPass(1);
    std::int64_t messages = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::uint32_t start = network.Server().tables.TransactionCounter();
        const std::uint32_t expected = start + static_cast<std::uint32_t>(perClient * network.ClientCount());
        const auto begun = TClock::now();
        for (std::size_t c = 0; c < network.ClientCount(); ++c)
            for (int n = 0; n < perClient; ++n)
                network.Client(c).sync->SendTmaxThrough(1);
        while (network.Server().tables.TransactionCounter() != expected)
            network.Run();
        seconds += std::chrono::duration<double>(TClock::now() - begun).count();
        messages += perClient * static_cast<std::int64_t>(network.ClientCount());
        // Every client applies what the others sent before the next round.
        for (std::size_t c = 0; c < network.ClientCount(); ++c) {
            TBenchTerminal& client = network.Client(c);
            const std::uint32_t own = static_cast<std::uint32_t>(perClient);
            while (client.tables.TransactionCounter() + own != expected)
                network.Run();
            client.tables.SetTransactionCounter(expected);
        }
    }
    state.counters["messages_per_second"] = static_cast<double>(messages) / seconds;
}
BENCHMARK(BM_MessagesThroughServer)
    ->Args({500, TTerminalSync::kMaxMessagesPerPass})
    ->Args({25, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
