#include "handheld/handheld_server.h"

#include "page_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace zentova {
namespace {

using testing::Refresh;
using testing::Title;

constexpr double kSecond = 1.0 / (24 * 60 * 60);
constexpr TDateTime kStart = 46000.5;

class TRecordingExchange : public THandheldExchange {
public:
    std::vector<std::string> sent;
    std::vector<THandheldProcess> killed;
    THandheldProcess nextProcess = 100;
    bool canStart = true;
    int queued = 0;

    void SendAccepted(TSocket socket) override { sent.push_back("10 " + std::to_string(socket)); }
    void SendPageRequest(TSocket socket, const std::string& text) override
    {
        sent.push_back("11 " + std::to_string(socket) + " " + text);
    }
    void RequestQueued() override { ++queued; }
    void SendTerminate(TSocket socket) override { sent.push_back("13 " + std::to_string(socket)); }
    std::optional<THandheldProcess> StartInstance() override
    {
        if (!canStart)
            return std::nullopt;
        return nextProcess++;
    }
    void KillProcess(THandheldProcess process, int timeoutMs) override
    {
        EXPECT_EQ(timeoutMs, 1000);
        killed.push_back(process);
    }
};

class HandheldServerTest : public ::testing::Test {
protected:
    struct TAnswer {
        bool found;
        std::string page;
    };

    // A request whose answers are kept under its key; `page` is the last page answered.
    THandheldServer::TSubmit Submit(const std::string& id, const std::string& rest, const std::string& key)
    {
        page.clear();
        return server.CreateAndSubmit(id, rest, key, [this, key](bool found, const std::string& text) {
            answers[key].push_back({found, text});
            page = text;
        });
    }
    // How often the request of `key` was answered, and the last answer.
    std::size_t Answers(const std::string& key) const
    {
        const auto found = answers.find(key);
        return found == answers.end() ? 0 : found->second.size();
    }
    TAnswer Last(const std::string& key) const
    {
        const auto found = answers.find(key);
        return found == answers.end() || found->second.empty() ? TAnswer{false, "<none>"} : found->second.back();
    }

