// The handheld server through the real web server: requests over loopback, the request threads
// and the controller, with the main thread serving their hand-overs as the program's does.
#include "handheld/handheld_service.h"

#include "common/date_time.h"
#include "common/implicit_sync.h"
#include "net/http_server.h"
#include "net/socket_layer.h"

#include "loopback_get.h"
#include "page_reading.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace zentova {
namespace {

using testing::Get;
using testing::Refresh;
using testing::Serve;
using testing::Title;

// Stands in for the terminal network and the process runner: a "started" instance becomes
// ready at once, and answers each request with a page naming its rest.
class TLoopbackExchange : public THandheldExchange {
public:
    THandheldServer* server = nullptr;
    int started = 0;
    std::vector<THandheldProcess> killed;
    std::vector<TSocket> terminated;
    bool answer = true;
    int requests = 0;

    void SendAccepted(TSocket) override {}
    void SendPageRequest(TSocket socket, const std::string& text) override
    {
        ++requests;
        if (answer)
            server->AddHTMLResponse("\x0c" + text.substr(0, 32) + "page of " + text.substr(32), socket);
    }
    void RequestQueued() override {}
    void SendTerminate(TSocket socket) override { terminated.push_back(socket); }
    std::optional<THandheldProcess> StartInstance() override { return 500 + started++; }
    void KillProcess(THandheldProcess process, int) override { killed.push_back(process); }
};

class HandheldServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.StartHTMLServer(port));
        exchange.server = service.Server();
    }

    TLoopbackExchange exchange;
    THandheldService service{exchange};
    int port = 0;
};

TEST_F(HandheldServiceTest, ABrowserIsRedirectedWaitsAndIsServed)
{
    const std::string redirect = Serve(port, "/");
    const auto [seconds, url] = Refresh(redirect);
    EXPECT_EQ(seconds, 0);
    ASSERT_EQ(url.size(), 33u);
    EXPECT_EQ(url.back(), '/');
    const std::string id = url.substr(0, 32);

    EXPECT_EQ(Title(Serve(port, "/" + id + "/")), "Initializing PDA Client");
    // The controller starts an instance; it reports ready on "socket" 11.
    ModalWaitUntil([&] { return exchange.started == 1; });
    service.Server()->ActivateHTML(11);
    const std::string page = Serve(port, "/" + id + "/abc?x=1", [&] { service.Server()->SendOneHTMLSubmission(); });
    EXPECT_EQ(page, "page of /abc?x=1\r\n");
}

// Requests waiting for pages hold no connection thread: more of them than there are threads
// still leave every other browser answered at once.
TEST_F(HandheldServiceTest, WaitingRequestsHoldUpNoOtherBrowser)
{
    // Every handheld of a busy floor waits for pages that never come.
    constexpr int kBrowsers = 6;
    constexpr int kPerBrowser = 3;
    static_assert(kBrowsers * kPerBrowser > THTTPServer::kConnectionThreads);
    exchange.answer = false;
    std::vector<std::future<std::string>> stuck;
    for (int i = 0; i < kBrowsers; ++i) {
        const std::string id = "/slow" + std::to_string(i) + "/";
        Serve(port, id);
        ModalWaitUntil([&] { return exchange.started == i + 1; });
        service.Server()->ActivateHTML(11 + i);
        for (int request = 0; request < kPerBrowser; ++request)
            stuck.push_back(std::async(std::launch::async, [this, id] { return Get(port, id + "x"); }));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    ModalWaitUntil([&] {
        service.Server()->SendOneHTMLSubmission();
        return exchange.requests == kBrowsers * kPerBrowser || std::chrono::steady_clock::now() > deadline;
    });
    ASSERT_EQ(exchange.requests, kBrowsers * kPerBrowser) << "every waiting request reached its instance";
    // Another browser is answered while none of their pages comes.
    EXPECT_EQ(Title(Serve(port, "/other/")), "Initializing PDA Client");
    ModalWaitUntil([&] { return exchange.started == kBrowsers + 1; });
    // Stopping ends the instances, and with them the waiting requests (404).
    service.StopHTMLServer();
    for (auto& request : stuck)
        EXPECT_EQ(request.get(), "404");
    EXPECT_EQ(exchange.terminated.size(), static_cast<std::size_t>(kBrowsers));
    EXPECT_EQ(exchange.killed.size(), static_cast<std::size_t>(kBrowsers + 1)); // and the one started for "other"
}

TEST_F(HandheldServiceTest, PortInUseLeavesTheServerOff)
{
    TLoopbackExchange other;
    THandheldService second(other);
    int samePort = port;
    EXPECT_FALSE(second.StartHTMLServer(samePort));
    EXPECT_FALSE(second.Running());
}

} // namespace
} // namespace zentova
