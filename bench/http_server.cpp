// The web server under load: requests per second and latency percentiles with 8 and 64
// concurrent connections (driven by wrk against a provider that returns a fixed page), and the
// memory that 1,000 idle connections cost. Each figure is printed with its target.
#include "net/http_server.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace zentova {
namespace {

// BM_RequestsPerSecond checks that this path is executable before it runs anything, and skips the
// benchmark otherwise.
constexpr const char* kLoadGenerator = "/usr/bin/wrk";

// The port is zeroed before the server is built, and callers then read it as the port to connect
// to. The provider runs on each connection's thread, ignores the request text, fills the same page
// and returns true.
std::unique_ptr<THTTPServer> StartTrivialServer(int& port)
{
    port = 0;
    return std::make_unique<THTTPServer>(port, TProviderCall::OnConnectionThread,
                                         [](const std::string&, std::string& page) {
                                             page = "<html><body>ok</body></html>";
                                             return true;
                                         });
}

// Reads the command's standard output in 4096-byte chunks until fread returns 0. Short reads are
// still appended. If popen fails, the result is an empty string, and the exit status from pclose
// is dropped.
std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer;
    for (std::size_t count; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), count);
    pclose(pipe);
    return output;
}

// wrk prints times as "812.00us", "1.20ms" or "1.01s".
double ToMilliseconds(const std::string& text)
{
    // atof reads the leading number and ignores the unit. "us" and "ms" are tested before a bare
    // 's' because both contain an 's'. So "812.00us" gives 812 / 1000 = 0.812, "1.20ms" gives 1.2
    // and "1.01s" gives 1010. Text with no unit is returned unchanged.
    double value = std::atof(text.c_str());
    if (text.find("us") != std::string::npos)
        return value / 1000.0;
    if (text.find("ms") != std::string::npos)
        return value;
    if (text.find('s') != std::string::npos)
        return value * 1000.0;
    return value;
}

struct TLoadResult {
    double requestsPerSecond = 0;
    // Percentiles that wrk did not print are absent here, and the later operator[] lookups turn
    // them into 0.
    std::map<std::string, double> percentileMs; // "50%" ... "99%"
    std::string errors;
};

TLoadResult ParseLoadReport(const std::string& report)
{
    TLoadResult result;
    std::istringstream lines(report);
    std::string line;
    bool inDistribution = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "Latency" && second == "Distribution") {
            inDistribution = true;
        } else if (inDistribution && !first.empty() && first.back() == '%') {
            result.percentileMs[first] = ToMilliseconds(second);
        } else {
            // The thread-stats line "Latency 812.00us ..." also lands here, because its second
            // word is not "Distribution".
            inDistribution = false;
            if (first == "Requests/sec:")
                result.requestsPerSecond = std::atof(second.c_str());
            else if (first == "Non-2xx" || first == "Socket")
                result.errors += line + "\n";
        }
    }
    return result;
}

// range(0) is the connection count, 8 or 64. The server starts once and stays up for every
// iteration. Only the last iteration's report is kept.
void BM_RequestsPerSecond(benchmark::State& state)
{
    const int connections = static_cast<int>(state.range(0));
    if (access(kLoadGenerator, X_OK) != 0) {
        state.SkipWithError("wrk is not installed");
        return;
    }
    int port = 0;
    auto server = StartTrivialServer(port);
    TLoadResult result;
    for (auto _ : state) {
        const std::string command = std::string(kLoadGenerator) + " -t2 -c" + std::to_string(connections) +
                                    " -d5s --latency http://127.0.0.1:" + std::to_string(port) + "/ 2>&1";
        result = ParseLoadReport(RunCommand(command));
    }
    server.reset();
    state.counters["requests_per_s"] = result.requestsPerSecond;
    // If wrk printed no such percentile, operator[] inserts and reports 0.
    state.counters["p50_ms"] = result.percentileMs["50%"];
    state.counters["p90_ms"] = result.percentileMs["90%"];
    state.counters["p99_ms"] = result.percentileMs["99%"];
    std::printf("http_server %d connections: %.0f requests/s, latency p50 %.3f ms, p90 %.3f ms, p99 %.3f ms "
                "(targets at 8 connections: >= 5000 requests/s, p99 < 10 ms)\n%s"
                "  (wrk counts every answer that ends with the close of its connection as a read error)\n",
                connections, result.requestsPerSecond, result.percentileMs["50%"], result.percentileMs["90%"],
                result.percentileMs["99%"], result.errors.c_str());
}
// Real time is used because the load runs in the wrk process, not in this thread.
BENCHMARK(BM_RequestsPerSecond)->Arg(8)->Arg(64)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Scans /proc/self/status key by key. After "VmRSS:" it returns the number that follows, in
// kilobytes. It returns 0 if the file cannot be read or the key is absent.
long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long value = 0;
            status >> value;
            return value;
        }
        // Skips the rest of a non-matching line, so that its values are not read as keys.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// Answers one request, to know that everything opened before it has been accepted and read.
bool ServerAnswers(int port)
{
    TSocketAddress address;
    SocketResolve("127.0.0.1:" + std::to_string(port), address);
    TSocket socket = SocketOpen(0);
    bool answered = false;
    if (SocketConnect(socket, address)) {
        const std::string request = "GET / HTTP/1.1\r\n\r\n";
        SocketWrite(socket, request.data(), static_cast<int>(request.size()));
        char buffer[256];
        // Any byte read within the wait counts as an answer; the status line is not checked. The
        // socket is closed whether or not the connect succeeded.
        answered = SocketWaitReadable(socket, 5000) && SocketRead(socket, buffer, sizeof buffer) > 0;
    }
    SocketClose(socket);
    return answered;
}

void BM_IdleConnectionsMemory(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    int port = 0;
    auto server = StartTrivialServer(port);
    // One request is served before the baseline is taken.
    ServerAnswers(port);
    double growthMb = 0;
    bool answered = false;
    for (auto _ : state) {
        // This is the resident size of this whole process, so it covers both the server and the
        // client-side sockets.
        const long before = ResidentKilobytes();
        std::vector<TSocket> idle;
        TSocketAddress address;
        SocketResolve("127.0.0.1:" + std::to_string(port), address);
        for (int index = 0; index < count; ++index) {
            idle.push_back(SocketOpen(0));
            SocketConnect(idle.back(), address);
            // Half a request line each, so every connection holds a started line.
            SocketWrite(idle.back(), "GET /id", 7);
        }
        // After a 300 ms pause, a fresh request is sent while all the idle connections are still
        // open.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        answered = ServerAnswers(port);
        // The growth is converted from kilobytes to megabytes, so 20480 kB becomes 20.00 MB. It
        // can be negative.
        growthMb = static_cast<double>(ResidentKilobytes() - before) / 1024.0;
        for (TSocket socket : idle)
            SocketClose(socket);
    }
    server.reset();
    state.counters["rss_growth_mb"] = growthMb;
    std::printf("http_server %d idle connections: resident memory grew %.2f MB (target: < 50 MB); "
                "another request %s\n",
                count, growthMb, answered ? "was answered meanwhile" : "was NOT answered");
}
BENCHMARK(BM_IdleConnectionsMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zentova

BENCHMARK_MAIN();
