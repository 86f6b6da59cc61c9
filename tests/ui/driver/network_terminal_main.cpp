// One terminal of the network process tests, driven through its real screens: the server opens
// its "Network Server" screen; a client signs a waiter in, sells at a table again and again and
// prints "sold <number>" for each sale the terminal saved, or stops inside a payment holding the
// write token. The terminal's data folder is the shared one given. A failure of the client's
// link ends the process with exit code 3, where the program would restart itself.
//
//   network_terminal server <shared data folder> <port>
//   network_terminal handheld-server <shared data folder> <port> <program>
//     the server with its handheld server on a free port ("handheld <port>"); the browser-ordering
//     instances it starts are <program> as "client html", on the terminal network's port.
//   network_terminal till <shared data folder> <port> <user> <table>
//     a terminal of its own on the data folder, with a lager rung up at the table ("ready"); at a
//     line on standard input it is paid with "Cash Up Now". A sale that is not saved prints "not saved <what the staff were told>",
//     "counter <transaction counter>", "lager <its stock in the till>" and "usable" when the sale
//     screen can be used again; the next line pays the same order again.
//   network_terminal history <shared data folder> <port>
//     a client on its sales history ("listing <rows>"); at a line on standard input it reverses
//     the first row ("reversed <id>"), at the next it saves ("saved").
//   network_terminal opener <shared data folder> <port> <user> <table>
//     a client whose waiter rings a lager up at the table and stays on the sale screen ("open")
//     until a line comes on standard input.
//   network_terminal watcher <shared data folder> <port>
//     a client on the sign-in screen that prints "table <number> <lines> <owner>" whenever a
//     table's order changes.
//   network_terminal mover <shared data folder> <port> <user> <table>
//     a client whose waiter confirms two lagers at the table ("confirmed"); at each line on
//     standard input (a table number) the waiter opens the table again and moves one lager there
//     with "Move Items", printing "moved" or "refused <what the staff were told>", and confirms.
//   network_terminal splitter <shared data folder> <port> <user> <table> [whole]
//     a client whose waiter confirms two lagers at the table ("confirmed"), opens it again and pays
//     one lager alone with "Split Bill" (whole: both with "Cash Up Now"; "paying" as the payment
//     starts), then "paid <number>" with the table's lines left; a test that names a stopping
//     point (test_stop.h) ends the terminal inside that payment.
//   network_terminal kitchen <shared data folder> <port> <user> <table>
//     a client whose waiter confirms a lager at the table ("confirmed"); at a line on standard
//     input the waiter reverses it with "Reverse Confirmed Item" and confirms ("reversed"), and
//     at the next line the client ends.
//   network_terminal client <shared data folder> <port> <user> <table> <sales> [hold|wait|pause|cue|abandon]
//     hold: a last payment stops at its first prompt ("holding") and is never answered;
//     wait: the client stays on the sign-in screen; pause: the last of the sales stops at its
//     gratuity prompt ("holding") until a line comes on standard input; cue: the sales begin
//     once a line has come; abandon: after the sales a lager is confirmed, then a second one's
//     payment is left at its first prompt ("holding") on a sales timer of 15 s, and once the
//     time-out has ended it, "abandoned <lines of the table>".
#include "../payment_steps.h"
#include "../sales_road.h"
#include "../terminal_fixture.h"

#include "common/error_reporter.h"
#include "net/terminal_network.h"
#include "sales/tables.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/history_screen.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "sales/ui/sale_screen.h"
#include "shell/programs.h"
#include "shell/ui/main_window.h"
#include "stock/sale_dispatch.h"
#include "stock/stock_table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <exception>
#include <iostream>
#include <limits>
#include <string>

#include <poll.h>
#include <unistd.h>

using namespace zentova;
using namespace zentova::testing;

namespace {

void Say(const std::string& line)
{
    std::cout << line << std::endl;
}

// True once standard input has a line or has closed.
bool InputWaiting()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, 0) > 0;
}

// Waits, serving the terminal, for the next line of standard input and takes it.
void AwaitCue(TTerminalFixture& terminal)
{
    while (!InputWaiting())
        terminal.WaitUntil([] { return false; }, 20);
    std::string line;
    std::getline(std::cin, line);
}

