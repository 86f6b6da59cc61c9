// The kitchen display through the real web server of the handheld service: the pages, escaping,
// bump, stroke and recall shared by every display, waiting displays answered at a change and
// bounded, and changes only as POSTs of the page's own origin with its token, from the addresses
// allowed.
#include "handheld/handheld_service.h"
#include "kitchen/kitchen_web.h"

#include "common/implicit_sync.h"
#include "net/socket_layer.h"

#include "../store/scratch_folder.h"
#include "../handheld/loopback_get.h"
#include "../handheld/no_instances.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace zentova {
namespace {

using testing::Get;
using testing::TScratchFolder;

// The body without the line end the server closes it with.
std::string Ask(int port, const std::string& target, const std::string& from = "127.0.0.1")
{
    std::string body = testing::Serve(port, target, {}, from);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    return body;
}

std::string Attribute(const std::string& page, const std::string& name)
{
    const std::string mark = name + "=\"";
    const std::size_t at = page.find(mark);
    return at == std::string::npos ? std::string() : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

// The body of a 200 answer without its line end; the status line of any other.
std::string AnswerText(const std::string& received)
{
    if (received.rfind("HTTP/1.1 200", 0) != 0)
        return received.substr(0, received.find("\r\n"));
    std::string body = received.substr(received.find("\r\n\r\n") + 4);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    return body;
}

// The raw exchange on another thread while the main thread serves hand-overs.
std::string Send(int port, const std::string& request, const std::string& from = "127.0.0.1")
{
    auto answer = std::async(std::launch::async, [=] { return testing::Exchange(port, request, from); });
    ModalWaitUntil([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    return AnswerText(answer.get());
}

std::string PostRequest(int port, const std::string& target, const std::string& body, const std::string& origin)
{
    const std::string host = "127.0.0.1:" + std::to_string(port);
    return "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" +
           (origin == "own" ? "Origin: http://" + host + "\r\n" : origin.empty() ? "" : "Origin: " + origin + "\r\n") +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string Version(const std::string& page)
{
    const std::string mark = "data-version=\"";
    const std::size_t at = page.find(mark);
    return at == std::string::npos ? std::string() : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

class KitchenWebTest : public ::testing::Test {
protected:
    KitchenWebTest()
    {
        service.SetKitchenWeb(&web);
        EXPECT_TRUE(service.StartHTMLServer(port));
        Publish();
    }
    ~KitchenWebTest() override { service.StopHTMLServer(); }

    bool Act(const TKitchenWeb::TRequest& request)
    {
        bool done = false;
        switch (request.action) {
        case TKitchenWeb::TAction::Bump: done = display.Bump(request.role, request.id); break;
        case TKitchenWeb::TAction::Strike: done = display.Strike(request.role, request.id, request.line); break;
        case TKitchenWeb::TAction::Recall: done = display.Recall(request.role); break;
        case TKitchenWeb::TAction::Thresholds: display.SetThresholds(request.thresholds); done = true; break;
        }
        Publish();
        return done;
    }
    void Publish() { web.Publish(display, display.Roles()); }
    // A change as the role's page sends it: a POST of the page's origin with its token.
    std::string Change(const std::string& path, const std::string& role, const std::string& fields,
                       const std::string& from = "127.0.0.1")
    {
        const std::string token = Attribute(Ask(port, "/kitchen?role=" + role, from), "data-token");
        return Send(port, PostRequest(port, path, "role=" + role + "&token=" + token + fields, "own"), from);
    }
    std::uint64_t AddCard(const std::string& role, const std::string& table, const std::string& item)
    {
        TKitchenCard card;
        card.table = table;
        card.waiter = "<b>Ann</b>";
        card.number = 0x0301;
        card.sent = Now();
        card.items = {{item, 2, {"x\" onclick=\"alert(1)"}}};
        const std::uint64_t id = display.Add(role, card);
        Publish();
        return id;
    }

    TScratchFolder folder;
    TKitchenDisplay display{folder.Path() + kKitchenDisplayFile};
    TKitchenWeb web{[this](const TKitchenWeb::TRequest& request) { return Act(request); }};
    testing::TNoInstances exchange;
    THandheldService service{exchange};
    int port = 0;
};

// Displays on the shop's own addresses may change the cards.
class KitchenWebAllowedTest : public KitchenWebTest {
protected:
    KitchenWebAllowedTest() { web.SetBumpAddresses(ParseKitchenBumpAddresses("127.0.0.*")); }
};

TEST_F(KitchenWebTest, PagesShowTheRolesAndCardsWithEveryTextEscaped)
{
    AddCard("Kitchen <A>", "7", "Fish & <script>x</script>");
    const std::string index = Ask(port, "/kitchen");
    EXPECT_NE(index.find("href=\"/kitchen?role=Kitchen%20%3CA%3E\">Kitchen &lt;A&gt;</a>"), std::string::npos) << index;
    const std::string page = Ask(port, "/kitchen?role=Kitchen+%3CA%3E");
    EXPECT_NE(page.find("Fish &amp; &lt;script&gt;x&lt;/script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;b&gt;Ann&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("x&quot; onclick=&quot;alert(1)"), std::string::npos);
    EXPECT_NE(page.find("data-role=\"Kitchen &lt;A&gt;\""), std::string::npos);
    EXPECT_NE(page.find("Table 7"), std::string::npos);
    EXPECT_NE(page.find("3/1"), std::string::npos);
    EXPECT_NE(page.find("0&nbsp;min"), std::string::npos) << "the minutes never wrap away from their number";
    EXPECT_EQ(page.find("<script>x"), std::string::npos);
    EXPECT_EQ(Ask(port, "/kitchen/nothing"), "404");
}

TEST_F(KitchenWebAllowedTest, ABumpAStrokeAndARecallReachEveryWaitingDisplayOfTheRole)
{
    const std::uint64_t id = AddCard("Kitchen", "7", "Soup");
    const std::string card = "&id=" + std::to_string(id);
    EXPECT_EQ(Change("/kitchen/strike", "Kitchen", card + "&line=0"), "Done");
    EXPECT_TRUE(display.Cards("Kitchen").open.front().items.front().done);
    EXPECT_NE(Ask(port, "/kitchen/cards?role=Kitchen&since=0").find("class=\"line done\""), std::string::npos);
    const std::string before = Version(Ask(port, "/kitchen?role=Kitchen"));
    // Two displays wait for a change; the bump from a third answers both.
    auto first = std::async(std::launch::async, [&] { return Get(port, "/kitchen/cards?role=Kitchen&since=" + before); });
    auto second = std::async(std::launch::async, [&] { return Get(port, "/kitchen/cards?role=Kitchen&since=" + before); });
    ModalWaitUntil([&] { return web.Waiting() == 2; });
    EXPECT_EQ(Change("/kitchen/bump", "Kitchen", card, "127.0.0.3"), "Done");
    ModalWaitUntil([&] { return first.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    for (auto* answer : {&first, &second}) {
        const std::string part = answer->get();
        EXPECT_EQ(part.rfind("<div id=\"cards\"", 0), 0u) << part;
        EXPECT_EQ(part.find("Soup"), std::string::npos);
        EXPECT_NE(Version(part), before);
    }
    EXPECT_EQ(Change("/kitchen/bump", "Kitchen", card), "No such card.");
    EXPECT_EQ(Change("/kitchen/strike", "Kitchen", card + "&line=0"), "No such card.") << "only open cards are struck";
    EXPECT_EQ(Change("/kitchen/recall", "Kitchen", ""), "Done");
    EXPECT_NE(Ask(port, "/kitchen/cards?role=Kitchen&since=0").find("Soup"), std::string::npos);
    EXPECT_EQ(Change("/kitchen/recall", "Kitchen", ""), "Nothing to recall.");
    EXPECT_EQ(Change("/kitchen/thresholds", "Kitchen", "&amber=2&red=4"), "Done");
    EXPECT_EQ(display.Thresholds(), (TKitchenAgeThresholds{2, 4}));
    EXPECT_NE(Ask(port, "/kitchen?role=Kitchen").find("data-amber=\"2\" data-red=\"4\""), std::string::npos);
}

TEST_F(KitchenWebTest, WaitingDisplaysAreBoundedPerAddressAndAnsweredWhenTheirTimeIsUp)
{
    const std::string since = Version(Ask(port, "/kitchen?role=Kitchen"));
    const std::string wait = "/kitchen/cards?role=Kitchen&since=" + since;
    std::vector<std::future<std::string>> waiting;
    for (std::size_t i = 0; i < TKitchenWeb::kMaxWaitingPerAddress; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return Get(port, wait); }));
    ModalWaitUntil([&] { return web.Waiting() == TKitchenWeb::kMaxWaitingPerAddress; });
    EXPECT_EQ(Ask(port, wait), "Too many displays wait from this address; asking again shortly.");
    // Another address still gets in.
    auto other = std::async(std::launch::async, [&] { return Get(port, wait, "127.0.0.2"); });
    ModalWaitUntil([&] { return web.Waiting() == TKitchenWeb::kMaxWaitingPerAddress + 1; });
    web.AnswerExpired(std::chrono::steady_clock::now() + TKitchenWeb::kLongestWait);
    EXPECT_EQ(web.Waiting(), 0u);
    EXPECT_EQ(Version(other.get()), since);
    for (auto& answer : waiting)
        EXPECT_EQ(Version(answer.get()), since);
}

TEST_F(KitchenWebTest, OnlyTheOwnPageOfAnAllowedDisplayChangesTheCards)
{
    const std::uint64_t id = AddCard("Kitchen", "7", "Soup");
    const std::string bump = "/kitchen/bump";
    const std::string card = "role=Kitchen&id=" + std::to_string(id);
    const auto tokenFor = [&](const std::string& role, const std::string& from) {
        return Attribute(Ask(port, "/kitchen?role=" + role, from), "data-token");
    };
    // With no address in the box, no display may change anything, and the page says how to
    // allow one.
    const std::string page = Ask(port, "/kitchen?role=Kitchen", "127.0.0.2");
    EXPECT_NE(page.find("a manager adds its address 127.0.0.2 to \"Kitchen bump:\""), std::string::npos) << page;
    EXPECT_EQ(Change(bump, "Kitchen", "&id=" + std::to_string(id), "127.0.0.2"),
              "This display may not change the cards. To let it, a manager adds its address 127.0.0.2 to "
              "\"Kitchen bump:\" on the Network Server screen.");
    web.SetBumpAddresses(ParseKitchenBumpAddresses("127.0.0.2, 10.1.*"));
    EXPECT_EQ(Ask(port, "/kitchen?role=Kitchen", "127.0.0.2").find("a manager adds"), std::string::npos);

    const std::string own = tokenFor("Kitchen", "127.0.0.2");
    struct TCase {
        const char* name;
        std::string request;
        std::string from;
        std::string answer;
    };
    const TCase cases[] = {
        {"a link", "GET " + bump + "?" + card + " HTTP/1.1\r\n\r\n", "127.0.0.2",
         "The cards are changed with the display's own buttons."},
        {"another page's form", PostRequest(port, bump, card + "&token=" + own, "http://127.0.0.2:8000"), "127.0.0.2",
         "Only the kitchen display's own page may change the cards."},
        {"no origin", PostRequest(port, bump, card + "&token=" + own, ""), "127.0.0.2",
         "Only the kitchen display's own page may change the cards."},
        {"no token", PostRequest(port, bump, card, "own"), "127.0.0.2",
         "This page is out of date; reload it to change the cards."},
        {"a made-up token", PostRequest(port, bump, card + "&token=1." + std::string(64, 'a'), "own"), "127.0.0.2",
         "This page is out of date; reload it to change the cards."},
        {"another role's token", PostRequest(port, bump, card + "&token=" + tokenFor("Bar", "127.0.0.2"), "own"),
         "127.0.0.2", "This page is out of date; reload it to change the cards."},
        {"another display's token", PostRequest(port, bump, card + "&token=" + own, "own"), "127.0.0.3",
         "This page is out of date; reload it to change the cards."},
        {"an address not in the box", PostRequest(port, bump, card + "&token=" + tokenFor("Kitchen", "127.0.0.3"), "own"),
         "127.0.0.3",
         "This display may not change the cards. To let it, a manager adds its address 127.0.0.3 to "
         "\"Kitchen bump:\" on the Network Server screen."},
        {"a body too long", PostRequest(port, bump, card + "&token=" + own + "&x=" + std::string(5000, 'x'), "own"),
         "127.0.0.2", "HTTP/1.1 413 Payload Too Large"},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(Send(port, test.request, test.from), test.answer) << test.name;
        EXPECT_EQ(display.Cards("Kitchen").open.size(), 1u) << test.name;
    }
    // The pages stay readable for anyone; the display's own page bumps.
    EXPECT_NE(Ask(port, "/kitchen?role=Kitchen").find("Soup"), std::string::npos);
    EXPECT_EQ(Send(port, PostRequest(port, bump, card + "&token=" + own, "own"), "127.0.0.2"), "Done");
    EXPECT_TRUE(display.Cards("Kitchen").open.empty());
    // Any other page of the handheld server takes no POST.
    EXPECT_EQ(Send(port, PostRequest(port, "/order", "a=b", "own")), "HTTP/1.1 501 Not Implemented");
}

TEST(KitchenBumpAddressesTest, PatternsMatchWholeParts)
{
    struct TCase {
        const char* patterns;
        const char* address;
        bool allowed;
    } const cases[] = {
        {"", "192.168.1.5", false}, // nobody until a manager names a display
        {"192.168.1.*", "192.168.1.5", true},
        {"192.168.1.*", "192.168.10.5", false},
        {"192.168.1.1*", "192.168.1.15", true},
        {"192.168.1.5", "192.168.1.50", false},
        {"10.*.*.*; 192.168.1.5", "192.168.1.5", true},
        {"host-a", "192.168.1.5", false}, // a name is no address: nobody rather than everybody
    };
    for (const auto& test : cases)
        EXPECT_EQ(KitchenBumpAllowed(ParseKitchenBumpAddresses(test.patterns), test.address), test.allowed)
            << test.patterns << " " << test.address;
}

} // namespace
} // namespace zentova
