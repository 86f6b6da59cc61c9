// A server and client terminals in one process, on the real transport over loopback: each
// terminal has its own tables, users and stock, and the test runs their reading passes.
#include "net/net_set.h"
#include "net/net_set_client.h"
#include "net/net_set_server.h"
#include "net/terminal_sync.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "stock/stock_messages.h"
#include "stock/stock_table.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentova {
namespace {

const std::string kKey = "SYNC4TESTS";
using TClock = std::chrono::steady_clock;

struct TTerminal {
    explicit TTerminal(std::size_t tables = 8, bool html = false)
    {
        tablesObject.InitOrds(tables);
        for (int i = 0; i < 3; ++i)
            users.AddProvisionalUser();
        stock.MutableItems() = {{{{5, 1.25, 45000}, {10, 2.5, 45001}}, "Flour", 1, 1, "Mill", 25},
                                {{{1, 3, 45002}}, "Rum", 11, 1, "", 6}};
        TSyncParts parts;
        parts.tables = &tablesObject;
        parts.users = &users;
        parts.stock = &stock;
        parts.currentScreen = [this] { return screen; };
        parts.reloadTables = [this] { ++tableReloads; };
        parts.print = [this](const TNetworkPrintJob& job) { printed.push_back(job); };
        parts.kitchenCards = [this](const std::string& cards) { kitchenCards.push_back(cards); };
        parts.openDrawer = [this](const std::string& printer) { drawerPulses.push_back(printer); };
        parts.saveStock = [this] { ++stockSaves; };
        // As a part payment settled: the lost client's table keeps only its first line.
        parts.lostClientsTable = [this](std::size_t table) {
            lostTables.push_back(table);
            tablesObject.EditOrder(table).lines.resize(1);
        };
        parts.debugLog = [this](const std::string& text) { log.push_back(text); };
        parts.isHtml = html;
        // The handheld server answers a ready instance only while a browser waits for one.
        parts.handheld.acceptInstance = [this](TSocket socket) {
            instances.push_back(socket);
            if (browserWaits)
                sync->SendActivateHTMLThrough(socket);
        };
        parts.handheld.pageResponse = [this](TSocket socket, const std::string& text) {
            if (std::find(instances.begin(), instances.end(), socket) == instances.end())
                return false;
            responses.push_back(text);
            return true;
        };
        sync = std::make_unique<TTerminalSync>(std::move(parts));
    }