TTerminalSetup SharedSetup(const QString& shared, int port, bool client, double timerScale = 1.0)
{
    TTerminalSetup setup;
    setup.TimerScale = timerScale;
    if (client)
        setup.Arguments = {"client"};
    setup.NetworkLink = true;
    setup.NetworkPort = port;
    setup.PrepareFolder = [shared](const QString& programDir) {
        QDir(programDir + "/dynamic").removeRecursively();
        QFile::link(shared, programDir + "/dynamic");
    };
    return setup;
}

int Serve(const QString& shared, int port)
{
    TTerminalFixture terminal(SharedSetup(shared, port, false));
    terminal.Press("mpnsarea");
    if (terminal.Screen() != TScreenCode::Serv)
        return 1;
    Say("serving " + std::to_string(terminal.Main().Network().Sync().ServerPort()));
    // A server that keeps the kitchen display says where its pages are.
    if (const int pages = terminal.Main().KitchenPagesPort())
        Say("kitchen " + std::to_string(pages));
    while (!InputWaiting())
        terminal.WaitUntil([] { return false; }, 50);
    terminal.Press("servdisbtn");
    Say("stopped");
    return 0;
}

// The server with its handheld server; the browser-ordering instances it starts are the
// program in `programFile`, whose data folder is the shared one.
int ServeHandhelds(const QString& shared, int port, const QString& programFile)
{
    qputenv("ZENTOVA_TERMINAL_PORT", QByteArray::number(port));
    SetProgramInvocation(programFile.toStdString(), {});
    TTerminalFixture terminal(SharedSetup(shared, port, false));
    terminal.Press("mpnsarea");
    if (terminal.Screen() != TScreenCode::Serv || !terminal.Main().HandheldServerPort())
        return 1;
    Say("handheld " + std::to_string(terminal.Main().HandheldServerPort()));
    // Terminals and browser-ordering instances as they join and leave.
    std::size_t clients = 0;
    while (!InputWaiting()) {
        terminal.WaitUntil([] { return false; }, 50);
        if (const std::size_t now = terminal.Main().Network().Sync().ClientCount(); now != clients)
            Say("clients " + std::to_string(clients = now));
    }
    terminal.Press("servdisbtn");
    Say("stopped");
    return 0;
}

// Presses "Cash Up Now" and answers nothing: "holding" once the first prompt shows, which is
// once the server granted the token. True once the payment is over, false after `waitMs`.
bool PayUnanswered(TTerminalFixture& terminal, const TSalePayment& payment, int waitMs)
{
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (payment.Panel().TypePrompt()->isVisible()) {
            Say("holding");
            watch.stop();
        }
    });
    watch.start(20);
    terminal.Press("salcashnowbtn");
    return terminal.WaitUntil([&] { return !payment.Running(); }, waitMs);
}

// Rings up a lager on the open sale screen: true once the order holds one line more. The menu
// can be held for a moment (behind an alert, or while the table's lines arrive from the server);
// a press it does not take would leave the lager out of the sale without a word, so the buttons
// are pressed once they can be, and a lager that still did not come is said.
bool PressLager(TTerminalFixture& terminal)
{
    const TTables& tables = terminal.Main().Tables();
    const auto lines = [&tables] { return tables.Order(tables.CurrentIndex()).lines.size(); };
    const auto ready = [&terminal](const char* name) {
        const QWidget* button = terminal.FindWidget(name);
        return button && button->isVisible() && button->isEnabled();
    };
    const std::size_t before = lines();
    bool pressed = false;
    terminal.WaitUntil(
        [&] {
            if (pressed)
                return true;
            if (!ready("Cold Drinks"))
                return false;
            terminal.Press("Cold Drinks");
            if (!ready("Lager"))
                return false;
            terminal.Press("Lager");
            return pressed = true;
        },
        20000);
    if (!pressed || lines() <= before) {
        Say("lager not rung up");
        return false;
    }
    return true;
}

// Signs the waiter in and opens the table; true on the sale screen.
bool OpenTable(TTerminalFixture& terminal, int user, int table)
{
    if (!SignInToTables(terminal, user))
        return false;
    terminal.Press(QString("tabtable%1btn").arg(table));
    return terminal.Screen() == TScreenCode::Sales;
}

