// How a terminal's run begins and ends in the running terminal: a damaged settings file put
// aside with the repair message, a client's link to its server, and the client shell's power-off
// after the orderly exit.
#include "../printing/fake_print_system.h"
#include "settings_file.h"
#include "terminal_fixture.h"

#include "printing/print_document_thread.h"

#include "shell/power_off.h"
#include "shell/screen_flow.h"
#include "shell/server_link.h"
#include "shell/ui/main_window.h"
#include "sales/payment_types.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <cstring>
#include <future>
#include <memory>

namespace zentova {
namespace {

using testing::SettingsFile;
using testing::TTerminalFixture;
using testing::TTerminalSetup;

// The file cut inside its printer options: behind the six 6-byte option blocks come only the
// two check boxes, the 68-byte font block and the VAT name "Vat" (4 bytes).
std::string SettingsFileCutInsideThePrinterOptions()
{
    const std::string whole = SettingsFile();
    // The offset counts back from the end of the whole file: 1 + 1 + 68 + 4 = 74 bytes of tail
    // plus 6 * 6 = 36 bytes of option blocks, so the options start 110 bytes before the end.
    const std::size_t optionsStart = whole.size() - (1 + 1 + 68 + 4) - 6 * 6;
    // Keeping optionsStart + 6 + 3 bytes leaves the first option block whole and only 3 bytes of
    // the second, so the file ends in the middle of a block.
    return whole.substr(0, optionsStart + 6 + 3);
}

TEST(TerminalStartTest, ADamagedSettingsFileIsPutAsideAndTheProgramEndsWithTheRepairMessage)
{
    const std::string damaged = SettingsFileCutInsideThePrinterOptions();
    // The "OK" answer closes the repair message so the start can run to its end.
    TTerminalFixture terminal(TTerminalSetup().WithData("CFG", damaged).WithAnswer("OK"));
    EXPECT_TRUE(terminal.Ended());
    // Exactly one dialog appears, the repair message, with the title and text checked below.
    ASSERT_EQ(terminal.Dialogs().size(), 1u);
    EXPECT_EQ(terminal.Dialogs()[0].Title, "Trevanel");
    EXPECT_EQ(terminal.Dialogs()[0].Text, kSettingsRepairedMessage);
    // Nothing is lost: the old bytes wait beside the data files, and the next start finds no
    // settings file.
    EXPECT_FALSE(terminal.DataExists("CFG"));
    // The put-aside copy holds the damaged bytes unchanged, under the data name with
    // ".dynamic.damaged" appended.
    EXPECT_EQ(terminal.ReadData("CFG.dynamic.damaged"), damaged);
}

TEST(TerminalStartTest, AFadeSpeedTooSmallForAnyStepStillLetsTheFirstFadeEnd)
{
    // Stored speeds that would move the opacity by nothing (or backwards) every millisecond.
    for (const double stored : {0.01, -4.0}) {
        SCOPED_TRACE(stored);
        // The file is the raw bytes of one double followed by a single zero byte, the same layout
        // that is read back below.
        std::string bytes(reinterpret_cast<const char*>(&stored), sizeof stored);
        bytes += '\0';
        TTerminalFixture terminal(TTerminalSetup().WithData("PER", bytes));
        // Reaching the main screen shows that the fade ended even though the stored speed could
        // not advance the opacity.
        EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
        // The fade into the main menu ended and tuned a speed within the range.
        const std::string saved = terminal.ReadData("PER");
        // The saved file keeps that layout, sizeof(double) + 1 bytes with the tuned speed first.
        ASSERT_EQ(saved.size(), sizeof(double) + 1);
        double speed = 0;
        std::memcpy(&speed, saved.data(), sizeof speed);
        // Both stored values, 0.01 and -4.0, must end between 1.0 and 1.1 inclusive.
        EXPECT_GE(speed, 1.0);
        EXPECT_LE(speed, 1.1);
    }
}

// A stock file of two items without batches, the second one deleted (not listed).
std::string TwoItemStockFile()
{
    std::string bytes;
    for (const auto& [name, listed] : {std::pair<std::string, char>{"Flour", 1}, {"Yeast", 0}}) {
        // Each item starts with a one-byte name length and then the name, e.g. 5 followed by
        // "Flour".
        bytes += static_cast<char>(name.size()) + name;
        bytes += std::string{6, listed, 0};  // unit "units", listed, no supplier
        bytes += std::string(6, '\0') + "\xF0\x3F";  // order unit size 1.0
        bytes += "\xFF\xFF";
    }
    return bytes;
}

TEST(TerminalStartTest, ThePurchaseCounterAndTheInventoryListAreLoaded)
{
    // The purchase file's counter is 17; it holds no records.
    const std::string purchases{17, 0, 0, 0, 0, 0, 0, 0};
    TTerminalFixture terminal(TTerminalSetup().WithData("SPT", purchases).WithData("SCN", TwoItemStockFile()));
    // The counter comes from the 8-byte purchase file, whose first byte is 17, even though no
    // records follow it.
    EXPECT_EQ(terminal.Main().StockPurchases().Counter(), 17u);
    const TInventoryList& list = terminal.Main().Stock().InventoryList();
    // Only the listed item shows: "Yeast" is stored with listed 0, so one row remains.
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.data(list.index(0), Qt::DisplayRole).toString(), "Flour");
}

TEST(TerminalStartTest, ValuesBeyondTheirRangeAreBroughtBackAndTheStaffTold)
{
    // The settings file is built from a default record with two fields out of range: rounding
    // choice 3 and a VAT rate of -5.
    const std::string settings = SettingsFile([](TSettingsRecord& record) {
        record.rounding = static_cast<TRounding>(3);
        record.vatRate = -5;
    });
    // The payment types file opens with a count of 12, then each type as a 4-byte length whose
    // first byte is the name length, the name, and 4 zero bytes.
    std::string paymentTypes{12, 0, 0, 0};
    for (int type = 1; type <= 12; ++type) {
        const std::string name = "Type " + std::to_string(type);
        paymentTypes += std::string{static_cast<char>(name.size()), 0, 0, 0} + name + std::string(4, '\0');
    }
    TTerminalFixture terminal(TTerminalSetup().WithData("CFG", settings).WithData("PAY", paymentTypes));
    // Rounding choice 3 falls back to DontRound, and the VAT rate -5 falls back to 0.
    EXPECT_EQ(terminal.Main().Settings().Record().rounding, TRounding::DontRound);
    EXPECT_EQ(terminal.Main().Settings().Record().vatRate, 0);
    // Of the 12 stored types, 11 are kept.
    EXPECT_EQ(terminal.Main().PaymentTypes().Count(), 11u);
    std::vector<std::string> told;
    // Each "User Information" text is cut at its first comma, so only the part naming the file and
    // the value is compared; the expected order puts the settings before the payment types.
    for (const auto& dialog : terminal.Dialogs())
        if (dialog.Title == "User Information")
            told.push_back(dialog.Text.substr(0, dialog.Text.find(',')));
    EXPECT_EQ(told, (std::vector<std::string>{"The settings file holds the rounding choice 3",
                                              "The settings file holds the VAT rate -5 %",
                                              "The payment types file holds 12 payment types"}));
}

TEST(TerminalStartTest, TheNetworkServerStoresItsOwnNameAtTheStart)
{
    // The stored server name differs from this computer's, so a server start has a name to
    // overwrite.
    const std::string stored = SettingsFile([](TSettingsRecord& r) { r.serverHostName = "another-till"; });
    {
        TTerminalFixture server(TTerminalSetup().WithData("CFG", stored));
        const std::string name = server.Main().Settings().ComputerName();
        ASSERT_FALSE(name.empty());
        // At its start the server writes its own computer name into the record, and the file on
        // disk changes with it.
        EXPECT_EQ(server.Main().Settings().Record().serverHostName, name);
        EXPECT_NE(server.ReadData("CFG"), stored);
    }
    // A sales-only terminal is no server: it keeps the file as it is.
    TTerminalFixture standalone(
        TTerminalSetup().WithModules(std::string("\0\1\0\0\0\0\1", 7)).WithData("CFG", stored));
    // The record and the file keep "another-till" byte for byte.
    EXPECT_EQ(standalone.Main().Settings().Record().serverHostName, "another-till");
    EXPECT_EQ(standalone.ReadData("CFG"), stored);
}

class TFakeServerLink : public TServerLink {
public:
    // Each call is appended to the test's vector so the test can check their order; the vector
    // must outlive the link.
    TFakeServerLink(std::vector<std::string>& calls, bool reachable) : m_calls(calls), m_reachable(reachable) {}
    bool Connect(const std::string& host) override
    {
        m_calls.push_back("connect " + host);
        // Connected() reports the result of the last Connect until Stop clears it.
        m_connected = m_reachable;
        return m_reachable;
    }
    bool Connected() const override { return m_connected; }
    void Start() override { m_calls.push_back("start"); }
    void Stop() override
    {
        m_calls.push_back("stop");
        m_connected = false;
    }

private:
    std::vector<std::string>& m_calls;
    bool m_reachable;
    bool m_connected = false;
};

TEST(TerminalStartTest, AClientConnectsToItsServerBeforeTheFirstScreenAndDropsTheLinkAtTheExit)
{
    const std::string settings = SettingsFile([](TSettingsRecord& r) { r.serverHostName = "till-server"; });
    struct TCase {
        const char* name;
        std::vector<std::string> arguments;
        bool reachable;
        const char* answer; // to "Failed to connect to server: ..."; none when not asked
        bool restarted;
        bool ended;
    };
    // The unreachable cases never reach a screen: "retry" restarts the program, while "cancel" and
    // the browser-ordering instance end it, the latter without asking.
    const TCase cases[] = {
        {"reachable", {"client"}, true, nullptr, false, false},
        {"retry", {"client"}, false, "Retry", true, false},
        {"cancel", {"client"}, false, "Cancel", false, true},
        {"browser-ordering instance", {"client", "html"}, false, nullptr, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        // The factory captures calls and the case by reference, so each link it makes records into
        // this iteration's vector.
        TTerminalSetup setup = TTerminalSetup().WithArguments(c.arguments).WithData("CFG", settings).WithServerLink(
            [&calls, &c] { return std::make_unique<TFakeServerLink>(calls, c.reachable); });
        // An answer is given only where the connect failure is asked about; the browser-ordering
        // instance gets none because no dialog appears.
        if (c.answer)
            setup.WithAnswer(c.answer);
        TTerminalFixture client(setup);
        EXPECT_EQ(client.Restarted(), c.restarted);
        EXPECT_EQ(client.Ended(), c.ended);
        if (!c.reachable) {
            // Every unreachable case makes exactly one connect attempt and never calls Start,
            // including "retry", where the fixture reports a restart instead.
            EXPECT_EQ(calls, (std::vector<std::string>{"connect till-server"}));
            ASSERT_EQ(client.Dialogs().size(), c.answer ? 1u : 0u);
            if (c.answer) {
                EXPECT_EQ(client.Dialogs()[0].Text, "Failed to connect to server: till-server");
            }
            // No screen is reached, so the exit checks below are skipped.
            continue;
        }
        // The link is connected and started before the login screen, the client's first screen.
        EXPECT_EQ(client.Screen(), TScreenCode::Login);
        EXPECT_EQ(calls, (std::vector<std::string>{"connect till-server", "start"}));
        client.Press("logexitbtn");
        EXPECT_TRUE(client.Ended());
        // Pressing exit on the login screen stops the link as its last call.
        EXPECT_EQ(calls.back(), "stop");
    }
}

TEST(TerminalExitTest, AClientShellPowersTheComputerOffWithTheCommandOfItsSettings)
{
    // The set command's file shows the parsing the test expects: the "#" line and the blank line
    // are skipped, and the quotes around now are dropped when the line is split into program and
    // arguments.
    const struct {
        const char* name;
        bool clientShell;
        const char* powerOffFile; // none: no setting
        const char* caption;
        std::vector<std::vector<std::string>> powerOffs;
    } cases[] = {
        {"plain client", false, nullptr, "Exit", {}},
        {"default command", true, nullptr, "Turn\r\nOff", {{"systemctl", "poweroff"}}},
        {"set command", true, "# how this till turns off\n\n/usr/sbin/shutdown -h \"now\"\n",
         "Turn\r\nOff", {{"/usr/sbin/shutdown", "-h", "now"}}},
        {"plain client with a command", false, "shutdown -h now\n", "Exit", {}},
    };
    // Only a client shell powers off: with clientShell false the button keeps "Exit" and no
    // command runs, even when a power-off file exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a local so the settings lambda captures a plain bool by value.
        const bool clientShell = c.clientShell;
        TTerminalSetup setup = TTerminalSetup().WithArguments({"client"}).WithData(
            "CFG", SettingsFile([clientShell](TSettingsRecord& r) { r.clientShell = clientShell; }));
        // Without a power-off file a client shell falls back to "systemctl poweroff".
        if (c.powerOffFile)
            setup.WithData(kPowerOffSettingsFile, c.powerOffFile);
        TTerminalFixture client(setup);
        ASSERT_EQ(client.Screen(), TScreenCode::Login);
        auto* exit = client.Find<QPushButton>("logexitbtn");
        ASSERT_NE(exit, nullptr);
        // The caption shows which exit follows: "Turn\r\nOff" for a client shell, "Exit"
        // otherwise.
        EXPECT_EQ(exit->text().toStdString(), c.caption);
        client.Press("logexitbtn");
        EXPECT_TRUE(client.Ended());
        // PowerOffs lists each command as program then arguments; empty means the computer stayed
        // on.
        EXPECT_EQ(client.PowerOffs(), c.powerOffs);
    }
}

TEST(TerminalExitTest, ARefusedExitLeavesTheComputerOn)
{
    TTerminalFixture client(TTerminalSetup().WithArguments({"client"}).WithData(
        "CFG", SettingsFile([](TSettingsRecord& r) { r.clientShell = true; })));
    // With the change lock on, the press on logexitbtn is refused and the login screen stays.
    client.Flow().SetChangeLock(true);
    client.Press("logexitbtn");
    EXPECT_FALSE(client.Ended());
    EXPECT_EQ(client.Screen(), TScreenCode::Login);
    // The refused request is forgotten: an exit that is not a power-off stays one.
    client.Flow().SetChangeLock(false);
    // Calling MDIExitProc directly, not the button, ends the program with PowerOffs still empty.
    client.Main().MDIExitProc();
    EXPECT_TRUE(client.Ended());
    EXPECT_TRUE(client.PowerOffs().empty());
}

TEST(TerminalExitTest, TheExitWaitsForATicketStillOnItsWayToThePrinter)
{
    TTerminalFixture terminal;
    // The fake print system has one installed printer, "Kitchen".
    auto system = std::make_shared<testing::TFakePrintSystem>();
    system->installed = {"Kitchen"};
    std::promise<void> release;
    // The submit hook blocks the print thread until release is set; share() gives a copyable
    // future, so the lambda holding it stays copyable.
    system->printers["Kitchen"].beforeSubmit = [held = release.get_future().share()] { held.wait(); };
    // The print thread starts before the exit, so its ticket is still held when MDIExitProc runs.
    StartThread<TPrintDocumentThread>(
        system, TPrintRequest{QImage(208, 416, QImage::Format_RGB32), "Order 5/1", "Kitchen", {}, -1, 0, 0});
    bool releasedBeforeTheEnd = false;
    // The timer runs on this thread's event loop, so it can fire only while the exit waits and
    // processes events; it records that the program had not yet ended, then lets the ticket go.
    QTimer::singleShot(300, [&] {
        releasedBeforeTheEnd = !terminal.Ended();
        release.set_value();
    });
    terminal.Main().MDIExitProc();
    EXPECT_TRUE(terminal.Ended());
    EXPECT_TRUE(releasedBeforeTheEnd) << "the program ended while the ticket was held";
    // After the exit no print worker remains, and the held page was submitted rather than dropped.
    EXPECT_EQ(PrintWorkersRunning(), 0);
    ASSERT_EQ(system->Pages().size(), 1u);
    EXPECT_TRUE(system->Pages()[0].submitted);
}

} // namespace
} // namespace zentova
