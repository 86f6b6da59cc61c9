// Paying from the sale screen in the running terminal: the discount, "Cash Up Now" and "Cash Up
// Later" with their payment type, gratuity, tendered and confirmation prompts, the rounded total,
// and what a paid sale leaves behind: the sales file, the stock and the receipt.
#include "payment_steps.h"
#include "recording_printer.h"
#include "printing/fake_escpos_printer.h"
#include "sales_road.h"
#include "step_driver.h"

#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "printing/escpos_printers.h"
#include "printing/printers.h"
#include "printing/receipt_cells.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_renderer.h"
#include "sales/category_printers.h"
#include "sales/discount.h"
#include "sales/payment_types.h"
#include "sales/sale_button_threads.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "sales/ui/sale_order_list.h"
#include "sales/ui/sale_screen.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/settings.h"
#include "store/user_activity_log.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cfenv>
#include <chrono>

namespace zentova {
namespace {

using testing::ChoosePaymentType;
using testing::DecodeEscPos;
using testing::DrivePayment;
using testing::Keypad;
using testing::kCurrencyKey;
using testing::SignInToTables;
using testing::TRecordingPrinter;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;
using enum TKeypadPicture;

using testing::TStep;

// A terminal whose menu sells a burger (one bun from the stock of five), a steak and three
// items priced for the rounding; the receipt printer is "Till".
class TSalePaymentTest : public ::testing::Test {
protected:
    explicit TSalePaymentTest(double timerScale = 1.0)
        : terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})).WithTimerScale(timerScale))
    {
        Tmfrm& main = terminal.Main();
        main.CategoryPrinters().Rebuild({{"Kitchen A", "Cooker"},
                                         {"Kitchen B", "Grill"},
                                         {"Bar A", "Counter"},
                                         {"Bar B", "Terrace"},
                                         {"Order", "No Printing"},
                                         {"Receipt", "Till"}});
        main.Settings().ApplyNumberOfTables(6);
        tsmen& sales = main.Sales();
        sales.AddMenu("Mains", TCategoryKind::Normal, 0);
        sales.AddItem(0, {9.5, "Burger", {InventoryMaterial("Bun", 0, 1, 6)}, "None"});
        sales.AddItem(0, {25, "Steak", {}, "None"});
        sales.AddItem(0, {12.34, "Soup", {}, "None"});
        sales.AddItem(0, {12.39, "Salad", {}, "None"});
        sales.AddItem(0, {12.5, "Fish", {}, "None"});
        sales.currentCategory = 0;
        stockrec bun;
        bun.Name = "Bun";
        bun.UnitIndex = 6;
        bun.Batches = {{5, 0.4, 1}};
        main.Stock().MutableItems() = {bun};
        main.Stock().RefreshStock();
        // The sales file's counter, from which payments number.
        terminal.WriteData("DAT", std::string("\x29\0\0\0\0\0\0\0", 8));
        main.Tables().SetTransactionCounter(41);
        Settings().gratuityPromptCashUpNow = false;
        Settings().gratuityPromptCashUpLater = false;
        main.SetDocumentPrinter(&printer);
    }
    ~TSalePaymentTest() override { terminal.Main().SetDocumentPrinter(nullptr); }

    TSettingsRecord& Settings() { return terminal.Main().Settings().Record(); }
    TSalePayment& Payment() { return terminal.Main().Payment(); }
    TSaleScreen& Screen() { return terminal.Main().SaleScreen(); }
    TTables& Tables() { return terminal.Main().Tables(); }
    ordlisttype& Order() { return Tables().EditCurrentOrder(); }
    double Buns() { return terminal.Main().Stock().Item(0).Batches.at(0).Quantity; }

    // Opens the table and touches the items; true when the sale screen shows them.
    bool Sell(const std::vector<const char*>& items, int table = 1)
    {
        if (!SignInToTables(terminal, 0))
            return false;
        terminal.Press(QString("tabtable%1btn").arg(table));
        for (const char* item : items)
            terminal.Press(item);
        return terminal.Screen() == TScreenCode::Sales;
    }

    bool Drive(std::vector<TStep> steps, const std::function<void()>& start)
    {
        return DrivePayment(terminal, Payment(), std::move(steps), start);
    }
    bool Press(const char* button, std::vector<TStep> steps)
    {
        return Drive(std::move(steps), [&] { terminal.Press(button); });
    }

    // A step that reads the payment panel's summary while the confirmation is asked.
    TStep ReadSummary(std::vector<std::string>& texts)
    {
        return [this, &texts] {
            if (!Payment().Panel().Summary()->isVisible())
                return false;
            for (const char* caption : {"Total", "Gratuity", "Tot + Grat", "Tendered", "Change", "Type"})
                texts.push_back(Payment().Panel().SummaryText(caption));
            return true;
        };
    }

    TTransArray SalesFile() const { return ReadTransArray("DAT"); }

    // The cells of the receipt of `sale` as it prints.
    TGetReceiptHandler ReceiptCells(const transrec& sale, QImage* picture = nullptr)
    {
        TGetReceiptHandler cells;
        TReceiptOptions options = TReceiptOptions::PrintedReceipt();
        options.cells = &cells;
        const QImage drawn = terminal.Main().ReceiptRenderer().GetReceipt(sale, terminal.Main().ReceiptContext(), options);
        if (picture)
            *picture = drawn;
        return cells;
    }

    TRecordingPrinter printer;
    TTerminalFixture terminal;
};

