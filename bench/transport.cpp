// Throughput of the terminal transport: packets through one message server fed by eight
// clients, and framing (checksum plus scrambling) alone. Bodies are scrambled with a network key.
#include "common/alignment_key.h"
#include "net/net_key.h"
#include "net/net_packet.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace zentova;

constexpr int kClients = 8;

std::string BodyOf(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<char>(i * 131 + (i >> 9));
    return body;
}

const std::string& KeyText()
{
    static const std::string text = NetKey("1.0.0.0");
    return text;
}

// One server with eight connected clients, made once for all runs of the benchmarks.
struct TNetwork {
    TNetwork() : server(0, KeyText(), nullptr)
    {
        for (int i = 0; i < kClients; ++i) {
            bool connected = false;
            clients.push_back(std::make_unique<TNetSetClient>(server.Port(), "127.0.0.1", &connected, nullptr,
                                                              KeyText(), 1));
            if (!connected)
                throw std::runtime_error("client did not connect");
        }
        while (server.GetThreadSafeClientList().size() < kClients)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The first pass reads the version packets.
        TSocket sender = kInvalidSocket;
        server.PopPacket(sender);
    }

    TNetSetServer server;
    std::vector<std::unique_ptr<TNetSetClient>> clients;
};

TNetwork& Network()
{
    static TNetwork network;
    return network;
}

// Each iteration: every client sends `perClient` bodies from its own thread while the server
// pops them all on this thread.
void BM_ServerPackets(benchmark::State& state)
{
    const std::string body = BodyOf(static_cast<std::size_t>(state.range(0)));
    const int perClient = static_cast<int>(state.range(1));
    TNetwork& network = Network();
    std::atomic<int> failedSends{0};
    std::int64_t packets = 0;
    for (auto _ : state) {
        std::vector<std::thread> senders;
        for (auto& client : network.clients)
            senders.emplace_back([&, c = client.get()] {
                for (int n = 0; n < perClient; ++n)
                    if (!c->PushPacket(body))
                        ++failedSends;
            });
        int received = 0;
        TSocket sender = kInvalidSocket;
        while (received < kClients * perClient) {
            const std::string popped = network.server.PopPacket(sender);
            if (!popped.empty()) {
                if (popped.size() != body.size())
                    state.SkipWithError("a body changed on the way");
                ++received;
            }
        }
        for (auto& thread : senders)
            thread.join();
        packets += received;
    }
    if (failedSends > 0)
        state.SkipWithError("a send failed");
    state.counters["packets_per_second"] = benchmark::Counter(static_cast<double>(packets), benchmark::Counter::kIsRate);
    state.counters["MB_per_second"] =
        benchmark::Counter(static_cast<double>(packets) * static_cast<double>(body.size()) / 1e6,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ServerPackets)->Args({200, 1000})->Args({64 * 1024, 16})->UseRealTime()->Unit(benchmark::kMillisecond);

// Checksum plus scrambling of one body as the sender frames it, and the receiver's check.
void BM_FramePacket(benchmark::State& state)
{
    const std::string body = BodyOf(static_cast<std::size_t>(state.range(0)));
    TAlignmentKey key;
    key.SetKeyString(KeyText());
    for (auto _ : state)
        benchmark::DoNotOptimize(FramePacket(body, &key));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FramePacket)->Arg(200)->Arg(64 * 1024);

void BM_ValidatePacket(benchmark::State& state)
{
    const std::string body = BodyOf(static_cast<std::size_t>(state.range(0)));
    TAlignmentKey key;
    key.SetKeyString(KeyText());
    const std::string payload = FramePacket(body, &key).substr(kPacketLengthBytes);
    for (auto _ : state) {
        std::string copy = payload;
        if (!ValidatePayload(copy, &key))
            state.SkipWithError("the payload did not validate");
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ValidatePacket)->Arg(200)->Arg(64 * 1024);

} // namespace

BENCHMARK_MAIN();