    tsmen sales;
    TTables tablesObject{sales};
    TUsers users;
    TStockTable stock;
    TScreenCode screen = TScreenCode::Login;
    int tableReloads = 0;
    int stockSaves = 0;
    std::vector<std::size_t> lostTables;
    std::vector<TNetworkPrintJob> printed;
    std::vector<std::string> kitchenCards;
    std::vector<std::string> drawerPulses;
    std::vector<std::string> log;
    std::vector<TSocket> instances;
    bool browserWaits = true;
    std::vector<std::string> responses;
    std::unique_ptr<TTerminalSync> sync;
    // A hung terminal: its passes do not run, so it reads nothing.
    bool stopped = false;
};

ordlisttype OrderOf(std::int16_t owner, double discount)
{
    ordlisttype order;
    order.owner = owner;
    order.orderNumber = PackOrderNumber(7, 1);
    order.lines = {{1, 2, 0, {{0.5}}}, {kDiscountCategory, kAmountDiscount, discount, {}}};
    return order;
}

class TerminalSync : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.sync->StartServer(0, kKey));
        port = server.sync->ServerPort();
    }

    TTerminal& AddClient(bool html = false)
    {
        clients.push_back(std::make_unique<TTerminal>(8, html));
        TTerminal& client = *clients.back();
        // A browser-ordering instance starts in its own first state.
        if (html)
            client.screen = TScreenCode::Main;
        EXPECT_TRUE(client.sync->ConnectClient("127.0.0.1", port, kKey, 1));
        const std::size_t expected = clients.size();
        EXPECT_TRUE(PumpUntil([&] { return server.sync->ClientCount() == expected; }));
        return client;
    }

    // Runs every terminal's pass until the condition holds (5 s at most).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = TClock::now() + std::chrono::seconds(5);
        while (TClock::now() < end) {
            Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // A few passes of everyone, for what must not arrive.
    void Settle()
    {
        for (int i = 0; i < 50; ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The holder opens table 4 for user 2, signs the user in and takes the write token, until
    // the other terminal has seen the user.
    bool HoldTokenTableAndUser(TTerminal& holder, TTerminal& other)
    {
        holder.tablesObject.EditOrder(4) = OrderOf(2, -1);
        holder.sync->SendOrderThrough(4);
        holder.users.SignIn(2);
        holder.sync->SendLanActiveThrough(2);
        holder.sync->RequestWrite();
        return PumpUntil([&] { return holder.sync->WriteGranted() && other.users.Users()[2].signedIn; });
    }
    // What reaches a bare client: everything until the first message has come and every
    // terminal has settled.
    std::vector<std::string> SeenAfterSettling(TNetSetClient& observer)
    {
        std::vector<std::string> seen;
        const auto take = [&] {
            for (std::string body = observer.PopPacket(); !body.empty(); body = observer.PopPacket())
                seen.push_back(body);
            return !seen.empty();
        };
        PumpUntil(take);
        Settle();
        take();
        return seen;
    }
    void Pump()
    {
        server.sync->ndread();
        for (auto& client : clients)
            if (!client->stopped)
                client->sync->ndread();
    }

    TTerminal server;
    std::vector<std::unique_ptr<TTerminal>> clients;
    int port = 0;
};


TEST_F(TerminalSync, AnOrderChangeReachesTheServerAndEveryOtherClient)
{
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    b.screen = TScreenCode::Table;
    a.tablesObject.EditOrder(3) = OrderOf(1, 2.5);
    a.tablesObject.EditOrder(3).selectedLine = 1;
    a.sync->SendOrderThrough(3);
    ASSERT_TRUE(PumpUntil([&] { return b.tablesObject.Order(3).owner == 1; }));
    for (TTerminal* terminal : {&server, &b}) {
        const ordlisttype& order = terminal->tablesObject.Order(3);
        EXPECT_EQ(order.lines, OrderOf(1, 2.5).lines);
        EXPECT_EQ(order.lines[1].value, 2.5);
        EXPECT_EQ(order.selectedLine, 0);
        EXPECT_GT(terminal->users.Users()[1].lastSeen, 0);
    }
    EXPECT_GE(b.tableReloads, 1);
    EXPECT_EQ(a.tableReloads, 0);
    // Freeing the table travels the same way.
    a.tablesObject.EditOrder(3).Clear();
    a.sync->SendOrderThrough(3);
    ASSERT_TRUE(PumpUntil([&] { return b.tablesObject.Order(3).IsFree(); }));
    EXPECT_TRUE(server.tablesObject.Order(3).IsFree());
}

TEST_F(TerminalSync, AJoiningClientGetsEverythingOnceBeforeLaterChanges)
{
    TTerminal& a = AddClient();
    a.tablesObject.EditOrder(2) = OrderOf(0, -5);
    a.sync->SendOrderThrough(2);
    a.users.SignIn(0);
    a.sync->SendLanActiveThrough(0);
    ASSERT_TRUE(PumpUntil([&] { return server.users.Users()[0].signedIn && server.tablesObject.Order(2).owner == 0; }));
    server.stock.MutableItems()[0].Batches[1].Quantity = 42;
    // Orders numbered before the join: the joiner, whose count starts at 0, goes on after them.
    server.tablesObject.SetOrderCounter(9);

    TTerminal& joiner = AddClient();
    joiner.stock.MutableItems()[0].Batches[1].Quantity = 0;
    joiner.sync->RequestStartState();
    // A change made right after the join must not be overwritten by the joiner's full state.
    a.tablesObject.EditOrder(2).lines.pop_back();
    a.sync->SendOrderThrough(2);
    ASSERT_TRUE(PumpUntil([&] { return joiner.tablesObject.Order(2).lines.size() == 1; }));
    Settle();
    EXPECT_EQ(joiner.tablesObject.Order(2).lines.size(), 1u);
    EXPECT_EQ(joiner.tablesObject.Order(2).owner, 0);
    EXPECT_TRUE(joiner.users.Users()[0].signedIn);
    EXPECT_FALSE(joiner.users.Users()[1].signedIn);
    EXPECT_EQ(joiner.stock.Item(0).Batches[1].Quantity, 42);
    EXPECT_EQ(joiner.stock.Item(0).Batches[1].UnitPrice, 2.5);
    // Free tables are not sent.
    EXPECT_EQ(joiner.tablesObject.Order(5), ordlisttype{});
    EXPECT_EQ(joiner.tablesObject.OrderCounter(), 9u);
    EXPECT_EQ(a.tablesObject.OrderCounter(), 0u) << "the answer goes to the joiner alone";
}

TEST_F(TerminalSync, CounterAndStockChangesAddUpOnEveryTerminal)
{
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    for (TTerminal* terminal : {&server, &a, &b})
        terminal->tablesObject.SetTransactionCounter(100);
    // Both clients give out a number at the same moment.
    a.sync->SendTmaxThrough(1);
    b.sync->SendTmaxThrough(1);
    a.sync->SendOmaxThrough(3);
    b.sync->SendOmaxThrough(-1);
    // One lowers a batch by 3 while the other raises it by 2.
    stockprrecarray lowered = a.stock.Item(0).Batches;
    lowered[1].Quantity -= 3;
    a.sync->SendStockThrough(StockUpdateMessage(0, lowered, a.stock.Item(0).Batches));
    stockprrecarray raised = b.stock.Item(0).Batches;
    raised[1].Quantity += 2;
    b.sync->SendStockThrough(StockUpdateMessage(0, raised, b.stock.Item(0).Batches));
    // The senders applied their own change locally.
    a.stock.MutableItems()[0].Batches = lowered;
    b.stock.MutableItems()[0].Batches = raised;
    a.tablesObject.SetTransactionCounter(101);
    b.tablesObject.SetTransactionCounter(101);
    a.tablesObject.SetOrderCounter(3);
    b.tablesObject.SetOrderCounter(static_cast<std::uint32_t>(-1));
    const auto settled = [&] {
        for (TTerminal* terminal : {&server, &a, &b})
            if (terminal->tablesObject.TransactionCounter() != 102 || terminal->tablesObject.OrderCounter() != 2 ||
                terminal->stock.Item(0).Batches[1].Quantity != 9)
                return false;
        return true;
    };
    EXPECT_TRUE(PumpUntil(settled));
    Settle();
    for (TTerminal* terminal : {&server, &a, &b}) {
        EXPECT_EQ(terminal->tablesObject.TransactionCounter(), 102u);
        EXPECT_EQ(terminal->tablesObject.OrderCounter(), 2u);
        EXPECT_EQ(terminal->stock.Item(0).Batches[1].Quantity, 9);
        EXPECT_EQ(terminal->stock.Item(0).Batches[0].Quantity, 5);
    }
}

TEST_F(TerminalSync, RequestsAndPrivateAnswersAreNotRelayed)
{
    TTerminal& a = AddClient();
    // A bare client counts what reaches it.
    bool connected = false;
    TNetSetClient observer(port, "127.0.0.1", &connected, nullptr, kKey, 1);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(PumpUntil([&] { return server.sync->ClientCount() == 2; }));
    a.sync->SendRequestWriteThrough();
    a.sync->SendConfirmWriteThrough();
    a.sync->SendRequestTimeThrough();
    a.sync->SendHtmlReady();
    a.sync->SendResponseThrough("key page");
    a.sync->SendPrintDocument({"BM", "Receipt", "Receipt 1", std::string(2, '\0'), -1, -1, -1});
    a.sync->SendKitchenCards("C\tKitchen\to\t1");
    a.sync->SendOpenDrawer("Bar Thermal");
    a.sync->SendRequestAllThrough();
    // Then one relayed message, which must be the first and only one the observer sees.
    a.sync->SendTmaxThrough(5);
    const std::vector<std::string> seen = SeenAfterSettling(observer);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], WriteCounterChange(TNetCode::TransactionCounter, 5));
    // The server acted on them: the print, the instance, its page, the time.
    ASSERT_EQ(server.printed.size(), 1u);
    EXPECT_EQ(server.printed[0].title, "Receipt 1");
    EXPECT_EQ(server.kitchenCards, std::vector<std::string>{"C\tKitchen\to\t1"});
    EXPECT_EQ(server.drawerPulses, std::vector<std::string>{"Bar Thermal"});
    EXPECT_EQ(server.instances.size(), 1u);
    EXPECT_EQ(server.responses, std::vector<std::string>{"key page"});
    EXPECT_TRUE(a.sync->Activated());
}