// Signs the waiter in, opens the table and rings a lager up; true on the sale screen.
bool RingUpLager(TTerminalFixture& terminal, int user, int table)
{
    return OpenTable(terminal, user, table) && PressLager(terminal);
}

enum class TSaleEnd { Pay, Hold, Pause };

bool Sell(TTerminalFixture& terminal, int user, int table, TSaleEnd end)
{
    const bool hold = end == TSaleEnd::Hold;
    if (!RingUpLager(terminal, user, table))
        return false;
    const TSalePayment& payment = terminal.Main().Payment();
    if (hold) {
        PayUnanswered(terminal, payment, std::numeric_limits<int>::max());
        for (;;)
            terminal.WaitUntil([] { return false; }, 1000);
    }
    // Paused at the gratuity (the token held, the number raised) until the test says go on.
    bool held = false;
    const TStep pause = [&] {
        if (end != TSaleEnd::Pause)
            return true;
        if (!ActiveTouchKeypad())
            return false;
        if (!held)
            Say("holding");
        held = true;
        if (!InputWaiting())
            return false;
        std::string line;
        std::getline(std::cin, line);
        return true;
    };
    const bool paid = DrivePayment(terminal, payment,
                                   {ChoosePaymentType(payment, "Cash"), pause, Keypad(TKeypadPicture::Gratuity, {"0", "Y"}),
                                    Keypad(TKeypadPicture::AmountTendered, {"2", "0", "Y"}),
                                    Keypad(TKeypadPicture::ConfirmCashup, {"Y"})},
                                   [&] { terminal.Press("salcashnowbtn"); }, end == TSaleEnd::Pause ? 300000 : 60000);
    if (!paid || terminal.Screen() != TScreenCode::Login || !payment.LastSavedNumber())
        return false;
    Say("sold " + std::to_string(*payment.LastSavedNumber()));
    return true;
}

// A lager rung up and paid at each cue, on a terminal of its own or on a client: after a save
// that failed, what the terminal holds is said and the next cue pays again.
int Till(const QString& shared, int port, int user, int table, bool client)
{
    TTerminalFixture terminal(SharedSetup(shared, port, client));
    if (!terminal.WaitUntil([&] { return terminal.Main().ChangeScreen(TScreenCode::Login); }, 60000) ||
        !RingUpLager(terminal, user, table))
        return 1;
    Say("ready");
    AwaitCue(terminal);
    const TSalePayment& payment = terminal.Main().Payment();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::size_t dialogs = terminal.Dialogs().size();
        DrivePayment(terminal, payment,
                     {ChoosePaymentType(payment, "Cash"), Keypad(TKeypadPicture::Gratuity, {"0", "Y"}),
                      Keypad(TKeypadPicture::AmountTendered, {"2", "0", "Y"}), Keypad(TKeypadPicture::ConfirmCashup, {"Y"})},
                     [&] { terminal.Press("salcashnowbtn"); }, 60000,
                     [&] { return terminal.Dialogs().size() > dialogs; });
        if (payment.LastSavedNumber() && terminal.Screen() == TScreenCode::Login) {
            Say("sold " + std::to_string(*payment.LastSavedNumber()));
            return 0;
        }
        std::string told;
        for (std::size_t i = dialogs; i < terminal.Dialogs().size(); ++i)
            if (terminal.Dialogs()[i].Title == kSaleNotSavedTitle)
                told = QString::fromStdString(terminal.Dialogs()[i].Text).replace("\r\n", " ").toStdString();
        Say("not saved " + told);
        Say("counter " + std::to_string(terminal.Main().Tables().TransactionCounter()));
        double lager = 0;
        const TStockTable& stock = terminal.Main().Stock();
        if (const auto index = stock.FindStock("Lager"))
            for (const auto& batch : stock.Item(*index).Batches)
                lager += batch.Quantity;
        Say("lager " + QString::number(lager, 'g', 15).toStdString());
        const auto* cashUpNow = terminal.Find<QWidget>("salcashnowbtn");
        if (terminal.Screen() == TScreenCode::Sales && !payment.Running() && cashUpNow && cashUpNow->isEnabled() &&
            terminal.Main().SaleScreen().Panel()->isEnabled())
            Say("usable");
        AwaitCue(terminal);
    }
    return 1;
}