    TFixedClock clock{kStart};
    TRecordingExchange exchange;
    // Before the server: its end fails what is still open, into these.
    std::string page;
    std::map<std::string, std::vector<TAnswer>> answers;
    THandheldServer server{exchange};
};

TEST(HandheldTarget, SplitsBrowserIDAndRest)
{
    struct Case {
        const char* target;
        const char* id;
        const char* rest;
    } cases[] = {
        {"/", "", ""},
        {"/abc", "", ""},
        {"/abc/", "abc", "/"},
        {"/abc/key?x=1", "abc", "/key?x=1"},
        {"abc/def/ghi", "abc", "/def/ghi"},
    };
    for (const Case& c : cases) {
        const THandheldTarget split = SplitHandheldTarget(c.target);
        EXPECT_EQ(split.browserID, c.id) << c.target;
        EXPECT_EQ(split.rest, c.rest) << c.target;
    }
    const std::string redirect = NewBrowserPage("0123", "");
    EXPECT_EQ(Refresh(redirect), std::make_pair(0, std::string("0123/")));
    EXPECT_EQ(redirect.find("<title>"), std::string::npos);
    EXPECT_EQ(Refresh(NewBrowserPage("0123", "/k?a=<")).second, "0123/k?a=&lt;");
}

TEST_F(HandheldServerTest, NewBrowserWaitsThenGetsTheOldestReadyInstance)
{
    EXPECT_EQ(Submit("first", "/a", "k1"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "Initializing PDA Client");
    EXPECT_EQ(Refresh(page).first, 1);
    EXPECT_NE(page.find("Initializing PDA Client..."), std::string::npos);
    EXPECT_EQ(Submit("FIRST", "/a", "k2"), THandheldServer::TSubmit::Wait); // IDs ignore case
    EXPECT_EQ(Answers("k2"), 0u) << "waits for the instance";
    EXPECT_EQ(Submit("second", "/a", "k3"), THandheldServer::TSubmit::Answered);
    ASSERT_EQ(server.Waiting().size(), 2u);

    EXPECT_TRUE(server.ActivateHTML(7));
    // The request made while waiting goes to the instance, and its page to the browser.
    EXPECT_EQ(exchange.queued, 1);
    EXPECT_EQ(server.TakeHTMLSubmissions(), (std::vector<std::pair<TSocket, std::string>>{{7, "k2/a"}}));
    server.AddHTMLResponse("\x0ck2<html>name", 7);
    EXPECT_EQ(Last("k2").page, "<html>name");
    EXPECT_FALSE(server.ActivateHTML(7)); // a socket already serving takes no second browser
    ASSERT_EQ(server.Instances().size(), 1u);
    EXPECT_EQ(server.Instances()[0].browserID, "first");
    EXPECT_EQ(server.NeededByBrowserID("second"), 0);
    server.ActivateHTML(8);
    EXPECT_EQ(server.ActiveByBrowserID("second"), 1);
    EXPECT_EQ(server.ActiveHTMLByClientHandle(8), 1);
    EXPECT_EQ(exchange.sent, (std::vector<std::string>{"10 7", "10 8"}));
    // Nobody waits: the instance is not answered and stays free for the next browser.
    EXPECT_FALSE(server.ActivateHTML(9));
    EXPECT_EQ(server.ActiveHTMLByClientHandle(9), -1);
    EXPECT_EQ(exchange.sent.size(), 2u);
    EXPECT_EQ(Submit("third", "/a", "k4"), THandheldServer::TSubmit::Answered);
    EXPECT_TRUE(server.ActivateHTML(9));
    EXPECT_EQ(server.ActiveByBrowserID("third"), 2);
    EXPECT_EQ(exchange.sent.back(), "10 9");
}

TEST_F(HandheldServerTest, RequestsGoOutInOrderAndPagesComeBackByKey)
{
    Submit("b", "/", "k0");
    server.ActivateHTML(5);
    const std::string key1(32, '1'), key2(32, '2');
    EXPECT_EQ(Submit("b", "/x?y=1", key1), THandheldServer::TSubmit::Submitted);
    EXPECT_EQ(Submit("b", "/z", key2), THandheldServer::TSubmit::Submitted);
    EXPECT_EQ(exchange.queued, 2) << "the waiting browser's first request queued nothing";
    EXPECT_TRUE(server.SendOneHTMLSubmission());
    EXPECT_TRUE(server.SendOneHTMLSubmission());
    EXPECT_FALSE(server.SendOneHTMLSubmission());
    EXPECT_EQ(exchange.sent.back(), "11 5 " + key2 + "/z");
    EXPECT_EQ(exchange.sent[1], "11 5 " + key1 + "/x?y=1");

    EXPECT_EQ(Answers(key1), 0u);
    server.AddHTMLResponse(std::string("\x0c") + key2 + "<html>two", 5);
    server.AddHTMLResponse(std::string("\x0c") + key1 + "<html>one", 6); // not an instance: dropped
    EXPECT_EQ(Answers(key1), 0u);
    EXPECT_EQ(Last(key2).page, "<html>two");
    EXPECT_TRUE(Last(key2).found);
    server.AddHTMLResponse(std::string("\x0c") + key1, 5); // an empty page fails the request
    EXPECT_FALSE(Last(key1).found);
    EXPECT_TRUE(server.Instances()[0].requests.empty());
    server.AddHTMLResponse(std::string("\x0c") + key1 + "<html>again", 5); // nobody waits: dropped
    EXPECT_EQ(Answers(key1), 1u);
}

// A handheld that keeps asking must not hold back another: each pass sends every instance its
// oldest request, and a second request of one browser waits for the next pass.
TEST_F(HandheldServerTest, EveryInstanceGetsItsOldestRequestInEachPass)
{
    Submit("busy", "/", "k0");
    Submit("other", "/", "k0");
    server.ActivateHTML(5);
    server.ActivateHTML(6);
    exchange.sent.clear();
    const std::string first(32, '1'), second(32, '2'), third(32, '3');
    Submit("busy", "/a", first);
    Submit("busy", "/b", second);
    Submit("other", "/c", third);
    EXPECT_TRUE(server.SendOneHTMLSubmission());
    EXPECT_EQ(exchange.sent, (std::vector<std::string>{"11 5 " + first + "/a", "11 6 " + third + "/c"}));
    const auto next = server.TakeHTMLSubmissions();
    EXPECT_EQ(next, (std::vector<std::pair<TSocket, std::string>>{{5, second + "/b"}}));
    EXPECT_TRUE(server.TakeHTMLSubmissions().empty());
    EXPECT_FALSE(server.SendOneHTMLSubmission());
}

// No request waits for its page without a limit: one whose browser still waits for an
// instance gets the initializing page again, one whose instance did not answer the failure page
// (and is not sent any more when it was not yet); a page that comes later is dropped.
TEST_F(HandheldServerTest, EveryRequestIsAnsweredWithinItsTime)
{
    Submit("b", "/", "k0");
    server.ActivateHTML(5);
    Submit("w", "/", "k0");
    const std::string sent(32, 's'), unsent(32, 'u'), waiting(32, 'w');
    Submit("b", "/a", sent);
    server.TakeHTMLSubmissions();
    Submit("b", "/b", unsent);
    clock.Set(kStart + 10 * kSecond);
    Submit("w", "/", waiting);
    clock.Set(kStart + 29.9 * kSecond);
    server.ScanToKill();
    EXPECT_EQ(Answers(sent) + Answers(unsent) + Answers(waiting), 0u);
    clock.Set(kStart + 30 * kSecond);
    server.ScanToKill();
    for (const std::string& key : {sent, unsent}) {
        EXPECT_EQ(Title(Last(key).page), "Request Failed") << key;
        EXPECT_NE(Last(key).page.find(kNoAnswerFromHandheld), std::string::npos);
        EXPECT_EQ(Refresh(Last(key).page).first, 6);
    }
    EXPECT_EQ(Answers(waiting), 0u);
    EXPECT_TRUE(server.TakeHTMLSubmissions().empty()) << "the request whose time is up is not sent";
    server.AddHTMLResponse("\x0c" + sent + "<html>late", 5);
    EXPECT_EQ(Answers(sent), 1u);
    clock.Set(kStart + 40 * kSecond);
    server.ScanToKill();
    EXPECT_EQ(Title(Last(waiting).page), "Initializing PDA Client");
}

// A phone that asks again and again (or is made to) is answered every time and holds at most a
// few answers open: the oldest are given the loading page, which asks again for the page the
// handheld is on, and beyond a queue of 16 a request is answered so without being queued.
TEST_F(HandheldServerTest, AHandheldAskingAgainAndAgainHoldsAtMostFourAnswersOpen)
{
    Submit("b", "/", "k0");
    server.ActivateHTML(5);
    std::vector<std::string> keys;
    for (std::size_t number = 0; number <= kMaxQueuedRequests; ++number) {
        keys.push_back(std::string(30, 'k') + (number < 10 ? "0" : "") + std::to_string(number));
        Submit("b", "/?changetoselectitem=NoSuchCategory", keys.back());
    }
    std::size_t open = 0;
    for (std::size_t number = 0; number < keys.size(); ++number) {
        if (Answers(keys[number]) == 0) {
            ++open;
            continue;
        }
        EXPECT_EQ(Title(Last(keys[number]).page), "Loading") << number;
        EXPECT_EQ(Refresh(Last(keys[number]).page).first, 1);
    }
    EXPECT_EQ(open, kMaxWaitingRequests);
    EXPECT_EQ(Title(Last(keys.back()).page), "Loading") << "the one beyond the queue";
    EXPECT_EQ(server.Instances()[0].requests.size(), kMaxQueuedRequests);
    // All queued requests still reach the instance, in order; the open ones get their pages.
    for (std::size_t number = 0; number < kMaxQueuedRequests; ++number) {
        const auto taken = server.TakeHTMLSubmissions();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].second.substr(0, 32), keys[number]);
        server.AddHTMLResponse("\x0c" + keys[number] + "<html>failed " + std::to_string(number), 5);
    }
    EXPECT_EQ(Last(keys[kMaxQueuedRequests - 1]).page, "<html>failed 15");
    for (const std::string& key : keys)
        EXPECT_EQ(Answers(key), 1u) << key;
}

