// The kitchen display through the real web server of the handheld service: the pages, escaping,
// bump and recall shared by every display, waiting displays answered at a change and bounded,
// and bumping only from the addresses allowed.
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
    // Serve's body ends with a line end, which is stripped so short answers like "Done" compare
    // exactly. The source address is passed through, so the tests can ask from addresses other
    // than 127.0.0.1.
    std::string body = testing::Serve(port, target, {}, from);
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    return body;
}

std::string Version(const std::string& page)
{
    const std::string mark = "data-version=\"";
    const std::size_t at = page.find(mark);
    // Gives an empty string when the page carries no data-version; the value is used as "since"
    // for the waiting requests.
    return at == std::string::npos ? std::string() : page.substr(at + mark.size(), page.find('"', at + mark.size()) - at - mark.size());
}

class KitchenWebTest : public ::testing::Test {
protected:
    // The web is attached before the server starts, and one Publish gives the pages a state before
    // any card exists.
    KitchenWebTest()
    {
        service.SetKitchenWeb(&web);
        EXPECT_TRUE(service.StartHTMLServer(port));
        Publish();
    }
    ~KitchenWebTest() override { service.StopHTMLServer(); }

    // The web calls this for bump, recall and thresholds requests; it publishes after each one,
    // whether or not it succeeded, so waiting displays get the new version.
    bool Act(const TKitchenWeb::TRequest& request)
    {
        bool done = false;
        switch (request.action) {
        case TKitchenWeb::TAction::Bump: done = display.Bump(request.role, request.id); break;
        case TKitchenWeb::TAction::Recall: done = display.Recall(request.role); break;
        case TKitchenWeb::TAction::Thresholds: display.SetThresholds(request.thresholds); done = true; break;
        }
        Publish();
        return done;
    }
    void Publish() { web.Publish(display, display.Roles()); }
    std::uint64_t AddCard(const std::string& role, const std::string& table, const std::string& item)
    {
        TKitchenCard card;
        card.table = table;
        // The waiter name and the extra are written as markup and an attribute break, so the page
        // tests can check they come out escaped.
        card.waiter = "<b>Ann</b>";
        card.number = 0x0301;
        card.sent = Now();
        card.items = {{item, 2, {"x\" onclick=\"alert(1)"}}};
        const std::uint64_t id = display.Add(role, card);
        Publish();
        return id;
    }

    // Members are built in declaration order: the display needs the folder, the web's handler uses
    // the display, and the service needs the exchange.
    TScratchFolder folder;
    TKitchenDisplay display{folder.Path() + kKitchenDisplayFile};
    TKitchenWeb web{[this](const TKitchenWeb::TRequest& request) { return Act(request); }};
    testing::TNoInstances exchange;
    THandheldService service{exchange};
    int port = 0;
};