TEST_F(TSalePaymentTest, CashUpNowTakesGratuityAsksAgainForTooLittleAndSavesTheSale)
{
    Settings().gratuityPromptCashUpNow = true;
    ASSERT_TRUE(Sell({"Burger"}));
    std::vector<std::string> summary;
    bool askedAgain = false;
    ASSERT_TRUE(Press("salcashnowbtn",
                      {Keypad(Gratuity, {"1", "Y"}), Keypad(AmountTendered, {"1", "0", "Y"}),
                       [&] {
                           // 10.00 does not cover 10.50: the same prompt again, empty.
                           TTouchKeypadPanel* keypad = ActiveTouchKeypad();
                           askedAgain = keypad && keypad->State().Options().picture == AmountTendered &&
                                        keypad->State().Outcome() == TTouchOutcome::Pending && keypad->State().Text().empty();
                           return askedAgain;
                       },
                       Keypad(AmountTendered, {"2", "0", "Y"}), ReadSummary(summary), Keypad(ConfirmCashup, {"Y"})}));
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(summary, (std::vector<std::string>{"9.50", "1.00", "10.50", "20.00", "9.50", "Cash"}));

    // Saved: the sales file holds the sale numbered by the raised counter, the bun is gone from
    // the stock and its file, the table is free and the receipt followed the kitchen ticket.
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_EQ(Tables().TransactionCounter(), 42u);
    const TTransArray file = SalesFile();
    ASSERT_EQ(file.size(), 1u);
    const transrec& sale = file[0];
    EXPECT_EQ(sale.number, 42u);
    EXPECT_EQ(sale.table, 0);
    EXPECT_EQ(sale.user, "Ann");
    EXPECT_DOUBLE_EQ(sale.gratuity, 1.0);
    EXPECT_DOUBLE_EQ(sale.tendered, 20.0);
    EXPECT_EQ(sale.paymentType, "Cash");
    ASSERT_EQ(sale.order.lines.size(), 1u);
    EXPECT_EQ(sale.order.lines[0].details, (DetItemArray{{1.0}}));
    EXPECT_DOUBLE_EQ(Buns(), 4);
    TStockTable reloaded{TStockHooks{}};
    reloaded.LoadStock("SCN");
    ASSERT_EQ(reloaded.Items().size(), 1u);
    EXPECT_DOUBLE_EQ(reloaded.Item(0).Batches.at(0).Quantity, 4);
    EXPECT_TRUE(Tables().Order(0).lines.empty());
    EXPECT_EQ(Tables().Order(0).owner, kNoOwner);
    EXPECT_FALSE(Tables().Order(0).payPending);
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Order 1/1 on Cooker", "Receipt 43 on Till"}));
    QImage expected;
    const TGetReceiptHandler cells = ReceiptCells(sale, &expected);
    EXPECT_EQ(printer.prints.back().picture, expected);
    // The panel is gone and its fields are empty again for the next payment.
    EXPECT_FALSE(Payment().Panel().isVisible());
    EXPECT_EQ(Payment().Panel().SummaryText("Tendered"), "-1.00");
}

// The terminal's own printers, with an ESC/POS receipt printer on a fake thermal printer, and
// the payment types "Cash" (opens the drawer) and "Card" (does not).
class TDrawerPaymentTest : public TSalePaymentTest {
protected:
    TDrawerPaymentTest()
    {
        Tmfrm& main = terminal.Main();
        TEscPosPrinters file;
        file.Put({"Thermal", TEscPosConnection::Network, thermal.Address(), kEscPosWideDots, TEscPosCutter::Cuts});
        file.Save();
        main.Printers().LoadEscPosPrinters();
        Settings().Printer(TPrinterRole::Receipt).printerName = "Thermal";
        main.Printers().RefreshPrinters();
        main.SetDocumentPrinter(&main.Printers());
        main.PaymentTypes().Add("Card");
        main.PaymentTypes().SetOpensDrawer("Card", false);
    }

    bool PayWith(const char* item, const std::string& type)
    {
        return Sell({item}) && Press("salcashnowbtn", {ChoosePaymentType(Payment(), type),
                                                       Keypad(AmountTendered, {"5", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})});
    }