TEST_F(HandheldServerTest, InstancesStartTwiceAtMost45SecondsApart)
{
    Submit("b", "/", "k");
    server.ScanNeeded();
    ASSERT_EQ(server.Waiting()[0].startCount, 1);
    EXPECT_EQ(server.Waiting()[0].process, std::optional<THandheldProcess>(100));
    clock.Set(kStart + 44.9 * kSecond);
    server.ScanNeeded();
    EXPECT_EQ(server.Waiting()[0].startCount, 1);
    clock.Set(kStart + 45.1 * kSecond);
    server.ScanNeeded();
    EXPECT_EQ(server.Waiting()[0].startCount, 2);
    EXPECT_EQ(server.Waiting()[0].process, std::optional<THandheldProcess>(101));
    // The instance that never got ready is ended: a browser has one at a time.
    EXPECT_EQ(exchange.killed, (std::vector<THandheldProcess>{100}));
    clock.Set(kStart + 200 * kSecond);
    Submit("b", "/", "k"); // the browser still asks
    server.ScanNeeded();
    EXPECT_EQ(server.Waiting()[0].startCount, 2); // the browser is left waiting

    server.ActivateHTML(3);
    EXPECT_EQ(server.Instances()[0].process, std::optional<THandheldProcess>(101));
}

