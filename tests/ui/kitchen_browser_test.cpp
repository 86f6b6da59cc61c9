// Two kitchen displays in a real headless Chromium, served by the terminal's web server: a
// ticket confirmed on the sale screen appears on both without a reload, a bump on one clears the
// other, "Recall" on the other brings it back, and a reload still shows it; a cancellation shows
// marked, and after a restart (the display read again from its file) both cards are still there.
#include "recording_printer.h"
#include "sales_road.h"

#include "../handheld/no_instances.h"

#include "handheld/handheld_service.h"
#include "kitchen/kitchen_web.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "sales/category_printers.h"
#include "sales/sales_state.h"
#include "shell/ui/main_window.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include "store/data_store.h"

#include <QProcess>
#include <QStandardPaths>

namespace zentova {
namespace {

using testing::AddBurgerMenu;
using testing::SignInToTables;
using testing::TRecordingPrinter;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

TEST(TKitchenBrowserTest, ACardFromTheTillIsBumpedAndRecalledAcrossDisplaysAndKeptWithACancellationOverARestart)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/test installs it)";
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})));
    Tmfrm& main = terminal.Main();
    main.CategoryPrinters().Rebuild({{"Kitchen A", "Cooker"}, {"Kitchen B", "Grill"}, {"Bar A", "Counter"},
                                     {"Order", "No Printing"}, {"Receipt", "Till"}});
    main.Settings().ApplyNumberOfTables(6);
    AddBurgerMenu(main.Sales());
    main.Sales().currentCategory = 0;
    TRecordingPrinter printer;
    main.SetDocumentPrinter(&printer);
    main.KitchenDisplayModes().SetOutput("Kitchen A", TKitchenOutput::Displayed);
    TKitchenCard cancelled;
    cancelled.table = "3";
    cancelled.waiter = "Ann";
    cancelled.items = {{"Pie", 2, {}}};
    main.KitchenDisplay().Add("Kitchen A", cancelled);

    testing::TNoInstances exchange;
    THandheldService service(exchange);
    service.SetKitchenWeb(&main.KitchenWeb());
    int port = 0;
    ASSERT_TRUE(service.StartHTMLServer(port));

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    browser.start("python3", {QString(ZENTOVA_TEST_DATA_DIR) + "/kitchen_browser.py", QString::number(port),
                              "Kitchen A", "Burger"});
    // Both displays wait for a change before the ticket is sent.
    ASSERT_TRUE(terminal.WaitUntil(
        [&] { return main.KitchenWeb().Waiting() >= 2 || browser.state() == QProcess::NotRunning; }, 60000))
        << browser.readAll().toStdString();
    ASSERT_TRUE(SignInToTables(terminal, 0));
    terminal.Press("tabtable2btn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    terminal.Press("Burger");
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);

    ASSERT_TRUE(terminal.WaitUntil([&] { return browser.state() == QProcess::NotRunning; }, 120000));
    const std::string output = browser.readAll().toStdString();
    EXPECT_EQ(browser.exitCode(), 0) << output;
    EXPECT_NE(output.find("second waiting for Burger gone"), std::string::npos) << output;
    // Bumped and recalled: open again, and never on paper.
    ASSERT_EQ(main.KitchenDisplay().Cards("Kitchen A").open.size(), 2u) << output;
    EXPECT_EQ(main.KitchenDisplay().Cards("Kitchen A").open.back().items.front().name, "Burger");
    EXPECT_TRUE(printer.Titles().empty());
    service.StopHTMLServer();
    main.SetDocumentPrinter(nullptr);

    // A restart: the display read again from its file, on a web server of its own.
    TKitchenDisplay restarted(DynCompat(kKitchenDisplayFile));
    TKitchenWeb web([](const TKitchenWeb::TRequest&) { return false; });
    web.Publish(restarted, restarted.Roles());
    THandheldService again(exchange);
    again.SetKitchenWeb(&web);
    ASSERT_TRUE(again.StartHTMLServer(port));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("python3", {QString(ZENTOVA_TEST_DATA_DIR) + "/kitchen_browser.py", QString::number(port), "Kitchen A",
                            "Burger", "Pie"});
    ASSERT_TRUE(terminal.WaitUntil([&] { return check.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAll().toStdString();
    again.StopHTMLServer();
}

} // namespace
} // namespace zentova
