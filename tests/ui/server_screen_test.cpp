// The network server screen of a server terminal with bare transport clients: starting, the
// status and statistics, the statistics part, and stopping in order; a port already taken.
#include "sample_shop_road.h"
#include "settings_file.h"

#include "net/net_key.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "net/socket_layer.h"
#include "net/sync_messages.h"
#include "net/terminal_network.h"
#include "net/ui/server_screen.h"
#include "sales/tables.h"
#include "shell/ui/main_window.h"
#include "shell/version_info.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <QLabel>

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

    auto answer = std::async(std::launch::async, [port] {
        TSocketAddress address;
        SocketResolve("127.0.0.1:" + std::to_string(port), address);
        TSocket socket = SocketOpen(0);
        std::string received;
        if (!SocketConnect(socket, address))
            return received;
        const std::string request = "GET / HTTP/1.0\r\n\r\n";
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
    ASSERT_TRUE(server.WaitUntil([&] { return answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    const std::string page = answer.get();
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK", 0), 0u) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex(R"(<META HTTP-EQUIV="Refresh" CONTENT="0; URL=[0-9a-f]{32}/">)"))) << page;

    server.Press("servdisbtn");
    EXPECT_EQ(server.Main().HandheldServerPort(), 0);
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
