// A real headless Chromium takes an order and cashes it up through the handheld web server,
// served by a browser-ordering terminal. The terminal network between the two is replaced by a
// direct hand-over in this process; everything else is the program's own.
#include "sales_road.h"

#include "handheld/handheld_service.h"
#include "common/ui/touch_keypad.h"
#include "sales/tables.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/sale_screen.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "sales/transaction_file.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace zentova {
namespace {

using testing::AddBurgerMenu;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

constexpr TSocket kInstanceSocket = 41;

// The instance's side of the messages: page requests go straight to the terminal, which is made
// ready as soon as the controller "starts" it.
class TInProcessInstance : public THandheldExchange {
public:
    explicit TInProcessInstance(TTerminalFixture& terminal) : m_terminal(terminal) {}

    THandheldService* service = nullptr;
    int starts = 0;

    void SendAccepted(TSocket) override {}
    void SendPageRequest(TSocket, const std::string& text) override
    {
        m_terminal.Main().HandlePageRequest(std::string(1, '\x0b') + text);
    }
    void RequestQueued() override {}
    void SendTerminate(TSocket) override {}
    std::optional<THandheldProcess> StartInstance() override
    {
        ++starts;
        QTimer::singleShot(0, [this] {
            if (service->Server())
                service->Server()->ActivateHTML(kInstanceSocket);
        });
        return 1000 + starts;
    }
    void KillProcess(THandheldProcess, int) override {}

private:
    TTerminalFixture& m_terminal;
};

// Runs the browser script in `mode` against a handheld server whose one browser-ordering
// instance is `terminal`; the script's exit code and output.
struct TBrowserRun {
    int exitCode = -1;
    std::string output;
    int starts = 0;
};

TBrowserRun RunChromium(TTerminalFixture& terminal, const QString& mode)
{
    TBrowserRun run;
    TInProcessInstance instance(terminal);
    THandheldService service(instance);
    instance.service = &service;
    int port = 0;
    EXPECT_TRUE(service.StartHTMLServer(port));
    terminal.Main().SetPageSender([&](const std::string& keyAndPage) {
        service.Server()->AddHTMLResponse(std::string(1, '\x0c') + keyAndPage, kInstanceSocket);
    });
    // The terminal network's reading pass hands one request over each time.
    QTimer dispatch;
    QObject::connect(&dispatch, &QTimer::timeout, [&] { service.Server()->SendOneHTMLSubmission(); });
    dispatch.start(5);

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // A browser that stops halfway leaves the terminal in a keypad's wait: cancel what is open,
    // so that the test's own wait gets back.
    QTimer unwind;
    QObject::connect(&unwind, &QTimer::timeout, [&] {
        if (browser.state() != QProcess::NotRunning)
            return;
        if (TTouchKeypadPanel* keypad = ActiveTouchKeypad())
            keypad->Press(TKeypadKey::No);
        terminal.Main().Payment().Panel().TypePrompt()->hide();
        const TAdvancedFunctions& functions = terminal.Main().SaleScreen().AdvancedFunctions();
        for (QWidget* panel : {functions.ItemsPanel(), functions.ReversePanel(), functions.AdvancedPanel()})
            for (const char* name : {"itemsfinishbtn", "revfinishbtn", "advfinishbtn"})
                if (auto* button = panel->findChild<QPushButton*>(name); button && functions.Running())
                    button->click();
    });
    unwind.start(50);
    QStringList arguments{QString(ZENTOVA_TEST_DATA_DIR) + "/handheld_browser.py", QString::number(port)};
    if (!mode.isEmpty())
        arguments << mode;
    browser.start("python3", arguments);
    EXPECT_TRUE(terminal.WaitUntil([&] { return browser.state() == QProcess::NotRunning; }, 180000));
    run.output = browser.readAll().toStdString();
    run.exitCode = browser.exitCode();
    run.starts = instance.starts;
    dispatch.stop();
    service.StopHTMLServer();
    return run;
}

// A browser-ordering terminal with the small test menu and Ann as its waiter.
class THandheldBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("chromium").isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
        terminal.Main().Settings().ApplyNumberOfTables(6);
        AddBurgerMenu(terminal.Main().Sales());
    }
    TTerminalFixture terminal{TTerminalSetup().WithArguments({"client", "html"}).WithData("USR", UsersFile({{"Ann", 111}}))};
};

TEST_F(THandheldBrowserTest, AWaiterOrdersAndCashesUpFromChromium)
{
    const TBrowserRun run = RunChromium(terminal, {});
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // The sale landed in the sales file under the waiter's name, as from the terminal.
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u) << run.output;
    EXPECT_EQ(sales[0].user, "Ann");
    EXPECT_EQ(sales[0].table, 1);
    EXPECT_DOUBLE_EQ(sales[0].gratuity, 1.0);
    EXPECT_DOUBLE_EQ(sales[0].tendered, 20.0);
    EXPECT_TRUE(terminal.Main().Tables().Order(1).lines.empty());
    EXPECT_EQ(run.starts, 1);
}

// "Split Bill" from a phone: the pie is paid as a sale of its own and the burger stays open.
TEST_F(THandheldBrowserTest, AWaiterPaysPartOfATableFromChromium)
{
    const TBrowserRun run = RunChromium(terminal, "split");
    EXPECT_EQ(run.exitCode, 0) << run.output;

    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u) << run.output;
    EXPECT_EQ(sales[0].user, "Ann");
    EXPECT_EQ(sales[0].table, 1);
    EXPECT_EQ(sales[0].order.lines, (TOrderLines{{0, 1, 0, {}}}));
    const ordlisttype& table = terminal.Main().Tables().Order(1);
    EXPECT_EQ(table.lines, (TOrderLines{{0, 0, 0, {}}}));
    EXPECT_EQ(table.owner, 0);
}

} // namespace
} // namespace zentova