TEST_F(TerminalSync, TheWriteTokenGoesToOneClientAtATime)
{
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    a.sync->RequestWrite();
    ASSERT_TRUE(PumpUntil([&] { return a.sync->WriteGranted(); }));
    b.sync->RequestWrite();
    Settle();
    EXPECT_FALSE(b.sync->WriteGranted());
    EXPECT_FALSE(server.sync->WriteTokenFree());
    // A confirm from a client that does not hold the token changes nothing.
    b.sync->SendConfirmWriteThrough();
    Settle();
    EXPECT_FALSE(b.sync->WriteGranted());
    a.sync->ReleaseWrite();
    ASSERT_TRUE(PumpUntil([&] { return b.sync->WriteGranted(); }));
    b.sync->ReleaseWrite();
    ASSERT_TRUE(PumpUntil([&] { return server.sync->WriteTokenFree(); }));
}

TEST_F(TerminalSync, NoGrantWhileTheServerShowsItsTransactionListOrInventory)
{
    TTerminal& a = AddClient();
    server.screen = TScreenCode::View;
    a.sync->RequestWrite();
    Settle();
    EXPECT_FALSE(a.sync->WriteGranted());
    EXPECT_TRUE(server.sync->WriteTokenFree());
}

TEST_F(TerminalSync, ALostClientGivesBackTheTokenItsTablesAndItsUsers)
{
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    ASSERT_TRUE(HoldTokenTableAndUser(a, b));
    b.sync->RequestWrite();
    Settle();
    ASSERT_FALSE(b.sync->WriteGranted());
    a.sync->DisconnectClient();
    ASSERT_TRUE(PumpUntil([&] { return b.sync->WriteGranted(); }));
    ASSERT_TRUE(PumpUntil([&] { return b.tablesObject.Order(4).IsFree() && !b.users.Users()[2].signedIn; }));
    // The lines stay as the server settled them before it freed the table: only the table is free.
    EXPECT_EQ(server.lostTables, std::vector<std::size_t>{4});
    const TOrderLines kept = {OrderOf(2, -1).lines[0]};
    EXPECT_EQ(server.tablesObject.Order(4).lines, kept);
    EXPECT_EQ(b.tablesObject.Order(4).lines, kept);
    EXPECT_FALSE(server.users.Users()[2].signedIn);
    // A terminal that starts now gets the free table with its lines, so never sends it back empty.
    b.tablesObject.EditOrder(4).Clear();
    b.sync->RequestStartState();
    ASSERT_TRUE(PumpUntil([&] { return b.tablesObject.Order(4).lines == kept; }));
    EXPECT_TRUE(b.tablesObject.Order(4).IsFree());
}