int History(const QString& shared, int port)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    THistoryScreen& screen = terminal.Main().HistoryScreen();
    screen.Open("DAT", kSalesHistoryCaption);
    if (!terminal.Main().ChangeScreen(TScreenCode::View))
        return 1;
    Say("listing " + std::to_string(screen.List()->topLevelItemCount()));
    AwaitCue(terminal);
    if (screen.List()->topLevelItemCount() == 0)
        return 1;
    screen.List()->setCurrentItem(screen.List()->topLevelItem(0));
    const std::string id = screen.List()->topLevelItem(0)->text(2).toStdString();
    terminal.Press("vdelbtn");
    Say("reversed " + id);
    AwaitCue(terminal);
    // Back to the main menu the visit's changes are asked about once more.
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    if (terminal.Screen() == TScreenCode::View)
        return 1;
    Say("saved");
    return 0;
}

// A confirmed lager, then a payment nobody answers, which the abandon time-out ends.
bool Abandon(TTerminalFixture& terminal, int user, int table)
{
    const QString tableButton = QString("tabtable%1btn").arg(table);
    if (!SignInToTables(terminal, user))
        return false;
    terminal.Press(tableButton);
    terminal.Press("Cold Drinks");
    terminal.Press("Lager");
    terminal.Press("salconfirmbtn");
    if (terminal.Screen() != TScreenCode::Login || !SignInToTables(terminal, user))
        return false;
    terminal.Press(tableButton);
    terminal.Press("Lager");
    const TSalePayment& payment = terminal.Main().Payment();
    if (!PayUnanswered(terminal, payment, 120000) ||
        !terminal.WaitUntil([&] { return terminal.Screen() == TScreenCode::Login; }))
        return false;
    Say("abandoned " + std::to_string(terminal.Main().Tables().Order(static_cast<std::size_t>(table - 1)).lines.size()));
    return true;
}

int Sell(const QString& shared, int port, int user, int table, int sales, const QString& then)
{
    // Five minutes of the sales timer are 15 s for the abandoned payment.
    TTerminalFixture terminal(SharedSetup(shared, port, true, then == "abandon" ? 0.05 : 1.0));
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    Say("connected");
    if (then == "cue")
        AwaitCue(terminal);
    for (int sale = 0; sale < sales; ++sale)
        if (!Sell(terminal, user, table, then == "pause" && sale + 1 == sales ? TSaleEnd::Pause : TSaleEnd::Pay))
            return 1;
    if (then == "hold")
        Sell(terminal, user, table, TSaleEnd::Hold);
    if (then == "abandon" && !Abandon(terminal, user, table))
        return 1;
    // Signed out on the sign-in screen until the link fails.
    while (then == "wait")
        terminal.WaitUntil([] { return false; }, 1000);
    return 0;
}

// A waiter at `table` with a lager rung up, left on the sale screen.
int Open(const QString& shared, int port, int user, int table)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (terminal.Screen() != TScreenCode::Login || !RingUpLager(terminal, user, table))
        return 1;
    Say("open");
    AwaitCue(terminal);
    return 0;
}

int Watch(const QString& shared, int port)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    Say("watching");
    const TTables& tables = terminal.Main().Tables();
    std::vector<ordlisttype> seen(tables.Count());
    while (!InputWaiting()) {
        terminal.WaitUntil([] { return false; }, 20);
        for (std::size_t table = 0; table < tables.Count() && table < seen.size(); ++table)
            if (tables.Order(table).lines != seen[table].lines || tables.Order(table).owner != seen[table].owner) {
                seen[table] = tables.Order(table);
                Say("table " + std::to_string(table + 1) + " " + std::to_string(seen[table].lines.size()) + " " +
                    std::to_string(seen[table].owner));
            }
    }
    return 0;
}

