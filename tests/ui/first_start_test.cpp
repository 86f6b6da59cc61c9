// The installation's first start through the program's own dialogs: the modules are chosen and
// the start goes on without a restart; a shop without data starts with the sample restaurant
// (written by the program folder's tool, then sold on) or empty, with its first manager before
// Setup opens; cancelled, nothing of the start stays.
#include "payment_steps.h"
#include "sample_shop_road.h"

#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/ui/sale_payment.h"
#include "shell/module_profile.h"
#include "shell/new_shop.h"
#include "shell/screen_flow.h"
#include "shell/ui/first_start.h"
#include "shell/ui/main_window.h"
#include "store/data_store.h"
#include "store/user_checks.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <unistd.h>

namespace zentova {
namespace {

namespace fs = std::filesystem;

using testing::ChoosePaymentType;
using testing::DrivePayment;
using testing::Keypad;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using enum TKeypadPicture;

// The program folder gets the sample-shop tool beside the program, as both installations ship it.
TTerminalSetup FirstStart(std::function<void(TTerminalFixture&)> answers)
{
    return TTerminalSetup()
        .WithPreparedFolder([](const QString& programDir) {
            QFile::link(QString(ZENTOVA_DIST_DIR) + "/sampleshop", programDir + "/" + kSampleShopProgram);
        })
        .WithFirstStart(std::move(answers));
}

// Saves the module dialog with the Orders module left out, so that what was chosen can be told
// from the sample restaurant's every-module profile.
void ChooseModulesWithoutOrders(TTerminalFixture& terminal)
{
    terminal.Answer("Save", [](QWidget* dialog) {
        auto* orders = dialog->findChild<QCheckBox*>("cfgmod" + QString::number(int(TModule::Orders)) + "box");
        ASSERT_NE(orders, nullptr);
        orders->setChecked(false);
    });
}

// The text of the first alert with this title (an alert is dismissed, no button pressed).
std::string AlertText(const TTerminalFixture& terminal, const std::string& title)
{
    for (const auto& dialog : terminal.Dialogs())
        if (dialog.Title == title && dialog.Pressed.empty() && !dialog.Text.empty())
            return dialog.Text;
    return {};
}

TEST(FirstStartTest, TheSampleRestaurantIsChosenAndSoldOnInTheSameRun)
{
    TTerminalFixture terminal(FirstStart([](TTerminalFixture& t) {
        ChooseModulesWithoutOrders(t);
        t.Answer(kSampleShopChoice);
    }));
    ASSERT_FALSE(terminal.Ended());
    EXPECT_FALSE(terminal.Restarted());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    // The owner's modules stand; the tool only added the shop.
    const auto profile = ReadModuleProfile(DynCompat("BLD"));
    ASSERT_TRUE(profile);
    EXPECT_FALSE(profile->Has(TModule::Orders));
    EXPECT_TRUE(profile->Has(TModule::Sales));
    const std::string told = AlertText(terminal, kNewShopTitle);
    EXPECT_NE(told.find("Anna: 123"), std::string::npos) << told;
    EXPECT_NE(told.find("Sales"), std::string::npos) << told;

    // A waiter sells a lager at table 3 and pays cash; the numbers are this process's own, so
    // that the tickets and receipts of tests running side by side have titles of their own.
    const auto since = fs::file_time_type::clock::now();
    const std::uint32_t first = static_cast<std::uint32_t>(::getpid()) * 10 + 1;
    terminal.Main().Tables().SetOrderCounter(first - 1);
    terminal.Main().Tables().SetTransactionCounter(first - 1);
    terminal.Press("mpsalesarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    for (const char* key : {"log1btn", "log2btn", "log3btn"})
        terminal.Press(key);
    ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
    terminal.Press("tabtable3btn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    terminal.Press("Cold Drinks");
    terminal.Press("Lager");
    const TSalePayment& payment = terminal.Main().Payment();
    ASSERT_TRUE(DrivePayment(terminal, payment,
                             {ChoosePaymentType(payment, "Cash"), Keypad(Gratuity, {"Y"}),
                              Keypad(AmountTendered, {"1", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})},
                             [&] { terminal.Press("salcashnowbtn"); }));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].user, "Anna");
    EXPECT_EQ(sales[0].paymentType, "Cash");
    EXPECT_DOUBLE_EQ(sales[0].tendered, 10);
    EXPECT_EQ(sales[0].order.lines.size(), 1u);
    testing::RemoveQueuedPdfs({"Receipt " + std::to_string(sales[0].number + 1), "Order " + std::to_string(first) + "/1"},
                              since);
}

TEST(FirstStartTest, AnEmptyShopGetsItsManagerBeforeSetupOpens)
{
    TTerminalFixture terminal(FirstStart([](TTerminalFixture& t) {
        t.Answer("Save");
        t.Answer(kEmptyShopChoice);
        // Without a password Setup would be open to everybody: refused, the form stays.
        t.Answer("Create", {"Olivia", ""});
        t.Answer("Create", {"Olivia", "4321"});
    }));
    ASSERT_FALSE(terminal.Ended());
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_NE(AlertText(terminal, kFormErrorTitle).find("without one, Setup is open to everybody"),
              std::string::npos);
    EXPECT_NE(AlertText(terminal, kNewShopTitle).find("Setup And Master Files"), std::string::npos);
    TUsers stored;
    stored.LoadMUsers();
    ASSERT_EQ(stored.Managers().size(), 1u);
    EXPECT_EQ(stored.Managers()[0].name, "Olivia");
    EXPECT_EQ(stored.Managers()[0].password, 4321);
    EXPECT_FALSE(fs::exists(DynCompat("SET")));

    // Setup asks for that password; the wrong one keeps it closed.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    terminal.Answer("Proceed", {"1234"});
    terminal.Answer("Cancel");
    terminal.Press("mpsetarea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    terminal.Answer("Proceed", {"4321"});
    terminal.Press("mpsetarea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
}

// Cancelled at either question, the program ends and the next start asks again from the start.
TEST(FirstStartTest, ACancelledFirstStartLeavesNothingBehind)
{
    const struct {
        const char* label;
        std::function<void(TTerminalFixture&)> answers;
    } cases[] = {
        {"modules", [](TTerminalFixture& t) { t.Answer("Cancel"); }},
        {"shop", [](TTerminalFixture& t) {
             t.Answer("Save");
             t.Answer("Cancel");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TTerminalFixture terminal(FirstStart(c.answers));
        EXPECT_TRUE(terminal.Ended());
        EXPECT_FALSE(terminal.AnswersLeft());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(TDataStore::Current().DynamicDir()))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
}

} // namespace
} // namespace zentova