    // What each job at the printer held: a picture, and how many drawer pulses.
    std::vector<std::pair<bool, int>> Printed() const
    {
        std::vector<std::pair<bool, int>> printed;
        for (const auto& job : thermal.Jobs()) {
            const auto printout = DecodeEscPos(job.bytes);
            EXPECT_EQ(printout.error, "");
            printed.emplace_back(!printout.picture.isNull(), printout.drawerPulses);
        }
        return printed;
    }

    testing::TFakeEscPosPrinter thermal;
};

TEST_F(TDrawerPaymentTest, TheDrawerOpensAfterTheReceiptOfAPaymentOfATypeThatOpensIt)
{
    ASSERT_TRUE(PayWith("Burger", "Card"));
    ASSERT_TRUE(thermal.WaitForJobs(1));
    ASSERT_TRUE(PayWith("Steak", "Cash"));
    ASSERT_TRUE(thermal.WaitForJobs(3));
    ASSERT_TRUE(terminal.Main().Printers().EscPosSpooler().WaitIdle(std::chrono::seconds(5)));

    // Card: its receipt only. Cash: its receipt, then the pulse.
    EXPECT_EQ(Printed(), (std::vector<std::pair<bool, int>>{{true, 0}, {true, 0}, {false, 1}}));
    EXPECT_EQ(SalesFile().size(), 2u);
}

TEST_F(TDrawerPaymentTest, OpenDrawerIsAnAdvancedFunctionThatIsLogged)
{
    ASSERT_TRUE(Sell({"Burger"}));
    TAdvancedFunctions& functions = Screen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    const auto click = [advanced](const char* name) {
        return [advanced, name] {
            if (!advanced->isVisible())
                return false;
            advanced->findChild<QPushButton*>(name)->click();
            return true;
        };
    };
    testing::TStepDriver driver({click("advdrawerbtn"), click("advfinishbtn")});
    terminal.Press("saladvancedbtn");
    ASSERT_TRUE(terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 10000));
    ASSERT_TRUE(thermal.WaitForJobs(1));
    EXPECT_EQ(DecodeEscPos(thermal.Jobs()[0].bytes).drawerPulses, 1);
    const auto log = terminal.Main().ActivityLog().Get();
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& entry) { return entry.rfind("OpenDrawer(", 0) == 0; }),
              log.end());
    EXPECT_TRUE(SalesFile().empty());
}

// A cash sale while the receipt printer is off: the cashier is told that the drawer did not
// open, the till sells on, and once the printer is back both receipts print once and the drawer
// opens for the later sale only, never for the one long past.
TEST_F(TDrawerPaymentTest, ADrawerThatDidNotOpenIsToldAndNeverOpensLaterForThatSale)
{
    thermal.Refuse();
    const auto drawerTold = [&] {
        const auto& dialogs = terminal.Dialogs();
        return std::count_if(dialogs.begin(), dialogs.end(), [](const auto& dialog) {
            return dialog.Title == "Warning" && dialog.Text.rfind("The cash drawer did not open. The printer Thermal ", 0) == 0;
        });
    };
    ASSERT_TRUE(PayWith("Steak", "Cash"));
    EXPECT_TRUE(terminal.WaitUntil([&] { return drawerTold() == 1; }, 15000));
    thermal.Accept();
    ASSERT_TRUE(PayWith("Burger", "Cash"));
    const auto secondPaid = std::chrono::steady_clock::now();
    ASSERT_TRUE(terminal.WaitUntil([&] { return thermal.Jobs().size() >= 3; }, 15000));
    ASSERT_TRUE(terminal.Main().Printers().EscPosSpooler().WaitIdle(std::chrono::seconds(5)));

    EXPECT_EQ(Printed(), (std::vector<std::pair<bool, int>>{{true, 0}, {true, 0}, {false, 1}}));
    EXPECT_GT(thermal.Jobs()[2].received, secondPaid);
    EXPECT_EQ(drawerTold(), 1);
    EXPECT_EQ(SalesFile().size(), 2u);
}