// Two lagers confirmed at the table ("confirmed"); true back on the sign-in screen.
bool ConfirmTwoLagers(TTerminalFixture& terminal, int user, int table)
{
    if (terminal.Screen() != TScreenCode::Login || !RingUpLager(terminal, user, table))
        return false;
    terminal.Press("Lager");
    terminal.Press("salconfirmbtn");
    if (terminal.Screen() != TScreenCode::Login)
        return false;
    Say("confirmed");
    return true;
}

// Chooses the first row of the items panel once it lists `count` rows (any number: -1).
TStep ChooseFirstItem(QWidget* items, int count)
{
    return [items, count] {
        auto* list = items->findChild<QListWidget*>("itemsbox");
        if (!items->isVisible() || list->count() == 0 || (count >= 0 && list->count() != count))
            return false;
        list->item(0)->setSelected(true);
        return true;
    };
}

int Move(const QString& shared, int port, int user, int table)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    const QString tableButton = QString("tabtable%1btn").arg(table);
    if (!ConfirmTwoLagers(terminal, user, table))
        return 1;
    for (;;) {
        while (!InputWaiting())
            terminal.WaitUntil([] { return false; }, 20);
        std::string target;
        // Anything but a table number ends it.
        if (!std::getline(std::cin, target) || target.empty() ||
            target.find_first_not_of("0123456789") != std::string::npos)
            return 0;
        if (!SignInToTables(terminal, user))
            return 1;
        terminal.Press(tableButton);
        if (terminal.Screen() != TScreenCode::Sales)
            return 1;
        TAdvancedFunctions& functions = terminal.Main().SaleScreen().AdvancedFunctions();
        QWidget* advanced = functions.AdvancedPanel();
        QWidget* items = functions.ItemsPanel();
        const std::size_t dialogs = terminal.Dialogs().size();
        const std::size_t before = terminal.Main().Tables().Order(static_cast<std::size_t>(table - 1)).lines.size();
        std::vector<std::string> keys;
        for (const char digit : target)
            keys.emplace_back(1, digit);
        keys.emplace_back("Y");
        TStepDriver driver({Keypad(TKeypadPicture::ManagerPassword, {"7", "8", "9", "Y"}),
                            ClickShown(advanced, "advmoveitemsbtn"), ChooseFirstItem(items, -1),
                            ClickShown(items, "itemsmovebtn"), Keypad(TKeypadPicture::Gratuity, keys),
                            ClickShown(items, "itemsfinishbtn"), ClickShown(advanced, "advfinishbtn")});
        terminal.Press("saladvancedbtn");
        if (!terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 60000))
            return 1;
        if (terminal.Dialogs().size() > dialogs)
            Say("refused " + terminal.Dialogs().back().Text);
        else if (terminal.Main().Tables().Order(static_cast<std::size_t>(table - 1)).lines.size() + 1 == before)
            Say("moved");
        terminal.Press("salconfirmbtn");
    }
}

// Two confirmed lagers, one of them paid alone through "Split Bill".
int Split(const QString& shared, int port, int user, int table, bool whole)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (!ConfirmTwoLagers(terminal, user, table) || !OpenTable(terminal, user, table))
        return 1;
    TAdvancedFunctions& functions = terminal.Main().SaleScreen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    QWidget* items = functions.ItemsPanel();
    const TSalePayment& payment = terminal.Main().Payment();
    const TStep paying = [] {
        Say("paying");
        return true;
    };
    std::vector<TStep> steps{ChoosePaymentType(payment, "Cash"), paying, Keypad(TKeypadPicture::Gratuity, {"0", "Y"}),
                             Keypad(TKeypadPicture::AmountTendered, {"2", "0", "Y"}),
                             Keypad(TKeypadPicture::ConfirmCashup, {"Y"})};
    if (!whole)
        steps.insert(steps.begin(), {Keypad(TKeypadPicture::ManagerPassword, {"7", "8", "9", "Y"}),
                                     ClickShown(advanced, "advsplitbillbtn"), ChooseFirstItem(items, 2),
                                     ClickShown(items, "itemspaybtn")});
    TStepDriver driver(std::move(steps));
    terminal.Press(whole ? "salcashnowbtn" : "saladvancedbtn");
    if (!terminal.WaitUntil([&] { return driver.Done() && !functions.Running() && !payment.Running(); }, 60000) ||
        !payment.LastSavedNumber())
        return 1;
    const std::size_t left = terminal.Main().Tables().Order(static_cast<std::size_t>(table - 1)).lines.size();
    Say("paid " + std::to_string(*payment.LastSavedNumber()) + " " + std::to_string(left));
    return 0;
}