// A terminal that hangs while holding the token, a table and a user: the server goes on relaying
// past it without waiting, and once it is owed more than its bound it is dropped and gives back
// what it held, as a terminal whose connection is gone does.
TEST_F(TerminalSync, AClientThatStopsReadingIsDroppedAndGivesBackWhatItHeld)
{
    TTerminal& hung = AddClient();
    TTerminal& b = AddClient();
    ASSERT_TRUE(HoldTokenTableAndUser(hung, b));
    hung.stopped = true;
    // Orders of over a megabyte from the other terminal, each relayed to the hung one as well.
    ordlisttype large;
    large.lines = {{1, 2, 0, {std::vector<double>(65535, 0.5)}}, {1, 2, 0, {std::vector<double>(65535, 0.25)}}};
    b.tablesObject.EditOrder(6) = large;
    const std::size_t enough = TNetSetServer::kMaxQueuedBytes / WriteOrder(6, large).size() + 64;
    for (std::size_t sent = 0; sent < enough && server.sync->ClientCount() == 2; ++sent) {
        const auto before = TClock::now();
        b.sync->SendOrderThrough(6);
        ASSERT_TRUE(PumpUntil([&] { return server.sync->MessagesApplied() > sent + 3; })) << sent;
        // Far less than a write to the hung terminal would wait (a slow machine may take a second).
        EXPECT_LT(TClock::now() - before, std::chrono::milliseconds(TNetSetPushPop::kWriteTimeoutMs / 2)) << sent;
    }
    EXPECT_EQ(server.sync->ClientCount(), 1u);
    b.sync->RequestWrite();
    ASSERT_TRUE(PumpUntil([&] { return b.sync->WriteGranted(); }));
    ASSERT_TRUE(PumpUntil([&] { return b.tablesObject.Order(4).IsFree() && !b.users.Users()[2].signedIn; }));
    EXPECT_FALSE(server.users.Users()[2].signedIn);
}

