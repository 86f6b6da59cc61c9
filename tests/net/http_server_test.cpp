#include "common/error_reporter.h"
#include "common/implicit_sync.h"
#include "common/sync_terminate.h"
#include "common/thread.h"
#include "net/http_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <map>
#include <thread>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zentova {
namespace {

// Connects from `from`, one of this computer's addresses (another computer, as the server sees it).
TSocket ConnectTo(int port, const std::string& from = "127.0.0.1")
{
    TSocketAddress address;
    EXPECT_TRUE(SocketResolve("127.0.0.1:" + std::to_string(port), address));
    TSocket socket = SocketOpenFrom(from);
    EXPECT_TRUE(SocketConnect(socket, address)) << SocketLastErrorText();
    return socket;
}

void SendAll(TSocket socket, const std::string& data)
{
    std::size_t sent = 0;
    while (sent < data.size()) {
        int count = SocketWrite(socket, data.data() + sent, static_cast<int>(data.size() - sent));
        if (count < 0)
            return; // the server may close on us; the answer (or none) tells
        sent += static_cast<std::size_t>(count);
        if (count == 0)
            SocketWaitWritable(socket, 1000);
    }
}

// Everything the server sends until it closes (or 20 s pass).
std::string ReadToEnd(TSocket socket)
{
    std::string received;
    char buffer[65536];
    while (SocketWaitReadable(socket, 20000)) {
        int count = SocketRead(socket, buffer, sizeof buffer);
        if (count < 0)
            break;
        received.append(buffer, static_cast<std::size_t>(count));
    }
    return received;
}

std::string Exchange(int port, const std::string& request)
{
    TSocket socket = ConnectTo(port);
    SendAll(socket, request);
    std::string answer = ReadToEnd(socket);
    SocketClose(socket);
    return answer;
}

// A server with a provider that knows one page and notes every target it was asked for.
class HTTPServerTest : public ::testing::Test {
protected:
    void Start(TProviderCall call = TProviderCall::OnConnectionThread)
    {
        port = 0;
        server = std::make_unique<THTTPServer>(port, call, [this](const std::string& target, std::string& page) {
            std::lock_guard lock(mutex);
            targets.push_back(target);
            providerOnMainThread = IsMainThread();
            if (target == "/throw")
                throw EConvertError("Bad value");
            if (target == "/big") {
                page.assign(16 * 1024 * 1024, 'x');
                return true;
            }
            if (target != "/index.html?x=1")
                return false;
            page = "<p>hello</p>";
            return true;
        });
    }
    void TearDown() override { server.reset(); }

    std::vector<std::string> Targets()
    {
        std::lock_guard lock(mutex);
        return targets;
    }

    std::string Head(const std::string& status, bool withType = true) const
    {
        return status + "\r\nServer: " + server->ServerName() + "\r\nConnection: close\r\n" +
               (withType ? "Content-Type: text/html\r\n" : "") + "\r\n";
    }