TEST(HandheldBrowserID, OnlyShortIDsOfLettersDigitsDashesAndUnderscoresAreKept)
{
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", true},
        {"Till-2_a", true},
        {std::string(kMaxBrowserIDLength, 'a'), true},
        {std::string(kMaxBrowserIDLength + 1, 'a'), false},
        {"", false},
        {"<script>alert(1)</script>", false},
        {"a b", false},
        {"a%20b", false},
        {"a.b", false},
        {"\xc3\xa4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidBrowserID(c.id), c.valid) << c.id;
}

// Each browser costs a whole program instance: instances and waiting browsers together stay
// within the limit, and a browser beyond it is told so and asks again later.
TEST_F(HandheldServerTest, BrowsersBeyondTheLimitAreToldThatAllHandheldsAreInUse)
{
    server.SetInstanceLimit(2);
    EXPECT_EQ(Submit("a", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Submit("b", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Submit("c", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "All Handhelds In Use");
    EXPECT_NE(page.find("All handhelds are in use, try again shortly"), std::string::npos);
    EXPECT_EQ(Refresh(page).first, kBusyRefreshSeconds);
    EXPECT_EQ(Refresh(page).second.size(), 32u) << "asks again under its own ID";
    EXPECT_EQ(server.Waiting().size(), 2u);
    server.ScanNeeded();
    EXPECT_EQ(exchange.nextProcess, 102) << "an instance for each browser kept, none for the third";

    server.ActivateHTML(5);
    EXPECT_EQ(Submit("c", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "All Handhelds In Use");
    server.TermActive(0);
    EXPECT_EQ(Submit("c", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "Initializing PDA Client");

    // Lowering the limit ends nobody; raising it makes room at once.
    server.SetInstanceLimit(1);
    EXPECT_EQ(server.Waiting().size(), 2u);
    EXPECT_EQ(Submit("d", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "All Handhelds In Use");
    server.SetInstanceLimit(3);
    EXPECT_EQ(Submit("d", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "Initializing PDA Client");
    EXPECT_EQ(Submit("<b>", "/", "k"), THandheldServer::TSubmit::Failed);
    EXPECT_EQ(server.Waiting().size(), 3u);
}

// A browser that stopped asking while it waited gives up its place and its instance.
TEST_F(HandheldServerTest, AWaitingBrowserThatStopsAskingIsForgottenWithItsInstance)
{
    Submit("a", "/", "k");
    Submit("b", "/", "k");
    server.ScanNeeded(); // processes 100 and 101
    clock.Set(kStart + 30 * kSecond);
    EXPECT_EQ(Submit("a", "/", "k"), THandheldServer::TSubmit::Wait);
    clock.Set(kStart + 61 * kSecond);
    server.ScanNeeded();
    ASSERT_EQ(server.Waiting().size(), 1u);
    EXPECT_EQ(server.Waiting()[0].browserID, "a");
    // b's instance ended as b went; a's, never ready, ended before its second start.
    EXPECT_EQ(exchange.killed, (std::vector<THandheldProcess>{101, 100}));
    EXPECT_EQ(server.Waiting()[0].process, std::optional<THandheldProcess>(102));
}

TEST_F(HandheldServerTest, IdleInstancesEndAfterFifteenMinutesAndTheBrowserStartsOver)
{
    Submit("a", "/", "k");
    Submit("b", "/", "k");
    server.ScanNeeded(); // processes 100 and 101
    server.ActivateHTML(3);
    server.ActivateHTML(4);
    clock.Set(kStart + 10 * 60 * kSecond);
    EXPECT_EQ(Submit("b", "/", std::string(32, 'x')), THandheldServer::TSubmit::Submitted);
    clock.Set(kStart + 15 * 60 * kSecond - kSecond);
    server.ScanToKill();
    EXPECT_EQ(server.Instances().size(), 2u);
    clock.Set(kStart + 15 * 60 * kSecond);
    server.ScanToKill();
    ASSERT_EQ(server.Instances().size(), 1u);
    EXPECT_EQ(server.Instances()[0].browserID, "b"); // moved into the freed place
    EXPECT_EQ(exchange.sent.back(), "13 3");
    EXPECT_EQ(exchange.killed, (std::vector<THandheldProcess>{100}));
    // The ended browser's next refresh begins again.
    EXPECT_EQ(Submit("a", "/", "k"), THandheldServer::TSubmit::Answered);
    EXPECT_EQ(Title(page), "Initializing PDA Client");
}

TEST_F(HandheldServerTest, StoppingEndsEverythingAndFailsLaterRequests)
{
    Submit("a", "/", "k");
    Submit("b", "/", "k");
    server.ScanNeeded();
    server.ActivateHTML(3);
    server.TermAll();
    EXPECT_TRUE(server.Instances().empty());
    EXPECT_TRUE(server.Waiting().empty());
    EXPECT_EQ(exchange.killed, (std::vector<THandheldProcess>{100, 101}));
    EXPECT_EQ(Submit("c", "/", "k"), THandheldServer::TSubmit::Failed);
    server.ActivateHTML(9);
    EXPECT_TRUE(server.Instances().empty());
}

// An instance that goes away, is ended or stopped with the server fails its open requests (404).
TEST_F(HandheldServerTest, AnInstanceGoneFailsItsOpenRequests)
{
    const struct {
        const char* what;
        std::function<void(THandheldServer&)> act;
    } cases[] = {
        {"connection lost", [](THandheldServer& lists) { lists.ConnectionLost(3); }},
        {"instance ended", [](THandheldServer& lists) { lists.TermActive(0); }},
        {"server stopped", [](THandheldServer& lists) { lists.TermAll(); }},
    };
    for (const auto& c : cases) {
        TRecordingExchange recording;
        THandheldServer lists(recording);
        std::vector<bool> found;
        const auto reply = [&](bool pageFound, const std::string&) { found.push_back(pageFound); };
        lists.CreateAndSubmit("a", "/", "k", reply);
        lists.ActivateHTML(3);
        lists.CreateAndSubmit("a", "/x", std::string(32, 'q'), reply);
        lists.TakeHTMLSubmissions();
        lists.CreateAndSubmit("a", "/y", std::string(32, 'r'), reply);
        c.act(lists);
        EXPECT_EQ(found, (std::vector<bool>{true, false, false})) << c.what;
        EXPECT_TRUE(lists.Instances().empty()) << c.what;
    }
}

} // namespace
} // namespace zentova