// A lager confirmed at the table, then reversed, each sent to the kitchen.
int Kitchen(const QString& shared, int port, int user, int table)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (terminal.Screen() != TScreenCode::Login || !RingUpLager(terminal, user, table))
        return 1;
    terminal.Press("salconfirmbtn");
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    Say("confirmed");
    AwaitCue(terminal);
    if (!OpenTable(terminal, user, table))
        return 1;
    TAdvancedFunctions& functions = terminal.Main().SaleScreen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    QWidget* reverse = functions.ReversePanel();
    TStepDriver driver({Keypad(TKeypadPicture::ManagerPassword, {"7", "8", "9", "Y"}),
                        ClickShown(advanced, "advreverseitembtn"),
                        [reverse] {
                            auto* list = reverse->findChild<QListWidget*>("revitembox");
                            if (!reverse->isVisible() || list->count() == 0)
                                return false;
                            list->setCurrentRow(0);
                            return true;
                        },
                        ClickShown(reverse, "revreversebtn"), ClickShown(reverse, "revfinishbtn"),
                        ClickShown(advanced, "advfinishbtn")});
    terminal.Press("saladvancedbtn");
    if (!terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 60000))
        return 1;
    terminal.Press("salconfirmbtn");
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    Say("reversed");
    AwaitCue(terminal);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QString screens = QDir::tempPath() + "/zentova-network-terminal-" + QString::number(getpid()) + ".json";
    QFile file(screens);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": 1280, "height": 1024,
                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 4)
        return 2;
    // Where the program would restart itself, this terminal ends and its test starts it again.
    SetErrorReporter([](const std::string& className, const std::string& message) {
        Say("client error " + className + ": " + message);
        std::_Exit(3);
    });
    // A failed send raises on the main thread; the program's own handler would restart.
    std::set_terminate([] {
        try {
            if (std::current_exception())
                std::rethrow_exception(std::current_exception());
        } catch (const std::exception& error) {
            Say(std::string("client error ") + error.what());
        } catch (...) {
        }
        std::cout.flush();
        std::_Exit(3);
    });
    const QString shared = arguments[2];
    const int port = arguments[3].toInt();
    int result = 2;
    if (arguments[1] == "server")
        result = Serve(shared, port);
    else if ((arguments[1] == "till" || arguments[1] == "client-till") && arguments.size() == 6)
        result = Till(shared, port, arguments[4].toInt(), arguments[5].toInt(), arguments[1] == "client-till");
    else if (arguments[1] == "opener" && arguments.size() == 6)
        result = Open(shared, port, arguments[4].toInt(), arguments[5].toInt());
    else if (arguments[1] == "watcher")
        result = Watch(shared, port);
    else if (arguments[1] == "splitter" && (arguments.size() == 6 || (arguments.size() == 7 && arguments[6] == "whole")))
        result = Split(shared, port, arguments[4].toInt(), arguments[5].toInt(), arguments.size() == 7);
    else if (arguments[1] == "kitchen" && arguments.size() == 6)
        result = Kitchen(shared, port, arguments[4].toInt(), arguments[5].toInt());
    else if (arguments[1] == "mover" && arguments.size() == 6)
        result = Move(shared, port, arguments[4].toInt(), arguments[5].toInt());
    else if (arguments[1] == "history")
        result = History(shared, port);
    else if (arguments[1] == "handheld-server" && arguments.size() == 5)
        result = ServeHandhelds(shared, port, arguments[4]);
    else if (arguments.size() >= 7)
        result = Sell(shared, port, arguments[4].toInt(), arguments[5].toInt(), arguments[6].toInt(),
                      arguments.size() > 7 ? arguments[7] : QString());
    QFile::remove(screens);
    std::cout.flush();
    std::_Exit(result);
}