TEST_F(TSalePaymentTest, CancelledPaymentsLeaveTheOrderOpenAndTheCounterAsItWas)
{
    struct TCase {
        const char* name;
        std::vector<std::string> paymentTypes;
        std::vector<std::string> offered;
    };
    const TCase cases[] = {
        // One payment type is taken without a question; with no gratuity prompt, Cancel at the
        // amount tendered cancels the whole payment.
        {"one type", {"Cash"}, {}},
        // Two types: the prompt offers both and "Don't Pay", which cancels.
        {"two types", {"Cash", "Card"}, {"Cash", "Card", "Don't Pay"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPaymentTypes& types = terminal.Main().PaymentTypes();
        while (types.Count() < c.paymentTypes.size())
            types.Add(c.paymentTypes[types.Count()]);
        ASSERT_TRUE(Sell({"Burger"}));
        std::vector<std::string> offered;
        std::vector<TStep> steps;
        if (c.offered.empty()) {
            steps.push_back(Keypad(AmountTendered, {"N"}));
        } else {
            steps.push_back([&] {
                TPaymentTypePrompt* prompt = Payment().Panel().TypePrompt();
                if (!prompt->isVisible())
                    return false;
                for (TClickArea* label : prompt->Labels())
                    offered.push_back(label->text().toStdString());
                prompt->Labels().back()->Click();
                return true;
            });
        }
        ASSERT_TRUE(Press("salcashnowbtn", std::move(steps)));
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
        EXPECT_EQ(Tables().TransactionCounter(), 41u);
        EXPECT_FALSE(Order().payPending);
        EXPECT_EQ(Order().lines.size(), 2u);
        EXPECT_FALSE(Payment().Panel().isVisible());
        EXPECT_TRUE(terminal.Find<QPushButton>("salconfirmbtn")->isEnabled());
        EXPECT_TRUE(ReadTransArray("DAT").empty());
        EXPECT_TRUE(printer.prints.empty());
        EXPECT_DOUBLE_EQ(Buns(), 5);
        terminal.Press("saldiscardbtn");
    }
}

TEST_F(TSalePaymentTest, CashUpLaterPrintsTheBillAndPaysOnTheNextOpening)
{
    ASSERT_TRUE(Sell({"Steak", "Steak"}, 3));
    ASSERT_TRUE(Press("saldiscountbtn", {Keypad(DiscountAmount, {"%", "1", "0", "Y"})}));
    ASSERT_EQ(Order().lines.size(), 4u);
    EXPECT_EQ(Order().lines.back(), (tordlistitem{kDiscountCategory, 0, -10, {}}));

    terminal.Press("salcashlaterbtn");
    // Confirmed and left: the table stays Ann's, waiting for payment, and the bill is printed.
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_EQ(Tables().Order(2).owner, 0);
    EXPECT_TRUE(Tables().Order(2).payPending);
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Order 1/1 on Cooker", "Order 1/2 on Cooker", "Receipt 0 on Till"}));
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    EXPECT_TRUE(ReadTransArray("DAT").empty());

    std::vector<std::string> summary;
    ASSERT_TRUE(Drive({Keypad(AmountTendered, {"5", "0", "Y"}), ReadSummary(summary), Keypad(ConfirmCashup, {"Y"})},
                      [&] {
                          // Opening the table starts the payment, which may end and leave the sale
                          // screen before the press returns: what it did is checked below.
                          ASSERT_TRUE(SignInToTables(terminal, 0));
                          terminal.Press("tabtable3btn");
                      }));
    EXPECT_EQ(summary, (std::vector<std::string>{"45.00", "0.00", "45.00", "50.00", "5.00", "Cash"}));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    const TTransArray file = SalesFile();
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].number, 42u);
    EXPECT_EQ(file[0].table, 2);
    EXPECT_EQ(Tables().Order(2).owner, kNoOwner);
    // The bill's kitchen tickets are not printed again; the receipt shows the percentage.
    ASSERT_EQ(printer.prints.size(), 4u);
    EXPECT_EQ(printer.Titles().back(), "Receipt 43 on Till");
    QImage expected;
    const TGetReceiptHandler cells = ReceiptCells(file[0], &expected);
    EXPECT_EQ(printer.prints.back().picture, expected);
    bool discountRow = false;
    for (int row = 0; row < cells.RowCount(); ++row) {
        if (cells.GetCell(0, row) == "Discount at 10%") {
            discountRow = true;
            EXPECT_EQ(cells.GetCell(2, row), "-5.00");
        }
    }
    EXPECT_TRUE(discountRow);
}