TEST_F(TerminalSync, APresenceUnheardOfForSixMinutesIsSignedOutEverywhere)
{
    TFixedClock clock(46000.5);
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    a.users.SignIn(1);
    a.sync->SendLanActiveThrough(1);
    ASSERT_TRUE(PumpUntil([&] { return b.users.Users()[1].signedIn; }));
    clock.Set(46000.5 + kPresenceExpiryDays * 0.99);
    Settle();
    EXPECT_TRUE(server.users.Users()[1].signedIn);
    clock.Set(46000.5 + kPresenceExpiryDays + 1e-9);
    ASSERT_TRUE(PumpUntil([&] { return !a.users.Users()[1].signedIn && !b.users.Users()[1].signedIn; }));
    EXPECT_FALSE(server.users.Users()[1].signedIn);
}

TEST_F(TerminalSync, TheClientTakesTheServersTime)
{
    TFixedClock clock(46000.25);
    TTerminal& a = AddClient();
    a.sync->SendRequestTimeThrough();
    const auto end = TClock::now() + std::chrono::seconds(5);
    while (server.sync->MessagesApplied() == 0 && TClock::now() < end)
        server.sync->ndread();
    ASSERT_EQ(server.sync->MessagesApplied(), 1u);
    // The answer reaches a client whose own clock is an hour behind.
    clock.Set(46000.25 - 1.0 / 24);
    ASSERT_TRUE(PumpUntil([&] { return a.sync->NetworkTimeOffset() != 0; }));
    EXPECT_NEAR(a.sync->NetworkTimeOffset(), 1.0 / 24, 1e-9);
    EXPECT_NEAR(a.sync->NetworkNow(), 46000.25, 1e-9);
}

