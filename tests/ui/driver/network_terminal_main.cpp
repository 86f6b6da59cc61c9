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
//   network_terminal client <shared data folder> <port> <user> <table> <sales> [hold|wait]
#include "../payment_steps.h"
#include "../sales_road.h"
#include "../terminal_fixture.h"

#include "common/error_reporter.h"
#include "net/terminal_network.h"
#include "sales/tables.h"
#include "sales/ui/sale_payment.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "shell/programs.h"
#include "shell/ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <iostream>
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

TTerminalSetup SharedSetup(const QString& shared, int port, bool client)
{
    TTerminalSetup setup;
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
    while (!InputWaiting())
        terminal.WaitUntil([] { return false; }, 50);
    terminal.Press("servdisbtn");
    Say("stopped");
    return 0;
}

bool Sell(TTerminalFixture& terminal, int user, int table, bool hold)
{
    if (!SignInToTables(terminal, user))
        return false;
    terminal.Press(QString("tabtable%1btn").arg(table));
    if (terminal.Screen() != TScreenCode::Sales)
        return false;
    terminal.Press("Cold Drinks");
    terminal.Press("Lager");
    const TSalePayment& payment = terminal.Main().Payment();
    if (hold) {
        // The press returns only when the payment is over: the prompt is watched meanwhile. It
        // shows once the server granted the token.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (payment.Panel().TypePrompt()->isVisible()) {
                Say("holding");
                watch.stop();
            }
        });
        watch.start(20);
        terminal.Press("salcashnowbtn");
        for (;;)
            terminal.WaitUntil([] { return false; }, 1000);
    }
    const bool paid = DrivePayment(terminal, payment,
                                   {ChoosePaymentType(payment, "Cash"), Keypad(TKeypadPicture::Gratuity, {"0", "Y"}),
                                    Keypad(TKeypadPicture::AmountTendered, {"2", "0", "Y"}),
                                    Keypad(TKeypadPicture::ConfirmCashup, {"Y"})},
                                   [&] { terminal.Press("salcashnowbtn"); });
    if (!paid || terminal.Screen() != TScreenCode::Login)
        return false;
    Say("sold " + std::to_string(terminal.Main().Tables().TransactionCounter()));
    return true;
}

int Sell(const QString& shared, int port, int user, int table, int sales, const QString& then)
{
    TTerminalFixture terminal(SharedSetup(shared, port, true));
    if (terminal.Screen() != TScreenCode::Login)
        return 1;
    Say("connected");
    for (int sale = 0; sale < sales; ++sale)
        if (!Sell(terminal, user, table, false))
            return 1;
    if (then == "hold")
        Sell(terminal, user, table, true);
    // Signed out on the sign-in screen until the link fails.
    while (then == "wait")
        terminal.WaitUntil([] { return false; }, 1000);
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
    else if (arguments[1] == "handheld-server" && arguments.size() == 5)
        result = ServeHandhelds(shared, port, arguments[4]);
    else if (arguments.size() >= 7)
        result = Sell(shared, port, arguments[4].toInt(), arguments[5].toInt(), arguments[6].toInt(),
                      arguments.size() > 7 ? arguments[7] : QString());
    QFile::remove(screens);
    std::cout.flush();
    std::_Exit(result);
}