TEST_F(TSalePaymentTest, DiscountNeedsTheManagerAndComesOncePerBill)
{
    struct TCase {
        const char* name;
        std::string managers;
        TOrderLines lines;
        std::vector<TStep> steps;
        const char* alert;
        // The discount line the order ends with, if any.
        std::optional<tordlistitem> discount;
        std::uint16_t selected;
    };
    const tordlistitem oneOff{kDiscountCategory, kAmountDiscount, -1, {}};
    const TCase cases[] = {
        {"amount", "", {}, {Keypad(DiscountAmount, {"2", ".", "5", "Y"})}, "",
         tordlistitem{kDiscountCategory, kAmountDiscount, -2.5, {}}, 1},
        {"percent chosen, then amount again", "", {},
         {Keypad(DiscountAmount, {"%", "5", kCurrencyKey, "Y"})}, "",
         tordlistitem{kDiscountCategory, kAmountDiscount, -5, {}}, 1},
        {"cancel takes the line away", "", {}, {Keypad(DiscountAmount, {"5", "N"})}, "", std::nullopt, 1},
        {"the manager's password", UsersFile({{"Owner", 4321}}),
         {},
         {Keypad(ManagerPassword, {"4", "3", "2", "1", "Y"}), Keypad(DiscountAmount, {"3", "Y"})},
         "",
         tordlistitem{kDiscountCategory, kAmountDiscount, -3, {}},
         1},
        {"a wrong password", UsersFile({{"Owner", 4321}}), {}, {Keypad(ManagerPassword, {"1", "Y"})},
         "Invalid Manager Password", std::nullopt, 1},
        // The existing discount is selected: the row after the confirmed burger and the marker.
        {"a second discount", "", {{0, 0, 0, {{1.0}}}, oneOff}, {}, "Only one discount per bill is allowed.", oneOff,
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.WriteData("MSR", c.managers);
        terminal.Main().Users().LoadMUsers();
        Tables().EditOrder(0).lines = c.lines;
        ASSERT_TRUE(Sell({"Burger"}));
        ASSERT_TRUE(Press("saldiscountbtn", c.steps));
        EXPECT_EQ(SalesAlertText(), c.alert);
        const std::optional<std::size_t> discount = DiscountLineIndex(Order().lines);
        ASSERT_EQ(discount.has_value(), c.discount.has_value());
        if (discount) {
            EXPECT_EQ(Order().lines[*discount], *c.discount);
        }
        EXPECT_EQ(Order().selectedLine, c.selected);
        // The menu comes back at once, or when the alert goes.
        EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Find<QPushButton>("saldiscountbtn")->isEnabled(); }));
        terminal.Press("saldiscardbtn");
        Tables().EditOrder(0) = {};
    }
}

TEST_F(TSalePaymentTest, TotalsAreRoundedAndPaymentsNumberedOneAfterAnother)
{
    struct TCase {
        const char* item;
        TRounding rounding;
        bool down;
        std::vector<std::string> tendered;
        const char* total;
    };
    const TCase cases[] = {
        {"Soup", TRounding::Nearest10Cents, false, {"1", "2", ".", "3", "Y"}, "12.30"},
        {"Salad", TRounding::Nearest10Cents, true, {"1", "2", ".", "3", "Y"}, "12.30"},
        // A tie goes to the even neighbour.
        {"Fish", TRounding::Nearest100Cents, false, {"1", "2", "Y"}, "12.00"},
        {"Salad", TRounding::DontRound, true, {"1", "2", ".", "3", "9", "Y"}, "12.39"},
    };
    std::uint32_t number = 42;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        Settings().rounding = c.rounding;
        Settings().alwaysRoundDown = c.down;
        ASSERT_TRUE(Sell({c.item}));
        std::vector<std::string> summary;
        // Exactly the rounded total is enough.
        ASSERT_TRUE(Press("salcashnowbtn",
                          {Keypad(AmountTendered, c.tendered), ReadSummary(summary), Keypad(ConfirmCashup, {"Y"})}));
        ASSERT_EQ(summary.size(), 6u);
        EXPECT_EQ(summary[0], c.total);
        EXPECT_EQ(summary[4], "0.00");
        EXPECT_EQ(std::fegetround(), FE_TONEAREST);
        const TTransArray file = SalesFile();
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(file[file.size() - 1].number, number++);
        EXPECT_EQ(file[file.size() - 1].rounding, static_cast<std::uint8_t>(c.rounding));
    }
    EXPECT_EQ(printer.Titles().back(), "Receipt 46 on Till");
}

// The amount printed at the right edge on the row of a footer label ("Tot", "Chan" ...).
std::string FooterAmount(const TReceiptLayout& layout, const std::string& label)
{
    const int row = layout.RowOf(label);
    for (const TReceiptText& text : row < 0 ? std::vector<TReceiptText>{} : layout.Row(row))
        if (text.right == kReceiptWidth && text.text != label)
            return text.text;
    return {};
}

