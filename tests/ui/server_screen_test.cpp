// The network server screen of a server terminal with bare transport clients: starting, the
// status and statistics, the statistics part, and stopping in order; a port already taken.
#include "geometry_check.h"
#include "sample_shop_road.h"
#include "settings_file.h"

#include "net/net_key.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "net/socket_layer.h"
#include "net/sync_messages.h"
#include "net/terminal_network.h"
#include "net/ui/server_screen.h"
#include "kitchen/kitchen_web.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "sales/tables.h"
#include "shell/ui/main_window.h"
#include "shell/version_info.h"
#include "store/data_store.h"
#include "store/handheld_limit.h"
#include "kitchen/kitchen_bump_addresses.h"
#include "store/settings.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <regex>
#include <vector>

namespace zentova {
namespace {

using testing::SampleShopSetup;
using testing::TTerminalFixture;

std::string Key()
{
    return NetKey(ProgramVersionInfo().FileVersion);
}

QString Text(const TTerminalFixture& terminal, const char* name)
{
    const auto* label = terminal.Find<QLabel>(name);
    return label ? label->text() : QString("<missing %1>").arg(name);
}

// The answer to a GET as it comes, on a thread of its own.
std::future<std::string> GetLater(int port, const std::string& target)
{
    return std::async(std::launch::async, [port, target] {
        TSocketAddress address;
        SocketResolve("127.0.0.1:" + std::to_string(port), address);
        TSocket socket = SocketOpen(0);
        std::string received;
        if (!SocketConnect(socket, address))
            return received;
        const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
        SocketWrite(socket, request.data(), static_cast<int>(request.size()));
        char buffer[4096];
        while (SocketWaitReadable(socket, 10000)) {
            const int count = SocketRead(socket, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        SocketClose(socket);
        return received;
    });
}

std::string Get(int port, const std::string& target, TTerminalFixture& terminal)
{
    auto answer = GetLater(port, target);
    terminal.WaitUntil([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000);
    return answer.get();
}

TEST(ServerScreen, ServesClientsAndStopsInOrder)
{
    TTerminalFixture server(SampleShopSetup());
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    const int port = server.Main().Network().Sync().ServerPort();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(server.DataExists("RUN"));
    EXPECT_EQ(Text(server, "servstatuslab").toStdString(), ServerStatusText(port, 0));

    std::vector<std::unique_ptr<TNetSetClient>> clients;
    for (int i = 0; i < 3; ++i) {
        bool connected = false;
        clients.push_back(std::make_unique<TNetSetClient>(port, "127.0.0.1", &connected, nullptr, Key(), 1));
        ASSERT_TRUE(connected);
    }
    EXPECT_TRUE(server.WaitUntil([&] {
        return Text(server, "servstatuslab") ==
               "Desktop primary server online on port " + QString::number(port) + " with 3 connections.";
    }));
    EXPECT_TRUE(server.WaitUntil([&] { return Text(server, "servsessionslab") == "3"; }));
    EXPECT_EQ(Text(server, "servdesklab"), "Online");
    EXPECT_EQ(Text(server, "servpdalab"), "Online"); // the handheld server runs with the screen
    EXPECT_TRUE(Text(server, "servloadlab") == "Light" || Text(server, "servloadlab") == "Medium" ||
                Text(server, "servloadlab") == "Heavy");

    // A client's order reaches the server's tables through the running reader.
    ordlisttype order;
    order.owner = 1;
    order.lines = {{0, 0, 0, {}}};
    clients[0]->PushPacket(WriteOrder(2, order));
    EXPECT_TRUE(server.WaitUntil([&] { return server.Main().Tables().Order(2).owner == 1; }));

    QWidget* panel = server.Main().ServScreen().Panel();
    const int windowHeight = panel->window()->height();
    const QPoint middle = panel->window()->geometry().center();
    server.Press("servstatsarea");
    EXPECT_EQ(panel->window()->geometry().center(), middle);
    EXPECT_EQ(Text(server, "servstatsarea"), "Hide Statistics");
    EXPECT_EQ(panel->height(), kServerPanelFullHeight);
    EXPECT_EQ(panel->window()->height(), windowHeight + kServerPanelFullHeight - kServerPanelHeight);
    server.Press("servstatsarea");
    EXPECT_EQ(Text(server, "servstatsarea"), "Show Statistics");
    EXPECT_EQ(panel->height(), kServerPanelHeight);
    EXPECT_EQ(panel->window()->height(), windowHeight);

    server.Press("servdisbtn");
    EXPECT_EQ(server.Screen(), TScreenCode::Main);
    EXPECT_FALSE(server.DataExists("RUN"));
    EXPECT_EQ(Text(server, "servstatuslab"), "Disconnected");
    EXPECT_FALSE(server.Main().Network().Sync().IsServer());
    // Every client was told that the server ends, after what it was relayed.
    for (auto& client : clients) {
        std::vector<std::string> received;
        server.WaitUntil([&] {
            for (std::string body = client->PopPacket(); !body.empty(); body = client->PopPacket())
                received.push_back(body);
            return !received.empty() && received.back() == CodeMessage(TNetCode::LogicalTermination);
        });
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), CodeMessage(TNetCode::LogicalTermination));
    }
    // Users signed in through the network are signed out once the server stops.
    for (const auto& user : server.Main().Users().Users())
        EXPECT_FALSE(user.signedIn);
}

TEST(ServerScreen, APortAlreadyTakenIsReportedAndLeadsBackToTheMainMenu)
{
    TNetSetServer taken(0, Key(), nullptr);
    ASSERT_TRUE(taken.Listening());
    TTerminalFixture::TSetup setup = SampleShopSetup();
    setup.NetworkPort = taken.Port();
    TTerminalFixture blocked(std::move(setup));
    blocked.Press("mpnsarea");
    EXPECT_TRUE(blocked.WaitUntil([&] { return blocked.Screen() == TScreenCode::Main; }));
    ASSERT_FALSE(blocked.Dialogs().empty());
    EXPECT_EQ(blocked.Dialogs().back().Title, "System Error");
    EXPECT_EQ(blocked.Dialogs().back().Text, ServerFailedText(taken.Port()));
    EXPECT_FALSE(blocked.DataExists("RUN"));
    EXPECT_FALSE(blocked.Main().Network().Sync().IsServer());
}

// The handheld server runs while the screen serves: a browser without an ID is sent on to a
// fresh one, and leaving the screen stops it.
TEST(ServerScreen, RunsTheHandheldServerWhileServing)
{
    TTerminalFixture server(SampleShopSetup());
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    const int port = server.Main().HandheldServerPort();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(server.WaitUntil([&] { return Text(server, "servpdalab") == "Online"; }));

    const std::string page = Get(port, "/", server);
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK", 0), 0u) << page;
    // The program names its file version.
    const std::size_t name = page.find("\r\nServer: ");
    ASSERT_NE(name, std::string::npos) << page;
    const std::string serverLine = page.substr(name + 2, page.find("\r\n", name + 2) - name - 2);
    EXPECT_TRUE(serverLine.ends_with("/" + ProgramVersionInfo().FileVersion)) << serverLine;
    EXPECT_EQ(std::ranges::count(ProgramVersionInfo().FileVersion, '.'), 3) << ProgramVersionInfo().FileVersion;
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(<META HTTP-EQUIV="Refresh" CONTENT="0; URL=[0-9a-f]{32}/">)"))) << page;

    server.Press("servdisbtn");
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
}

// A browser-ordering instance that is ready while no browser waits is not answered; once a
// browser waits, its next announcement is, and the browser's requests go to it.
TEST(ServerScreen, AReadyInstanceIsAnsweredOnlyWhileABrowserWaits)
{
    TTerminalFixture server(SampleShopSetup());
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    const int port = server.Main().Network().Sync().ServerPort();
    const int webPort = server.Main().HandheldServerPort();
    bool connected = false;
    TNetSetClient instance(port, "127.0.0.1", &connected, nullptr, Key(), 1);
    ASSERT_TRUE(connected);
    std::vector<std::string> received;
    const auto receive = [&] {
        for (std::string body = instance.PopPacket(); !body.empty(); body = instance.PopPacket())
            received.push_back(body);
    };
    instance.PushPacket(CodeMessage(TNetCode::HtmlReady));
    server.WaitUntil([] { return false; }, 500);
    receive();
    EXPECT_TRUE(received.empty());

    const std::string waiting = Get(webPort, "/0123456789abcdef0123456789abcdef/", server);
    EXPECT_NE(waiting.find("Initializing PDA Client"), std::string::npos) << waiting;
    instance.PushPacket(CodeMessage(TNetCode::HtmlReady));
    EXPECT_TRUE(server.WaitUntil([&] {
        receive();
        return !received.empty();
    }));
    EXPECT_EQ(received, std::vector<std::string>{CodeMessage(TNetCode::HtmlActivate)});

    // The browser's next request reaches this instance as a page request.
    auto page = std::async(std::launch::async, [webPort] {
        TSocketAddress address;
        SocketResolve("127.0.0.1:" + std::to_string(webPort), address);
        TSocket socket = SocketOpen(0);
        if (SocketConnect(socket, address)) {
            const std::string request = "GET /0123456789abcdef0123456789abcdef/next HTTP/1.0\r\n\r\n";
            SocketWrite(socket, request.data(), static_cast<int>(request.size()));
            SocketWaitReadable(socket, 3000);
        }
        SocketClose(socket);
    });
    EXPECT_TRUE(server.WaitUntil([&] {
        receive();
        return received.size() > 1;
    }));
    ASSERT_GT(received.size(), 1u);
    EXPECT_EQ(received[1][0], static_cast<char>(TNetCode::PageRequest));
    EXPECT_NE(received[1].find("/next"), std::string::npos);
    server.Press("servdisbtn");
    page.wait();
}


// The "PDAs" tab as the staff see it after one look at each control.
struct TPdaTab {
    explicit TPdaTab(const TTerminalFixture& terminal)
        : button(terminal.Find<QPushButton>("servministartbtn"))
        , port(terminal.Find<QLineEdit>("servminiportbox"))
        , addresses(terminal.Find<QListWidget>("servaddrbox"))
        , address(terminal.Find<QLabel>("servminiaddrlab"))
        , open(terminal.Find<QWidget>("servtestarea"))
        , status(Text(terminal, "servministatlab"))
        , caption(Text(terminal, "servminilab"))
        , area(Text(terminal, "servdpdaarea"))
        , areaName(terminal.Find<QLabel>("servdpdaarea")->accessibleName())
    {
    }
    QPushButton* button;
    QLineEdit* port;
    QListWidget* addresses;
    QLabel* address;
    QWidget* open;
    QString status, caption, area, areaName;
};

std::vector<std::string> Items(const QListWidget& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.count(); ++i)
        items.push_back(list.item(i)->text().toStdString());
    return items;
}

// The handheld server on the "PDAs" tab: it starts with the screen, lists its addresses, opens
// one in the browser, and is stopped and started by staff; the choice outlasts the screen.
TEST(ServerScreen, ThePdaTabStartsStopsAndShowsTheHandheldServer)
{
    TTerminalFixture::TSetup setup = SampleShopSetup();
    setup.HandheldAddresses = [] { return std::vector<std::string>{"192.0.2.7", "till.shop.lan"}; };
    TTerminalFixture server(std::move(setup));
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    const int port = server.Main().HandheldServerPort();
    ASSERT_GT(port, 0);
    const std::string first = "http://192.0.2.7:" + std::to_string(port) + "/";
    const std::string second = "http://till.shop.lan:" + std::to_string(port) + "/";
    ASSERT_TRUE(server.WaitUntil([&] { return TPdaTab(server).addresses->count() == 2; }));
    {
        TPdaTab tab(server);
        EXPECT_EQ(tab.button->text(), "Stop");
        EXPECT_EQ(tab.status, "Online");
        EXPECT_EQ(tab.caption, "Stop PDA Server");
        EXPECT_EQ(tab.port->text(), QString::number(port)); // the port bound
        EXPECT_FALSE(tab.port->isEnabled());
        EXPECT_EQ(Items(*tab.addresses), (std::vector<std::string>{first, second}));
        EXPECT_EQ(tab.addresses->currentRow(), 1);
        EXPECT_EQ(tab.area, "PDA server:");
        EXPECT_EQ(tab.areaName, tab.area);
        EXPECT_EQ(tab.address->text().toStdString(), first);
        EXPECT_FALSE(tab.address->isHidden());
        EXPECT_TRUE(tab.open->isEnabled());
    }
    EXPECT_TRUE(server.WaitUntil([&] { return Text(server, "servpdalab") == "Online"; }));
    server.Press("servtestarea");
    server.Press("servminiaddrlab");
    EXPECT_EQ(server.OpenedInBrowser(), (std::vector<std::string>{first, first}));

    // The tab as shown: nothing covers another control or is cut off.
    server.Find<QTabWidget>("servpages")->setCurrentIndex(2);
    for (const std::string& problem : testing::GeometryProblems(*server.Main().ServScreen().Panel()->window()))
        ADD_FAILURE() << problem;

    server.Press("servministartbtn");
    {
        TPdaTab tab(server);
        EXPECT_EQ(tab.button->text(), "Start");
        EXPECT_EQ(tab.status, "Offline");
        EXPECT_EQ(tab.caption, "Start PDA Server");
        EXPECT_TRUE(tab.port->isEnabled());
        EXPECT_EQ(tab.addresses->count(), 0);
        EXPECT_TRUE(tab.address->isHidden());
        EXPECT_FALSE(tab.open->isEnabled());
        EXPECT_EQ(tab.area, "PDA secondary server offline.");
        EXPECT_EQ(tab.areaName, tab.area);
    }
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
    EXPECT_EQ(Text(server, "servpdalab"), "Offline");
    EXPECT_EQ(Get(port, "/", server), "");

    // The handheld area presses the button; the list comes back while the server runs.
    server.Press("servdpdaarea");
    EXPECT_EQ(TPdaTab(server).button->text(), "Stop");
    EXPECT_GT(server.Main().HandheldServerPort(), 0);
    EXPECT_TRUE(server.WaitUntil([&] { return TPdaTab(server).addresses->count() == 2; }));
    server.Press("servdpdaarea");
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);