TEST_F(TerminalSync, ABrowserOrderingInstanceAnnouncesItselfEveryHalfSecondUntilAccepted)
{
    TFixedClock clock(46000);
    TTerminal& instance = AddClient(true);
    const auto clientPasses = [&](int passes) {
        for (int i = 0; i < passes; ++i)
            instance.sync->ndread();
    };
    const auto serverPasses = [&] {
        for (int i = 0; i < 200; ++i) {
            server.sync->ndread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Only on the sign-in screen (or its own first state) does it announce itself.
    clientPasses(3);
    serverPasses();
    EXPECT_TRUE(server.instances.empty());
    // While no browser waits, the server leaves it unanswered, and it keeps asking.
    server.browserWaits = false;
    instance.screen = TScreenCode::Login;
    clientPasses(3);
    clock.Set(46000 + 0.4 / 86400);
    clientPasses(3);
    serverPasses();
    EXPECT_EQ(server.instances.size(), 1u);
    clientPasses(3);
    EXPECT_FALSE(instance.sync->Activated());
    clock.Set(46000 + 0.51 / 86400);
    clientPasses(3);
    serverPasses();
    EXPECT_EQ(server.instances.size(), 2u);
    clientPasses(3);
    EXPECT_FALSE(instance.sync->Activated());
    // A browser waits: the next announcement is answered; then it is quiet.
    server.browserWaits = true;
    clock.Set(46000 + 1.02 / 86400);
    clientPasses(3);
    serverPasses();
    EXPECT_EQ(server.instances.size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return instance.sync->Activated(); }));
    clock.Set(46000 + 5.0 / 86400);
    clientPasses(3);
    serverPasses();
    EXPECT_EQ(server.instances.size(), 3u);
}

TEST_F(TerminalSync, ALogicalTerminationIsAClientError)
{
    AddClient();
    server.sync->SendLogicalTerminations();
    try {
        PumpUntil([] { return false; });
        FAIL() << "no failure";
    } catch (const ENetError& error) {
        EXPECT_STREQ(error.what(), "Zentova Network Client Error: Logical server termination.");
    }
}

TEST_F(TerminalSync, AServerThatVanishesIsAClientError)
{
    TTerminal& a = AddClient();
    // Gone without a word, as a killed server is.
    server.sync.reset();
    try {
        for (int i = 0; i < 2000; ++i) {
            a.sync->ndread();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "no failure";
    } catch (const ENetError& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind(kClientErrorPrefix, 0), 0u) << text;
        EXPECT_EQ(text.find(kLogicalTermination), std::string::npos) << text;
    }
}

TEST_F(TerminalSync, MalformedOrAimlessMessagesChangeNothing)
{
    TTerminal& a = AddClient();
    TTerminal& b = AddClient();
    const ordlisttype before = b.tablesObject.Order(0);
    std::string cut = WriteOrder(0, OrderOf(1, 1));
    cut.pop_back();
    // A table beyond the receiver's tables, a cut order and an unknown code.
    a.sync->SendResponseThrough("no instance");
    bool connected = false;
    TNetSetClient raw(port, "127.0.0.1", &connected, nullptr, kKey, 1);
    ASSERT_TRUE(connected);
    raw.PushPacket(WriteOrder(200, OrderOf(1, 1)));
    raw.PushPacket(cut);
    raw.PushPacket(std::string(1, '\x06'));
    raw.PushPacket(std::string(1, '\x30'));
    ASSERT_TRUE(PumpUntil([&] { return server.log.size() >= 5; }));
    const auto logged = [&](const std::string& text) {
        return std::count(server.log.begin(), server.log.end(), text);
    };
    EXPECT_EQ(logged("failed to find active html"), 1);
    EXPECT_EQ(logged("network code 6 is invalid"), 1);
    EXPECT_EQ(logged("network code 48 is invalid"), 1);
    EXPECT_EQ(logged("order message of " + std::to_string(cut.size()) + " bytes refused"), 1);
    Settle();
    EXPECT_EQ(b.tablesObject.Order(0), before);
    EXPECT_TRUE(server.tablesObject.Order(0).IsFree());
}