    int port = 0;
    std::unique_ptr<THTTPServer> server;
    std::mutex mutex;
    std::vector<std::string> targets;
    bool providerOnMainThread = false;
};

TEST_F(HTTPServerTest, AnswersRequestsExactly)
{
    Start();
    struct Case {
        const char* name;
        std::string request;
        std::string answer;
        const char* target; // what the provider must have been asked, or none
    };
    const std::string page = "<p>hello</p>\r\n";
    const Case cases[] = {
        {"POST is not served", "POST /index.html HTTP/1.1\r\nHost: a\r\nContent-Length: 2\r\n\r\nab",
         Head("HTTP/1.1 501 Not Implemented", false), nullptr},
        {"method is case-sensitive", "get /index.html?x=1 HTTP/1.1\r\n\r\n", Head("HTTP/1.1 501 Not Implemented", false),
         nullptr},
        {"binary junk", std::string("\x01\xff\x00\x7fGE T\r\n\r\n", 12), Head("HTTP/1.1 501 Not Implemented", false),
         nullptr},
        {"target with query", "GET /index.html?x=1 HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\n",
         Head("HTTP/1.1 200 OK") + page, "/index.html?x=1"},
        {"bare line feeds", "GET /index.html?x=1 HTTP/1.0\nHost: a\n\n", Head("HTTP/1.1 200 OK") + page,
         "/index.html?x=1"},
        {"missing page", "GET /missing HTTP/1.1\r\n\r\n",
         Head("HTTP/1.1 404 Error") + "<html><body>Failed to get: /missing</body></html>\r\n", "/missing"},
        {"target escaped in the 404 page", "GET /<script>alert('x&y')</script> HTTP/1.1\r\n\r\n",
         Head("HTTP/1.1 404 Error") +
             "<html><body>Failed to get: /&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt;</body></html>\r\n",
         "/<script>alert('x&y')</script>"},
    };
    for (const Case& test : cases) {
        targets.clear();
        EXPECT_EQ(Exchange(port, test.request), test.answer) << test.name;
        if (test.target)
            EXPECT_EQ(Targets(), std::vector<std::string>{test.target}) << test.name;
        else
            EXPECT_TRUE(Targets().empty()) << test.name;
    }
}

TEST_F(HTTPServerTest, ServerNameIsTheProgramNameAndVersion)
{
    // The test program's file is "net_tests"; without a version of its own it reports 1.0.
    EXPECT_EQ(THTTPServer::ProgramServerName(), "nettests/1.0");
    EXPECT_EQ(THTTPServer::ProgramServerName("1.0.0.0"), "nettests/1.0.0.0");
}

TEST_F(HTTPServerTest, PortZeroBindsAFreePortAndAPortInUseRaises)
{
    Start();
    EXPECT_GT(port, 0);
    EXPECT_EQ(server->Port(), port);
    EXPECT_NE(Exchange(port, "GET /missing HTTP/1.1\r\n\r\n").find("404"), std::string::npos);

    int taken = port;
    try {
        THTTPServer second(taken, TProviderCall::OnConnectionThread, [](const std::string&, std::string&) { return true; });
        FAIL() << "a second server on the same port";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Failed to initialize HTTPServer on port: " + std::to_string(port));
    }
    int outOfRange = 70000;
    EXPECT_THROW(THTTPServer(outOfRange, TProviderCall::OnConnectionThread, nullptr), Exception);
}

// A connection opened ahead of a page (as browsers do) and left silent is closed after its
// line's time without an answer, which the browser would show as the page; one that sent part
// of a line gets what it sent judged (here no GET: 501).
TEST_F(HTTPServerTest, SilentClientDoesNotDelayOthersAndIsClosedUnansweredAfterItsTime)
{
    Start();
    TSocket silent = ConnectTo(port);
    TSocket partial = ConnectTo(port);
    SendAll(partial, "GE");
    EXPECT_EQ(Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    char byte;
    EXPECT_EQ(SocketRead(silent, &byte, 1), 0) << "the silent client is still waiting for its line to end";
    EXPECT_EQ(ReadToEnd(silent), "");
    EXPECT_EQ(ReadToEnd(partial), Head("HTTP/1.1 501 Not Implemented", false));
    SocketClose(silent);
    SocketClose(partial);
}

// Every header line comes within its own 5 s, but the head never ends: the connection is closed,
// without an answer and without asking the provider, once the head's own time is up.
TEST_F(HTTPServerTest, ClientSendingItsHeadLineByLineIsCutOff)
{
    Start();
    TSocket slow = ConnectTo(port);
    const auto start = std::chrono::steady_clock::now();
    SendAll(slow, "GET /index.html?x=1 HTTP/1.1\r\n");
    bool closed = false;
    std::string received;
    while (!closed && std::chrono::steady_clock::now() - start < THTTPRequestReader::kHeadTimeLimit + std::chrono::seconds(10)) {
        SendAll(slow, "X-Slow: 1\r\n");
        if (SocketWaitReadable(slow, 2000)) {
            char buffer[256];
            const int count = SocketRead(slow, buffer, sizeof buffer);
            closed = count < 0;
            if (count > 0)
                received.append(buffer, static_cast<std::size_t>(count));
        }
    }
    const auto held = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(closed);
    EXPECT_EQ(received, "");
    EXPECT_GE(held, THTTPRequestReader::kHeadTimeLimit);
    EXPECT_TRUE(Targets().empty());
    SocketClose(slow);
}

TEST_F(HTTPServerTest, RequestWithoutEndIsAnsweredWhenTheClientStopsSending)
{
    Start();
    TSocket socket = ConnectTo(port);
    SendAll(socket, "GET /index.html?x=1 HTTP/1.1");
    SocketShutdownWrite(socket);
    EXPECT_EQ(ReadToEnd(socket), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    SocketClose(socket);
}

TEST_F(HTTPServerTest, OversizedLinesAreDroppedAndOthersStillServed)
{
    Start();
    const std::string huge(3 * 1024 * 1024, 'A');
    const std::string requests[] = {
        "GET /" + huge + " HTTP/1.1\r\n\r\n",           // a request line of megabytes
        "GET / HTTP/1.1\r\nCookie: " + huge + "\r\n\r\n", // a header line of megabytes
        "GET / HTTP/1.1\r\n" + [] {                       // endless small headers
            std::string lines;
            for (int index = 0; index < 20000; ++index)
                lines += "X: y\r\n";
            return lines;
        }(),
    };
    for (const std::string& request : requests) {
        std::string answer = Exchange(port, request);
        EXPECT_TRUE(answer.empty()) << answer.substr(0, 100);
    }
    // A target of 100 KB (a query gone wrong) is told so rather than cut off.
    EXPECT_EQ(Exchange(port, "GET /?" + std::string(100 * 1024, 'q') + " HTTP/1.1\r\nHost: a\r\n\r\n"),
              Head("HTTP/1.1 414 URI Too Long", false));
    EXPECT_TRUE(Targets().empty());
    EXPECT_EQ(Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n"), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
}

// Thousands of idle connections, and slow ones that send their head a piece at a time, from one
// address: all but that address's share are closed at once, the silent ones soon after, and a
// phone elsewhere is answered throughout.
TEST_F(HTTPServerTest, IdleAndSlowConnectionsFromOnePeerDoNotStopService)
{
    // Both ends live in this process: make room for them where the soft limit is low.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 8192));
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    const int count = static_cast<int>(std::min<rlim_t>(3000, (limit.rlim_cur - 64) / 2));
    Start();
    std::vector<TSocket> idle;
    for (int index = 0; index < count; ++index) {
        idle.push_back(ConnectTo(port, "127.0.0.2"));
        if (index % 2 == 1)
            SendAll(idle.back(), "GET / HTTP/1.1\r\nX-Slow: ");
    }
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n"), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    const auto closed = [](TSocket socket) {
        char byte;
        return SocketWaitReadable(socket, 0) && SocketRead(socket, &byte, 1) < 0;
    };
    const auto open = [&] { return std::count_if(idle.begin(), idle.end(), [&](TSocket s) { return !closed(s); }); };
    EXPECT_LE(open(), static_cast<std::ptrdiff_t>(THTTPServer::kMaxArrivingPerAddress));
    // The silent ones of that share are gone after their first byte's time; the slow ones after
    // their head's.
    std::this_thread::sleep_for(THTTPRequestReader::kFirstByteTimeLimit + std::chrono::milliseconds(500));
    const auto slowLeft = open();
    EXPECT_GE(slowLeft, 1);
    EXPECT_LE(slowLeft, static_cast<std::ptrdiff_t>(THTTPServer::kMaxArrivingPerAddress) / 2 + 1);
    for (TSocket socket : idle)
        SocketClose(socket);
}

// Slow strangers from many addresses, none over its own share, fill all the server may hold:
// each newcomer closes the oldest of them, so a phone is answered at once instead of waiting
// in the listen queue until a stranger's time is up.
TEST_F(HTTPServerTest, StrangersFromManyAddressesFillingTheServerMakeRoomForAPhone)
{
    // What the server may hold follows the descriptor limit as it starts: a low one for this
    // test (both ends fit in it).
    rlimit original{};
    getrlimit(RLIMIT_NOFILE, &original);
    struct TRestore {
        rlimit limit;
        ~TRestore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{original};
    rlimit low = original;
    low.rlim_cur = std::min<rlim_t>(original.rlim_max, 640);
    setrlimit(RLIMIT_NOFILE, &low);
    const std::size_t budget = ConnectionBudget(THTTPServer::kMaxOpenConnections);
    ASSERT_LT(budget, 16 * THTTPServer::kMaxArrivingPerAddress);
    Start();

    constexpr std::size_t kBeyond = 32;
    std::vector<TSocket> strangers;
    for (std::size_t index = 0; index < budget + kBeyond; ++index) {
        strangers.push_back(ConnectTo(port, "127.0.3." + std::to_string(1 + index % 16)));
        SendAll(strangers.back(), "GET / HTTP/1.1\r\nX-Slow: ");
    }
    const auto closed = [](TSocket socket) {
        char byte;
        return SocketWaitReadable(socket, 0) && SocketRead(socket, &byte, 1) < 0;
    };
    const auto closedCount = [&] { return std::count_if(strangers.begin(), strangers.end(), closed); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (closedCount() < static_cast<std::ptrdiff_t>(kBeyond) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The oldest made room (a burst's last turn may close one ahead of a newcomer still on its
    // way); the newest are still held.
    EXPECT_GE(closedCount(), static_cast<std::ptrdiff_t>(kBeyond));
    EXPECT_LE(closedCount(), static_cast<std::ptrdiff_t>(kBeyond) + 4);
    EXPECT_TRUE(closed(strangers.front()));
    EXPECT_FALSE(closed(strangers.back()));

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n"), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    for (TSocket socket : strangers)
        SocketClose(socket);
}

TEST_F(HTTPServerTest, ClientThatDoesNotReadItsAnswerDoesNotHoldUpOthers)
{
    Start();
    TSocket stalled = ConnectTo(port);
    SendAll(stalled, "GET /big HTTP/1.1\r\n\r\n");
    // Wait until the big answer is being written (its provider call is done).
    while (Targets().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Exchange(port, "GET /missing HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 Error\r\n", 0), 0u);
    SocketClose(stalled);
}

TEST_F(HTTPServerTest, FailingProviderCostsOnlyItsOwnRequest)
{
    std::vector<std::string> reports;
    std::mutex reportsMutex;
    TErrorReporter previous = SetErrorReporter([&](const std::string& className, const std::string& message) {
        std::lock_guard lock(reportsMutex);
        reports.push_back(className + ": " + message);
    });
    Start();
    for (int index = 0; index < THTTPServer::kConnectionThreads + 1; ++index)
        EXPECT_EQ(Exchange(port, "GET /throw HTTP/1.1\r\n\r\n"), "");
    EXPECT_EQ(Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n"), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    server.reset();
    SetErrorReporter(previous);
    ASSERT_EQ(reports.size(), static_cast<std::size_t>(THTTPServer::kConnectionThreads + 1));
    EXPECT_EQ(reports[0], "EConvertError: Bad value (TThreadX says: occurred in thread class THTTPConnectionThread)");
}

TEST_F(HTTPServerTest, ProviderRunsOnTheMainThreadWhenAsked)
{
    ASSERT_TRUE(IsMainThread());
    Start(TProviderCall::OnMainThread);
    auto answer = std::async(std::launch::async, [this] { return Exchange(port, "GET /index.html?x=1 HTTP/1.1\r\n\r\n"); });
    ModalWaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(answer.get(), Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    EXPECT_TRUE(providerOnMainThread);

    // Stopped while a request waits for the main thread: the stop serves it and then ends.
    auto pending = std::async(std::launch::async, [this] { return Exchange(port, "GET /missing HTTP/1.1\r\n\r\n"); });
    while (FindGroupByName("") < 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    THTTPServer* running = server.release();
    VCLSyncTerminate(running);
    EXPECT_EQ(running, nullptr);
    EXPECT_EQ(pending.get().rfind("HTTP/1.1 404 Error\r\n", 0), 0u);
}

// A provider that answers later: its requests hold no connection thread while their pages are
// made, each answer is written once whenever and on whatever thread it comes, and one that comes
// after the stop only closes its connection.
TEST_F(HTTPServerTest, ALaterProviderHoldsNoThreadWhileItsPagesAreMade)
{
    std::mutex lock;
    std::vector<std::pair<std::string, THTTPReply>> waiting;
    port = 0;
    server = std::make_unique<THTTPServer>(port, [&](const std::string& target, THTTPReply reply) {
        std::lock_guard guard(lock);
        waiting.emplace_back(target, std::move(reply));
    });
    const auto asked = [&] {
        std::lock_guard guard(lock);
        return waiting.size();
    };
    constexpr int kRequests = 2 * THTTPServer::kConnectionThreads;
    std::vector<std::future<std::string>> answers;
    for (int index = 0; index < kRequests; ++index)
        answers.push_back(std::async(std::launch::async, [this, index] {
            return Exchange(port, "GET /" + std::to_string(index) + " HTTP/1.1\r\n\r\n");
        }));
    for (int wait = 0; wait < 5000 && asked() < kRequests; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(asked(), static_cast<std::size_t>(kRequests)) << "every request reached the provider at once";

    std::map<std::string, std::string> expected;
    {
        std::lock_guard guard(lock);
        // Answered from another thread, out of order; a second answer is ignored.
        std::thread([&] {
            for (auto entry = waiting.rbegin() + 1; entry != waiting.rend(); ++entry) {
                const bool found = entry->first.back() % 2 == 0;
                entry->second(found, "<p>" + entry->first + "</p>");
                entry->second(true, "again");
                expected[entry->first] = found ? Head("HTTP/1.1 200 OK") + "<p>" + entry->first + "</p>\r\n"
                                               : Head("HTTP/1.1 404 Error") + "<html><body>Failed to get: " +
                                                     entry->first + "</body></html>\r\n";
            }
        }).join();
    }
    const std::string unanswered = waiting.back().first;
    for (int index = 0; index < kRequests; ++index) {
        const std::string target = "/" + std::to_string(index);
        if (target != unanswered)
            EXPECT_EQ(answers[static_cast<std::size_t>(index)].get(), expected[target]) << target;
    }
    server.reset();
    waiting.back().second(true, "too late");
    waiting.clear();
    EXPECT_EQ(answers[std::stoul(unanswered.substr(1))].get(), "") << "closed unanswered";
}

TEST_F(HTTPServerTest, RealHTTPClientGetsThePage)
{
    Start();
    const std::string command = "curl -s -i --max-time 20 'http://127.0.0.1:" + std::to_string(port) + "/index.html?x=1' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buffer;
    for (std::size_t count; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        output.append(buffer.data(), count);
    int status = pclose(pipe);
    if (WEXITSTATUS(status) == 127)
        GTEST_SKIP() << "curl is not installed";
    EXPECT_EQ(output, Head("HTTP/1.1 200 OK") + "<p>hello</p>\r\n");
    EXPECT_EQ(Targets(), std::vector<std::string>{"/index.html?x=1"});
}

} // namespace
} // namespace zentova