    // Switched off, it stays off the next time the screen opens.
    server.Press("servdisbtn");
    EXPECT_FALSE(server.Main().Settings().NetworkServer().pdaServerEnabled);
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    EXPECT_EQ(TPdaTab(server).button->text(), "Start");
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
    server.Press("servdisbtn");
}

// The "Handhelds:" box bounds the browsers served at once, at once and for the next time the
// screen opens: a browser beyond it is told that every handheld is in use.
TEST(ServerScreen, TheHandheldsBoxBoundsTheBrowsersServedAtOnce)
{
    TTerminalFixture server(SampleShopSetup());
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    auto* box = server.Find<QSpinBox>("servminimaxbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->value(), kDefaultHandheldLimit);
    box->setValue(1);
    EXPECT_EQ(LoadHandheldLimit(DynCompat(kHandheldLimitFile)), 1);
    const int port = server.Main().HandheldServerPort();
    const std::string first = Get(port, "/0123456789abcdef0123456789abcdef/", server);
    EXPECT_NE(first.find("Initializing PDA Client"), std::string::npos) << first;
    const std::string second = Get(port, "/fedcba9876543210fedcba9876543210/", server);
    EXPECT_NE(second.find("All handhelds are in use, try again shortly"), std::string::npos) << second;
    // An ID of markup is not kept: the browser is sent on to a new one.
    const std::string marked = Get(port, "/%3Cb%3E/x", server);
    EXPECT_TRUE(std::regex_search(marked, std::regex(R"(CONTENT="0; URL=[0-9a-f]{32}/">)"))) << marked;
    server.Press("servdisbtn");

    server.Press("mpnsarea");
    EXPECT_EQ(server.Find<QSpinBox>("servminimaxbox")->value(), 1);
    server.Press("servdisbtn");
}

// The kitchen display's pages come from the handheld web server; the "Kitchen bump:" box keeps
// who may bump, and the others only read.
TEST(ServerScreen, TheKitchenPagesAreServedAndOnlyTheAddressesOfTheBoxBump)
{
    TTerminalFixture server(SampleShopSetup());
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    auto* box = server.Find<QLineEdit>("servkitchenbumpbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "");
    box->setText("127.0.0.2");
    emit box->editingFinished();
    EXPECT_EQ(LoadKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile)), "127.0.0.2");

    TKitchenCard card;
    card.table = "4";
    card.waiter = "Ann";
    card.number = 0x0201;
    card.items = {{"Soup <hot>", 1, {}}};
    const std::uint64_t id = server.Main().KitchenDisplay().Add("Kitchen", card);
    server.Main().PublishKitchenDisplay();
    const int port = server.Main().HandheldServerPort();
    EXPECT_NE(Get(port, "/kitchen", server).find(">Kitchen</a>"), std::string::npos);
    EXPECT_NE(Get(port, "/kitchen?role=Kitchen", server).find("Soup &lt;hot&gt;"), std::string::npos);
    const std::string refused = Get(port, "/kitchen/bump?role=Kitchen&id=" + std::to_string(id), server);
    EXPECT_NE(refused.find("Bumping is not allowed from this address."), std::string::npos) << refused;
    EXPECT_EQ(server.Main().KitchenDisplay().Cards("Kitchen").open.size(), 1u);
    server.Press("servdisbtn");

    server.Press("mpnsarea");
    EXPECT_EQ(server.Find<QLineEdit>("servkitchenbumpbox")->text(), "127.0.0.2");
    server.Find<QLineEdit>("servkitchenbumpbox")->setText("");
    emit server.Find<QLineEdit>("servkitchenbumpbox")->editingFinished();
    const std::string done = Get(server.Main().HandheldServerPort(), "/kitchen/bump?role=Kitchen&id=" + std::to_string(id), server);
    EXPECT_NE(done.find("\r\n\r\nDone"), std::string::npos) << done;
    EXPECT_TRUE(server.Main().KitchenDisplay().Cards("Kitchen").open.empty());
    server.Press("servdisbtn");
}

// A terminal that keeps the kitchen display serves its pages on the handheld port of the
// settings as soon as a role is displayed, listing that role at once; the Network Server
// screen's handheld server takes the port over (a display waiting meanwhile is answered, so it
// asks again there) and serves them there, and gives it back when it stops. A port in use is told to the staff. A terminal started with a displayed role serves
// the pages from its first screen on.
TEST(ServerScreen, TheKitchenPagesAreServedWhileARoleIsDisplayedOnThePortOfTheSettings)
{
    {
        TTerminalFixture::TSetup setup = SampleShopSetup();
        setup.HandheldPort = std::nullopt;
        setup.HandheldAddresses = [] { return std::vector<std::string>{}; };
        TTerminalFixture terminal(std::move(setup));
        Tmfrm& main = terminal.Main();
        EXPECT_EQ(main.KitchenPagesPort(), 0) << "no role is displayed";
        int port = 0;
        {
            const TNetSetServer probe(0, Key(), nullptr);
            port = probe.Port();
        }
        main.Settings().NetworkServer().pdaServerPort = port;
        main.Settings().SaveNSC();

        main.KitchenDisplayModes().SetOutput("Bar A", TKitchenOutput::Displayed);
        ASSERT_EQ(main.KitchenPagesPort(), port);
        EXPECT_NE(Get(port, "/kitchen", terminal).find(">Bar A</a>"), std::string::npos);
        EXPECT_NE(Get(port, "/", terminal).find("404"), std::string::npos) << "only the kitchen pages";

        // A display waiting for a change when the port passes over is answered.
        const std::string page = Get(port, "/kitchen?role=Bar%20A", terminal);
        const std::size_t version = page.find("data-version=\"");
        ASSERT_NE(version, std::string::npos);
        auto waiting = GetLater(port, "/kitchen/cards?role=Bar%20A&since=" +
                                          page.substr(version + 14, page.find('"', version + 14) - version - 14));
        ASSERT_TRUE(terminal.WaitUntil([&] { return main.KitchenWeb().Waiting() == 1; }));
        terminal.Press("mpnsarea");
        ASSERT_EQ(terminal.Screen(), TScreenCode::Serv);
        EXPECT_EQ(main.KitchenWeb().Waiting(), 0u);
        EXPECT_EQ(main.HandheldServerPort(), port);
        EXPECT_EQ(main.KitchenPagesPort(), port);
        EXPECT_NE(Get(port, "/kitchen", terminal).find(">Bar A</a>"), std::string::npos);
        terminal.Press("servdisbtn");
        EXPECT_EQ(main.HandheldServerPort(), 0);
        ASSERT_EQ(main.KitchenPagesPort(), port);
        EXPECT_NE(Get(port, "/kitchen?role=Bar%20A", terminal).find("id=\"cards\""), std::string::npos);

        main.KitchenDisplayModes().SetOutput("Bar A", TKitchenOutput::Printed);
        EXPECT_EQ(main.KitchenPagesPort(), 0) << "nothing displayed and no card open";

        TNetSetServer taken(0, Key(), nullptr);
        ASSERT_TRUE(taken.Listening());
        main.Settings().NetworkServer().pdaServerPort = taken.Port();
        main.Settings().SaveNSC();
        const std::size_t dialogs = terminal.Dialogs().size();
        main.KitchenDisplayModes().SetOutput("Kitchen A", TKitchenOutput::Both);
        EXPECT_EQ(main.KitchenPagesPort(), 0);
        const std::string told = "The kitchen display's pages could not be served on port " + std::to_string(taken.Port());
        EXPECT_TRUE(terminal.WaitUntil([&] {
            return terminal.Dialogs().size() > dialogs && terminal.Dialogs().back().Text.starts_with(told);
        })) << (terminal.Dialogs().empty() ? "" : terminal.Dialogs().back().Text);
    }
    TTerminalFixture started(SampleShopSetup().WithData(kKitchenDisplayModesFile, "Displayed\tKitchen B\n"));
    const int startedPort = started.Main().KitchenPagesPort();
    ASSERT_GT(startedPort, 0);
    EXPECT_NE(Get(startedPort, "/kitchen", started).find(">Kitchen B</a>"), std::string::npos);
}

// Without a test port the box shows the port of the settings; a port in use leaves the server
// off, and another typed into the box is used by "Start" and kept.
TEST(ServerScreen, TheHandheldServerListensOnThePortOfTheBox)
{
    TNetSetServer taken(0, Key(), nullptr);
    ASSERT_TRUE(taken.Listening());
    TTerminalFixture::TSetup setup = SampleShopSetup();
    setup.HandheldPort = std::nullopt;
    setup.HandheldAddresses = [] { return std::vector<std::string>{}; };
    TTerminalFixture server(std::move(setup));
    server.Main().Settings().NetworkServer().pdaServerPort = taken.Port();
    server.Main().Settings().SaveNSC();
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
    EXPECT_EQ(TPdaTab(server).button->text(), "Start");
    EXPECT_EQ(TPdaTab(server).status, "Offline");
    EXPECT_EQ(TPdaTab(server).port->text(), QString::number(taken.Port()));
    EXPECT_TRUE(TPdaTab(server).port->isEnabled());

    // 0 in the box: any free port, which the box then shows.
    TPdaTab(server).port->setText("0");
    server.Press("servministartbtn");
    const int free = server.Main().HandheldServerPort();
    EXPECT_GT(free, 0);
    EXPECT_EQ(TPdaTab(server).port->text(), QString::number(free));
    // No address to offer: the server runs without one on the label.
    EXPECT_TRUE(server.WaitUntil([&] { return TPdaTab(server).area == "PDA secondary server also online."; }));
    EXPECT_EQ(TPdaTab(server).areaName, "PDA secondary server also online.");
    EXPECT_TRUE(TPdaTab(server).address->isHidden());
    EXPECT_FALSE(TPdaTab(server).open->isEnabled());
    server.Press("servdisbtn");
    EXPECT_EQ(server.Main().Settings().NetworkServer().pdaServerPort, free);
    EXPECT_TRUE(server.Main().Settings().NetworkServer().pdaServerEnabled);
}

// A name look-up that hangs (a resolver that does not answer) keeps neither the list nor the
// staff waiting: the screen is left while the look-up still runs.
TEST(ServerScreen, LeavingDoesNotWaitForAHangingAddressLookUp)
{
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto looking = std::make_shared<std::atomic<bool>>(false);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    TTerminalFixture::TSetup setup = SampleShopSetup();
    setup.HandheldAddresses = [released, looking, answered] {
        *looking = true;
        // Were the screen to wait for it, the look-up would end by itself after a while.
        released.wait_for(std::chrono::seconds(10));
        *answered = true;
        return std::vector<std::string>{"till-1"};
    };
    TTerminalFixture server(std::move(setup));
    server.Press("mpnsarea");
    ASSERT_EQ(server.Screen(), TScreenCode::Serv);
    ASSERT_TRUE(server.WaitUntil([&] { return looking->load(); }));

    server.Press("servdisbtn");
    EXPECT_EQ(server.Screen(), TScreenCode::Main);
    EXPECT_FALSE(*answered);
    release->set_value();
}

TEST(NetworkClientStart, AClientThatCannotReachItsServerAsksToRetryOrCancel)
{
    struct TCase {
        const char* answer;
        bool restarted, ended;
    };
    // Nothing listens there; the attempts are refused at once.
    const std::string settings = testing::SettingsFile([](TSettingsRecord& record) { record.serverHostName = "127.0.0.2"; });
    for (const TCase& c : {TCase{"Retry", true, false}, TCase{"Cancel", false, true}}) {
        TTerminalFixture::TSetup setup;
        setup.WithArguments({"client"}).WithData("CFG", settings).WithAnswer(c.answer);
        setup.NetworkLink = true;
        setup.NetworkPort = 9;
        TTerminalFixture client(std::move(setup));
        ASSERT_FALSE(client.Dialogs().empty());
        EXPECT_EQ(client.Dialogs().back().Text, "Failed to connect to server: 127.0.0.2");
        EXPECT_EQ(client.Dialogs().back().Pressed, c.answer);
        EXPECT_EQ(client.Restarted(), c.restarted);
        EXPECT_EQ(client.Ended(), c.ended);
        EXPECT_FALSE(client.Main().Network().Sync().IsClient());
    }
}

} // namespace
} // namespace zentova