// What only the server may send, and bodies the server cannot read, go no further than the
// server when a client sends them: no terminal restarts, no instance gets a page, the server's
// stock and clock stay, and the other clients see only what came after.
TEST_F(TerminalSync, WhatOnlyTheServerMaySendOrCannotReadGoesNoFurther)
{
    TTerminal& a = AddClient();
    bool connected = false;
    TNetSetClient observer(port, "127.0.0.1", &connected, nullptr, kKey, 1);
    ASSERT_TRUE(connected);
    TNetSetClient rogue(port, "127.0.0.1", &connected, nullptr, kKey, 1);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(PumpUntil([&] { return server.sync->ClientCount() == 3; }));

    std::string cut = WriteOrder(0, OrderOf(1, 1));
    cut.pop_back();
    stockprrecarray many(65535, stockprrec{1, 1, 45000});
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"logical termination", CodeMessage(TNetCode::LogicalTermination)},
        {"page request", WriteTextMessage(TNetCode::PageRequest, "key page")},
        {"instance accepted", CodeMessage(TNetCode::HtmlActivate)},
        {"stock line", StockLineMessage(0, {{99, 1.25, 45000}, {99, 2.5, 45001}})},
        {"network time", WriteNetworkTime(12345)},
        {"cut order", cut},
        {"order for a table nobody has", WriteOrder(200, OrderOf(1, 1))},
        {"stock update claiming 65,535 batches", StockUpdateMessage(0, many, {})},
        {"presence of a user nobody has", WriteLanActive(200, true)},
        {"counter change cut short", WriteCounterChange(TNetCode::TransactionCounter, 3).substr(0, 3)},
        {"unused code", std::string(1, '\x06')},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(rogue.PushPacket(c.message)) << c.name;
    rogue.PushPacket(WriteCounterChange(TNetCode::TransactionCounter, 5));
    const std::vector<std::string> seen = SeenAfterSettling(observer);
    EXPECT_EQ(seen, std::vector<std::string>{WriteCounterChange(TNetCode::TransactionCounter, 5)});
    EXPECT_EQ(a.tablesObject.TransactionCounter(), 5u);
    EXPECT_EQ(server.stock.Items()[0].Batches[0].Quantity, 5);
    EXPECT_EQ(server.sync->NetworkTimeOffset(), 0);
    EXPECT_EQ(server.stockSaves, 0);
    for (TNetCode code : {TNetCode::LogicalTermination, TNetCode::PageRequest, TNetCode::HtmlActivate,
                          TNetCode::StockLine, TNetCode::NetworkTime})
        EXPECT_EQ(std::count(server.log.begin(), server.log.end(),
                             "network code " + std::to_string(static_cast<int>(code)) + " from a client refused"),
                  1)
            << static_cast<int>(code);
}

TEST(TerminalSyncSpeed, PacketCounterFollowsTheSlider)
{
    struct TCase {
        int position, maximum, packets;
        int expected;
    };
    // Below the slider it counts; at the slider it starts again; at the maximum it counts to 255.
    for (const TCase& c : {TCase{3, 10, 3, 3}, TCase{3, 10, 4, 0}, TCase{3, 10, 5, 1}, TCase{0, 10, 2, 0},
                           TCase{10, 10, 300, 255}}) {
        TTerminal server;
        ASSERT_TRUE(server.sync->StartServer(0, kKey));
        server.sync->SetSpeed(c.position, c.maximum);
        bool connected = false;
        TNetSetClient client(server.sync->ServerPort(), "127.0.0.1", &connected, nullptr, kKey, 1);
        ASSERT_TRUE(connected);
        for (int i = 0; i < c.packets; ++i)
            client.PushPacket(WriteCounterChange(TNetCode::OrderCounter, 0));
        const auto end = TClock::now() + std::chrono::seconds(5);
        while (server.sync->MessagesApplied() < static_cast<std::uint64_t>(c.packets) && TClock::now() < end)
            server.sync->ndread();
        EXPECT_EQ(server.sync->PacketsSinceService(), c.expected) << c.position << " " << c.packets;
    }
}

} // namespace
} // namespace zentova