TEST_F(TSalePaymentTest, TheTotalOnTheScreenIsEnoughToTheCentAndPrintsNoChange)
{
    tsmen& sales = terminal.Main().Sales();
    sales.AddItem(0, {1.10, "Tea", {}, "None"});
    sales.AddItem(0, {0.10, "Mint", {}, "None"});
    sales.AddItem(0, {0.20, "Lemon", {}, "None"});
    sales.AddItem(0, {8.69, "Pie", {}, "None"});
    sales.AddItem(0, {49.99, "Platter", {}, "None"});
    Settings().vatRate = 15;
    struct TCase {
        const char* name;
        std::vector<const char*> items;
        bool vatOnTop;
        bool tenPercentOff;
        std::vector<std::string> keys;
        const char* total;
    };
    const TCase cases[] = {
        {"3 x 1.10", {"Tea", "Tea", "Tea"}, false, false, {"3", ".", "3", "Y"}, "3.30"},
        {"0.10 + 0.20", {"Mint", "Lemon"}, false, false, {".", "3", "Y"}, "0.30"},
        {"8.69 with 15 % VAT on top", {"Pie"}, true, false, {"9", ".", "9", "9", "Y"}, "9.99"},
        {"10 % off 49.99", {"Platter"}, false, true, {"4", "4", ".", "9", "9", "Y"}, "44.99"},
        // 0.115 shows 0.12; the change is 0.00, not the 0.005 left over.
        {"0.10 with 15 % VAT on top", {"Mint"}, true, false, {".", "1", "2", "Y"}, "0.12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings().pricesIncludeVat = !c.vatOnTop;
        ASSERT_TRUE(Sell(c.items));
        if (c.tenPercentOff) {
            ASSERT_TRUE(Press("saldiscountbtn", {Keypad(DiscountAmount, {"%", "1", "0", "Y"})}));
        }
        std::vector<std::string> summary;
        ASSERT_TRUE(Press("salcashnowbtn",
                          {Keypad(AmountTendered, c.keys), ReadSummary(summary), Keypad(ConfirmCashup, {"Y"})}));
        EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
        ASSERT_EQ(summary.size(), 6u);
        EXPECT_EQ(summary[0], c.total);
        EXPECT_EQ(summary[3], c.total);
        EXPECT_EQ(summary[4], "0.00");

        // The stored sale prints the total that was paid, and no change.
        const TTransArray file = SalesFile();
        ASSERT_FALSE(file.empty());
        const transrec& sale = file[file.size() - 1];
        EXPECT_EQ(DoubleToStr(sale.tendered), c.total);
        TReceiptLayout layout;
        TReceiptOptions options = TReceiptOptions::PrintedReceipt();
        options.layout = &layout;
        const QImage reprint = terminal.Main().ReceiptRenderer().GetReceipt(sale, terminal.Main().ReceiptContext(), options);
        EXPECT_EQ(printer.prints.back().picture, reprint);
        EXPECT_EQ(FooterAmount(layout, "Tot"), c.total);
        EXPECT_EQ(FooterAmount(layout, "Chan"), "0.00");
    }
}

TEST_F(TSalePaymentTest, AnItemTheMenuDoesNotHoldIsReportedAndTheScreenGivenBack)
{
    ASSERT_TRUE(Sell({"Steak"}));
    // A line of another menu: this one has no category 7.
    Order().lines.push_back({7, 0, 0, {}});
    for (const char* button : {"salconfirmbtn", "salcashnowbtn"}) {
        SCOPED_TRACE(button);
        const std::size_t seen = terminal.Dialogs().size();
        terminal.Answer("OK");
        terminal.Press(button);
        ASSERT_EQ(terminal.Dialogs().size(), seen + 1);
        EXPECT_EQ(terminal.Dialogs().back().Title, "Error");
        EXPECT_EQ(terminal.Dialogs().back().Text, "Non-Existent Menu Item");
        EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
        EXPECT_FALSE(Payment().Running());
        for (const char* control : {"salconfirmbtn", "salcashnowbtn", "saldiscardbtn", "Burger"})
            EXPECT_TRUE(terminal.Find<QPushButton>(control)->isEnabled()) << control;
    }
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    EXPECT_TRUE(ReadTransArray("DAT").empty());
}

TEST_F(TSalePaymentTest, MissingStockRefusesThePaymentOrSavesNothing)
{
    const std::string outOfStock = InventoryMaterial("Bun", 0, 1, 6).text + " Out Of Stock";
    // Before the payment: the check refuses and selects the line.
    terminal.Main().Stock().MutableItems()[0].Batches[0].Quantity = 0;
    ASSERT_TRUE(Sell({"Steak", "Burger"}));
    terminal.Press("salcashnowbtn");
    EXPECT_FALSE(Payment().Running());
    EXPECT_EQ(SalesAlertText(), outOfStock);
    EXPECT_EQ(Order().selectedLine, 2);
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Find<QPushButton>("salcashnowbtn")->isEnabled(); }));

    // While saving: the last bun went elsewhere during the payment.
    terminal.Main().Stock().MutableItems()[0].Batches[0].Quantity = 1;
    Order().selectedLine = 2;
    ASSERT_TRUE(Press("salcashnowbtn", {Keypad(AmountTendered, {"5", "0", "Y"}), [&] {
                                            terminal.Main().Stock().MutableItems()[0].Batches[0].Quantity = 0;
                                            return true;
                                        },
                                        Keypad(ConfirmCashup, {"Y"})}));
    EXPECT_EQ(SalesAlertText(), outOfStock);
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(Order().selectedLine, 0);
    EXPECT_FALSE(Order().payPending);
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    EXPECT_TRUE(ReadTransArray("DAT").empty());
    EXPECT_FALSE(terminal.DataExists("SCN"));
    EXPECT_TRUE(printer.prints.empty());
    EXPECT_EQ(Order().lines.size(), 3u);
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Find<QPushButton>("salcashnowbtn")->isEnabled(); }));
}