TEST_F(KitchenWebTest, PagesShowTheRolesAndCardsWithEveryTextEscaped)
{
    AddCard("Kitchen <A>", "7", "Fish & <script>x</script>");
    const std::string index = Ask(port, "/kitchen");
    // The index link encodes the role with %20, while the page request below uses + for the space;
    // both are decoded to the same role.
    EXPECT_NE(index.find("href=\"/kitchen?role=Kitchen%20%3CA%3E\">Kitchen &lt;A&gt;</a>"), std::string::npos) << index;
    const std::string page = Ask(port, "/kitchen?role=Kitchen+%3CA%3E");
    EXPECT_NE(page.find("Fish &amp; &lt;script&gt;x&lt;/script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;b&gt;Ann&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(page.find("x&quot; onclick=&quot;alert(1)"), std::string::npos);
    EXPECT_NE(page.find("data-role=\"Kitchen &lt;A&gt;\""), std::string::npos);
    EXPECT_NE(page.find("Table 7"), std::string::npos);
    EXPECT_NE(page.find("3/1"), std::string::npos);
    EXPECT_EQ(page.find("<script>x"), std::string::npos);
    EXPECT_EQ(Ask(port, "/kitchen/nothing"), "404");
}

TEST_F(KitchenWebTest, ABumpAndARecallReachEveryWaitingDisplayOfTheRole)
{
    const std::uint64_t id = AddCard("Kitchen", "7", "Soup");
    const std::string before = Version(Ask(port, "/kitchen?role=Kitchen"));
    // Two displays wait for a change; the bump from a third answers both.
    auto first = std::async(std::launch::async, [&] { return Get(port, "/kitchen/cards?role=Kitchen&since=" + before); });
    auto second = std::async(std::launch::async, [&] { return Get(port, "/kitchen/cards?role=Kitchen&since=" + before); });
    ModalWaitUntil([&] { return web.Waiting() == 2; });
    EXPECT_EQ(Ask(port, "/kitchen/bump?role=Kitchen&id=" + std::to_string(id)), "Done");
    ModalWaitUntil([&] { return first.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
    for (auto* answer : {&first, &second}) {
        const std::string part = answer->get();
        // A waiting display is answered with just the cards part, under a new version and without
        // the bumped card.
        EXPECT_EQ(part.rfind("<div id=\"cards\"", 0), 0u) << part;
        EXPECT_EQ(part.find("Soup"), std::string::npos);
        EXPECT_NE(Version(part), before);
    }
    // Once a card is bumped, bumping the same id again fails; a recall brings it back, and since=0
    // returns its cards straight away.
    EXPECT_EQ(Ask(port, "/kitchen/bump?role=Kitchen&id=" + std::to_string(id)), "No such card.");
    EXPECT_EQ(Ask(port, "/kitchen/recall?role=Kitchen"), "Done");
    EXPECT_NE(Ask(port, "/kitchen/cards?role=Kitchen&since=0").find("Soup"), std::string::npos);
    EXPECT_EQ(Ask(port, "/kitchen/recall?role=Kitchen"), "Nothing to recall.");
    EXPECT_EQ(Ask(port, "/kitchen/thresholds?role=Kitchen&amber=2&red=4"), "Done");
    EXPECT_EQ(display.Thresholds(), (TKitchenAgeThresholds{2, 4}));
    EXPECT_NE(Ask(port, "/kitchen?role=Kitchen").find("data-amber=\"2\" data-red=\"4\""), std::string::npos);
}

TEST_F(KitchenWebTest, WaitingDisplaysAreBoundedPerAddressAndAnsweredWhenTheirTimeIsUp)
{
    const std::string since = Version(Ask(port, "/kitchen?role=Kitchen"));
    const std::string wait = "/kitchen/cards?role=Kitchen&since=" + since;
    std::vector<std::future<std::string>> waiting;
    // Fills the limit of waiting requests from the default address 127.0.0.1.
    for (std::size_t i = 0; i < TKitchenWeb::kMaxWaitingPerAddress; ++i)
        waiting.push_back(std::async(std::launch::async, [&] { return Get(port, wait); }));
    ModalWaitUntil([&] { return web.Waiting() == TKitchenWeb::kMaxWaitingPerAddress; });
    // One more request from the same address is turned away at once rather than kept waiting.
    EXPECT_EQ(Ask(port, wait), "Too many displays wait from this address; asking again shortly.");
    // Another address still gets in.
    auto other = std::async(std::launch::async, [&] { return Get(port, wait, "127.0.0.2"); });
    ModalWaitUntil([&] { return web.Waiting() == TKitchenWeb::kMaxWaitingPerAddress + 1; });
    // A time kLongestWait ahead makes every waiting request overdue, so all are answered with the
    // unchanged version.
    web.AnswerExpired(std::chrono::steady_clock::now() + TKitchenWeb::kLongestWait);
    EXPECT_EQ(web.Waiting(), 0u);
    EXPECT_EQ(Version(other.get()), since);
    for (auto& answer : waiting)
        EXPECT_EQ(Version(answer.get()), since);
}

TEST_F(KitchenWebTest, OnlyTheAllowedAddressesBump)
{
    const std::uint64_t id = AddCard("Kitchen", "7", "Soup");
    web.SetBumpAddresses(ParseKitchenBumpAddresses("127.0.0.2, 10.1.*"));
    const std::string bump = "/kitchen/bump?role=Kitchen&id=" + std::to_string(id);
    EXPECT_EQ(Ask(port, bump), "Bumping is not allowed from this address.");
    EXPECT_EQ(Ask(port, "/kitchen/recall?role=Kitchen"), "Bumping is not allowed from this address.");
    EXPECT_EQ(display.Cards("Kitchen").open.size(), 1u);
    // The pages stay readable for anyone.
    EXPECT_NE(Ask(port, "/kitchen?role=Kitchen").find("Soup"), std::string::npos);
    EXPECT_EQ(Ask(port, bump, "127.0.0.2"), "Done");
    EXPECT_TRUE(display.Cards("Kitchen").open.empty());
}

TEST(KitchenBumpAddressesTest, PatternsMatchWholeParts)
{
    struct TCase {
        const char* patterns;
        const char* address;
        bool allowed;
    } const cases[] = {
        {"", "192.168.1.5", true},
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