TEST_F(TSalePaymentTest, HandheldWorkersPressDiscountAndCashUpNow)
{
    ASSERT_TRUE(Sell({"Burger"}));
    const auto enableMenu = [this](bool enabled) { Screen().SetSalesMenuEnabled(enabled); };
    bool menuOffWhileAsked = false;
    ASSERT_TRUE(Drive({[&] {
                           menuOffWhileAsked = !terminal.Find<QPushButton>("salconfirmbtn")->isEnabled();
                           return Keypad(DiscountAmount, {"1", "Y"})();
                       }},
                      [&] { StartThread<TDiscountThread>([this] { Screen().Hooks().discount(); }, enableMenu); }));
    EXPECT_TRUE(menuOffWhileAsked);
    EXPECT_EQ(Order().lines.back(), (tordlistitem{kDiscountCategory, kAmountDiscount, -1, {}}));
    EXPECT_TRUE(terminal.Find<QPushButton>("salconfirmbtn")->isEnabled());

    Screen().SetSalesMenuEnabled(false);
    ASSERT_TRUE(Drive({Keypad(AmountTendered, {"N"})},
                      [&] { StartThread<TCashUpNowThread>([this] { Screen().Hooks().cashUpNow(); }, enableMenu); }));
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    EXPECT_TRUE(terminal.Find<QPushButton>("salconfirmbtn")->isEnabled());
}

class TSalePaymentTimerTest : public TSalePaymentTest {
protected:
    TSalePaymentTimerTest() : TSalePaymentTest(0.001) {}
};

TEST_F(TSalePaymentTimerTest, TheSalesTimerWaitsForAPaymentToEnd)
{
    ASSERT_TRUE(Sell({"Burger"}));
    // Five minutes (300 ms here) pass at the amount tendered; the order must survive them.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Press("salcashnowbtn", {[&] { return clock.elapsed() > 1000; }, Keypad(AmountTendered, {"N"})}));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(Order().lines.size(), 2u);
    // Once the payment is over the timer runs again.
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Screen() == TScreenCode::Login; }));
}

// A payment that holds the other terminals' write token (a network client's, whose screen plugs
// the back-out in) is ended by the time-out: its prompt is cancelled, the number given back, and
// the visit's new lines discarded; the line confirmed before stays with its stock taken.
TEST_F(TSalePaymentTimerTest, TheTimerEndsAPaymentThatHoldsTheTokenAndKeepsTheConfirmedLines)
{
    ASSERT_TRUE(Sell({"Burger"}));
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    ASSERT_TRUE(Sell({"Burger", "Steak"}));
    Screen().Hooks().abandonPayment = [this] { return Payment().BackOut(); };
    bool asked = false;
    ASSERT_TRUE(Press("salcashnowbtn", {[&] { return asked = ActiveTouchKeypad() != nullptr; }}));
    EXPECT_TRUE(asked);
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Screen() == TScreenCode::Login; }));
    Screen().Hooks().abandonPayment = nullptr;
    ASSERT_EQ(Order().lines.size(), 1u);
    EXPECT_EQ(Order().lines[0].item, 0) << "the burger";
    EXPECT_EQ(Order().owner, 0);
    EXPECT_FALSE(Order().payPending);
    EXPECT_EQ(Tables().TransactionCounter(), 41u);
    EXPECT_DOUBLE_EQ(Buns(), 4);
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

using testing::Keypad;
using enum TKeypadPicture;

using testing::ClickShown;

// Chooses rows of the items panel's list once it shows `count` entries.
testing::TStep ChooseRows(QWidget* panel, int count, std::vector<int> rows)
{
    return [panel, count, rows] {
        auto* list = panel->findChild<QListWidget*>("itemsbox");
        if (!panel->isVisible() || list->count() != count)
            return false;
        for (const int row : rows)
            list->item(row)->setSelected(true);
        return true;
    };
}

// One table served through the advanced functions: another table merged and discarded again, a
// soup moved to table 2, a steak paid alone and the rest in two even shares. The lines keep the
// stock they took (no bun is taken again) and no kitchen ticket is printed for any of it.
TEST_F(TSalePaymentTest, ItemsMoveAndTheBillIsPaidInParts)
{
    const tordlistitem burger{0, 0, 0, {{1.0}}};
    const tordlistitem steak{0, 1, 0, {}};
    const tordlistitem soup{0, 2, 0, {}};
    const tordlistitem fish{0, 4, 0, {}};
    Tables().EditOrder(0) = {0, {burger, steak, soup, steak}, 0, false, PackOrderNumber(7, 1)};
    Tables().EditOrder(2) = {0, {fish}, 0, false, PackOrderNumber(8, 1)};
    const ordlisttype table3 = Tables().Order(2);
    ASSERT_TRUE(Sell({}));
    TAdvancedFunctions& functions = Screen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    QWidget* items = functions.ItemsPanel();
    const auto run = [&](std::vector<TStep> steps) {
        return Drive(std::move(steps), [&] { terminal.Press("saladvancedbtn"); });
    };

    // Merged and discarded: both tables as they were.
    ASSERT_TRUE(run({ClickShown(advanced, "advmergetablesbtn"), Keypad(Gratuity, {"3", "Y"}), ClickShown(advanced, "advfinishbtn")}));
    EXPECT_EQ(Order().lines, (TOrderLines{burger, steak, soup, steak, fish, {kNewLinesMarker, 0, 0, {}}}));
    EXPECT_TRUE(Tables().Order(2).IsFree());
    terminal.Press("saldiscardbtn");
    EXPECT_EQ(Tables().Order(2), table3);
    EXPECT_EQ(Tables().Order(0).lines, (TOrderLines{burger, steak, soup, steak}));

    ASSERT_TRUE(Sell({}));
    ASSERT_TRUE(run({ClickShown(advanced, "advmoveitemsbtn"), ChooseRows(items, 4, {2}), ClickShown(items, "itemsmovebtn"),
                     Keypad(Gratuity, {"2", "Y"}), ClickShown(items, "itemsfinishbtn"), ClickShown(advanced, "advfinishbtn")}));
    EXPECT_EQ(Tables().Order(1).lines, (TOrderLines{soup}));
    EXPECT_EQ(Tables().Order(1).owner, 0);
    EXPECT_NE(Tables().Order(1).orderNumber, 0u);

    // The steak alone: 25.00 on one ordinary sale, the rest open on the screen. The list shows
    // each item's price and the panel what the chosen items cost, beside the order list.
    QStringList listed;
    QString cost;
    const TStep look = [&] {
        auto* list = items->findChild<QListWidget*>("itemsbox");
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        cost = functions.ChosenCostText();
        const QRect shown(items->mapToGlobal(QPoint(0, 0)), items->size());
        const QRect orderList(Screen().OrderList()->mapToGlobal(QPoint(0, 0)), Screen().OrderList()->size());
        EXPECT_FALSE(shown.intersects(orderList)) << "the items panel covers the order list";
        return true;
    };
    ASSERT_TRUE(run({ClickShown(advanced, "advsplitbillbtn"), ChooseRows(items, 3, {1}), look, ClickShown(items, "itemspaybtn"),
                     Keypad(AmountTendered, {"3", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})}));
    EXPECT_EQ(listed, (QStringList{"Burger  9.50", "Steak  25.00", "Steak  25.00"}));
    EXPECT_EQ(cost, "To pay: 25.00");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(Order().lines, (TOrderLines{burger, steak, {kNewLinesMarker, 0, 0, {}}}));

    // 34.50 left in two shares of 17.25; the second closes the table. The keypad asks for the
    // shares by that name.
    QString caption;
    const TStep shares = [&] {
        TTouchKeypadPanel* keypad = ActiveTouchKeypad();
        if (!keypad)
            return false;
        caption = keypad->findChild<QLabel*>("paypicturelab")->text();
        return true;
    };
    ASSERT_TRUE(run({ClickShown(advanced, "advsplitevenlybtn"), shares, Keypad(Gratuity, {"2", "Y"}),
                     Keypad(AmountTendered, {"2", "0", "Y"}), Keypad(ConfirmCashup, {"Y"}),
                     Keypad(AmountTendered, {"2", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})}));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_TRUE(Tables().Order(0).IsFree());
    EXPECT_TRUE(Tables().Order(0).lines.empty());

    const TTransArray file = SalesFile();
    ASSERT_EQ(file.size(), 3u);
    std::vector<std::string> totals;
    TOrderLines sold;
    for (const transrec& sale : file) {
        totals.push_back(DoubleToStr(ReceiptTotals(sale, terminal.Main().ReceiptContext()).total));
        for (const tordlistitem& line : sale.order.lines)
            if (line.IsItem())
                sold.push_back(line);
    }
    EXPECT_EQ(caption, kSharesTitle);
    EXPECT_EQ(totals, (std::vector<std::string>{"25.00", "17.25", "17.25"}));
    // The burger's share pays 7.75 beyond it, which the last share has less: shares, no discount.
    EXPECT_EQ(file[1].order.lines.back(), ShareLine(7.75, 1, 2));
    EXPECT_EQ(file[2].order.lines.back(), ShareLine(-7.75, 2, 2));
    for (const transrec& sale : file)
        for (const tordlistitem& line : sale.order.lines)
            EXPECT_FALSE(line.IsDiscount());
    EXPECT_EQ(file[0].number + 2, file[2].number);
    std::sort(sold.begin(), sold.end(), [](const tordlistitem& a, const tordlistitem& b) { return a.item < b.item; });
    EXPECT_EQ(sold, (TOrderLines{burger, steak, steak}));
    EXPECT_DOUBLE_EQ(Buns(), 5);
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Receipt 43 on Till", "Receipt 44 on Till", "Receipt 45 on Till"}));
}

} // namespace
} // namespace zentova
