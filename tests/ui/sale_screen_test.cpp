// The sale screen in the running terminal: items and their extras, "Remove Item", confirming and
// discarding a visit with the kitchen tickets it prints, the order list's scrolling and the
// sales timer.
#include "recording_printer.h"
#include "sales_road.h"
#include "step_driver.h"

#include "common/implicit_timer.h"
#include "common/sync_terminate.h"
#include "common/ui/alert_window.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "printing/receipt_layout.h"
#include "printing/receipt_renderer.h"
#include "sales/category_printers.h"
#include "sales/sale_order.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/advanced_functions.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_order_list.h"
#include "sales/ui/sale_screen.h"
#include "sales/ui/sales_abort_thread.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <QTest>

namespace zentova {
namespace {

using testing::AddBurgerMenu;
using testing::SignInToTables;
using testing::TRecordingPrinter;
using testing::TStepDriver;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

// The mark the order list draws in its own text ahead of an extra's name. ListedLines joins the
// two, so expected rows read as this mark followed by the extra's name.
const std::string kExtrasMark = " \xBB";

// A terminal with a small menu: Mains (Kitchen A) with a burger that opens the Toppings extras
// (Kitchen B), Drinks on Bar A.
class TSaleScreenTest : public ::testing::Test {
protected:
    // timerScale goes to the terminal setup, where TSalesTimerTest passes 0.001. The menu, tables
    // and printer are set up after the terminal is built, so every test starts on a signed-out
    // terminal with the same menu.
    explicit TSaleScreenTest(double timerScale = 1.0)
        : terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})).WithTimerScale(timerScale))
    {
        // Each role is paired with a printer name, and the printer name is what the ticket titles
        // carry. For example, a Drinks unit prints as "Order 1/1 on Counter", because Bar A maps
        // to Counter.
        terminal.Main().CategoryPrinters().Rebuild({{"Kitchen A", "Cooker"},
                                                    {"Kitchen B", "Grill"},
                                                    {"Bar A", "Counter"},
                                                    {"Bar B", "Terrace"},
                                                    {"Order", "No Printing"},
                                                    {"Receipt", "Till"}});
        terminal.Main().Settings().ApplyNumberOfTables(6);
        AddBurgerMenu(terminal.Main().Sales());
        // Starts on category 0 (Mains), so a test can press "Burger" or "Pie" as soon as the table
        // is open.
        terminal.Main().Sales().currentCategory = 0;
        // The recording printer captures every document the terminal prints. It is detached in the
        // destructor body, which runs before the members are destroyed.
        terminal.Main().SetDocumentPrinter(&printer);
    }
    ~TSaleScreenTest() override { terminal.Main().SetDocumentPrinter(nullptr); }

    // Table numbers start at 1 while the tables' orders are indexed from 0. OpenTable(3) therefore
    // opens Order(2). It returns false if sign-in fails or the sale screen does not appear, so
    // ASSERT_TRUE stops the test early.
    bool OpenTable(int table = 1)
    {
        if (!SignInToTables(terminal, 0))
            return false;
        // The button's object name is built from the number, so table 3 gives "tabtable3btn".
        terminal.Press(QString("tabtable%1btn").arg(table));
        return terminal.Screen() == TScreenCode::Sales;
    }
    TSaleScreen& Screen() { return terminal.Main().SaleScreen(); }
    // The order being edited on the sale screen, so a test can read or change its lines directly.
    ordlisttype& Order() { return terminal.Main().Tables().EditCurrentOrder(); }
    // The first text of each row of the order list's lines (rows 4 on) as drawn; the new-lines
    // marker's row is empty.
    std::vector<std::string> ListedLines()
    {
        std::vector<std::string> names;
        const TReceiptLayout& layout = Screen().ListLayout();
        // The row count comes from OrderListRowLines, not from the raw lines, because drawn rows
        // and lines differ. Two confirmed Pies show as one "Pie" row.
        for (std::size_t row = 0; row < OrderListRowLines(Order().lines).size(); ++row) {
            // Order rows are drawn from layout row 4 onwards, so list row 0 is layout row 4.
            const auto texts = layout.Row(static_cast<int>(row) + 4);
            std::string name = texts.empty() ? std::string() : texts.front().text;
            // The extras mark is drawn apart from the name it stands before.
            if (name == kExtrasMark && texts.size() > 1)
                name += texts[1].text;
            names.push_back(name);
        }
        return names;
    }
    void Select(std::uint16_t row)
    {
        // The click lands mid-height of layout row 4 + row, below an 8-pixel top margin, shifted
        // by the scroll offset. With a row height of 20, row 2 and no scroll, y = 8 + 6 * 20 + 10
        // = 138.
        const int rowHeight = Screen().ListLayout().rowHeight;
        QTest::mouseClick(Screen().OrderList(), Qt::LeftButton, {},
                          QPoint(20, 8 + (4 + row) * rowHeight + rowHeight / 2 + Screen().Scroll().Offset()));
    }

    // Declared before terminal, so it is constructed first and destroyed after it.
    TRecordingPrinter printer;
    TTerminalFixture terminal;
};

TEST_F(TSaleScreenTest, ExtrasShowAtOnceAreMarkedAndGoWithTheirItem)
{
    ASSERT_TRUE(OpenTable());
    terminal.Press("Burger");
    // The extras category opened by itself.
    EXPECT_EQ(terminal.Main().Sales().currentCategory, 2);
    EXPECT_TRUE(Screen().Buttons().ItemPanel(2)->isVisible());
    EXPECT_FALSE(Screen().Buttons().ItemPanel(0)->isVisible());
    terminal.Press("Cheese");
    terminal.Press("Bacon");
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"", "Burger", kExtrasMark + "Cheese", kExtrasMark + "Bacon"}));
    // The last line added is selected; index 3 is Bacon, after the marker, Burger and Cheese.
    EXPECT_EQ(Order().selectedLine, 3);

    // Removing an extra leaves its item.
    Select(2);
    // Row and line indexes match here because no line is merged.
    EXPECT_EQ(Order().selectedLine, 2);
    terminal.Press("salremovebtn");
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"", "Burger", kExtrasMark + "Bacon"}));
    // Removing the item takes its extras along.
    terminal.Press("Mains");
    terminal.Press("Pie");
    Select(1);
    terminal.Press("salremovebtn");
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"", "Pie"}));
    // Only the new-lines marker and the Pie remain.
    EXPECT_EQ(Order().lines.size(), 2u);
}

TEST_F(TSaleScreenTest, DiscardChangesPrintsNothingAndRestoresTheOrder)
{
    TTables& tables = terminal.Main().Tables();
    // A confirmed Cola (category 1, item 0) is already on table 1 before the visit, with an order
    // number, so the test can show that discarding restores both.
    tables.EditOrder(0).lines = {{1, 0, 0, {}}};
    tables.EditOrder(0).orderNumber = PackOrderNumber(4, 1);
    const ordlisttype before = tables.Order(0);
    ASSERT_TRUE(OpenTable());
    terminal.Press("Pie");
    terminal.Press("Pie");
    terminal.Press("Drinks");
    terminal.Press("Cola");
    terminal.Press("saldiscardbtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_TRUE(printer.prints.empty());
    ordlisttype expected = before;
    // Signing in claimed the table for Ann (user 0). Discarding keeps that owner and restores
    // everything else.
    expected.owner = 0;
    EXPECT_EQ(tables.Order(0), expected);
    // Discarding also signs Ann out.
    EXPECT_FALSE(terminal.Main().Users().Users()[0].signedIn);
}

// Closing the sales window runs the orderly exit, as closing the back-office window does: with an
// order open the staff are asked first, and the program ends only through the Void screen.
TEST_F(TSaleScreenTest, ClosingTheSalesWindowIsTheOrderlyExit)
{
    ASSERT_TRUE(OpenTable(2));
    terminal.Press("Pie");
    // The reply is queued before the close, so the question the close raises gets "Don't Close".
    terminal.Answer("Don't Close");
    terminal.Main().close();
    EXPECT_FALSE(terminal.Ended());
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "All tables must be closed.");
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"", "Pie"}));

    terminal.Answer("Close All");
    terminal.Main().close();
    EXPECT_TRUE(terminal.Ended());
    const std::vector<std::string> log = terminal.ActivityLog();
    // The program ended by way of the Void screen, as recorded in the activity log.
    EXPECT_NE(std::find(log.begin(), log.end(), "ChangeScreen(Void)"), log.end());
}

TEST_F(TSaleScreenTest, KitchenTicketsCountEveryUnitOnItsCategorysPrinter)
{
    ASSERT_TRUE(OpenTable(3));
    terminal.Press("Drinks");
    for (int unit = 0; unit < 3; ++unit)
        terminal.Press("Cola");
    terminal.Press("Mains");
    terminal.Press("Burger");
    terminal.Press("Cheese");
    // A discount line given during the visit never reaches a ticket.
    Order().lines.push_back({kDiscountCategory, kAmountDiscount, -1.0, {}});
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    const ordlisttype& order = terminal.Main().Tables().Order(2);
    // The part above the low 8 bits is 1, the same first number every title below carries.
    EXPECT_EQ(order.orderNumber >> 8, 1u);
    // Units are numbered in the order they were rung up. Colas are 1 to 3 on Counter, Burger is 4
    // on Cooker (Kitchen A), and Cheese is 5 on Grill, because Toppings print on Kitchen B.
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Order 1/1 on Counter", "Order 1/2 on Counter",
                                                          "Order 1/3 on Counter", "Order 1/4 on Cooker",
                                                          "Order 1/5 on Grill"}));
    // The table stays Ann's with its lines, the discount moved last.
    EXPECT_EQ(order.owner, 0);
    // Three Colas, Burger, Cheese and the discount make 6; the marker is not kept after
    // confirming.
    EXPECT_EQ(order.lines.size(), 6u);
    EXPECT_TRUE(order.lines.back().IsDiscount());

    printer.prints.clear();
    ASSERT_TRUE(OpenTable(3));
    terminal.Press("Drinks");
    terminal.Press("Cola");
    terminal.Press("salconfirmbtn");
    // A later visit to the same table continues the count at 6 instead of starting again.
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Order 1/6 on Counter"}));
}

// A role set to the display gets cards instead of paper; the others print as before.
TEST_F(TSaleScreenTest, ADisplayedRoleGetsCardsInsteadOfPaper)
{
    // Kitchen A is set to cards only and Bar A to cards and paper. Kitchen B keeps paper alone,
    // which is why it gets no card below.
    terminal.Main().KitchenDisplayModes().SetOutput("Kitchen A", TKitchenOutput::Displayed);
    terminal.Main().KitchenDisplayModes().SetOutput("Bar A", TKitchenOutput::Both);
    ASSERT_TRUE(OpenTable(2));
    terminal.Press("Burger");
    terminal.Press("Cheese");
    terminal.Press("Drinks");
    terminal.Press("Cola");
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // Paper and cards share one count: Burger takes 1 as a card, Cheese 2 on Grill, Cola 3 on
    // Counter and on a card.
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>{"Order 1/2 on Grill", "Order 1/3 on Counter"}));
    const TKitchenDisplay& display = terminal.Main().KitchenDisplay();
    ASSERT_EQ(display.Cards("Kitchen A").open.size(), 1u);
    const TKitchenCard& burger = display.Cards("Kitchen A").open.front();
    EXPECT_EQ(burger.NumberText(), "1/1");
    EXPECT_EQ(burger.table, "2");
    EXPECT_EQ(burger.waiter, "Ann");
    // The burger's card lists Burger alone; Cheese went to Kitchen B.
    EXPECT_EQ(burger.items, (std::vector<TKitchenCardItem>{{"Burger", 1, {}}}));
    ASSERT_EQ(display.Cards("Bar A").open.size(), 1u);
    EXPECT_EQ(display.Cards("Bar A").open.front().NumberText(), "1/3");
    EXPECT_TRUE(display.Cards("Kitchen B").open.empty());
}

TEST_F(TSaleScreenTest, ConfirmedLinesAreRefusedAndTheDiscountLineRemoved)
{
    TTables& tables = terminal.Main().Tables();
    // Two confirmed Pies and a discount line (category kDiscountCategory, item 3, value -10),
    // given out of order so the test can see it moved.
    tables.EditOrder(0).lines = {{0, 1, 0, {}}, {0, 1, 0, {}}, {kDiscountCategory, 3, -10.0, {}}};
    ASSERT_TRUE(OpenTable());
    // The discount line went to the end: Pie x 2 (confirmed), the marker, the discount.
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"Pie", "", "Discount at 10%"}));
    Select(0);
    terminal.Press("salremovebtn");
    EXPECT_EQ(SalesAlertText(), "Already confirmed - try Advanced Functions.");
    // Nothing was removed: two Pies, the marker and the discount.
    EXPECT_EQ(Order().lines.size(), 4u);
    // The alert switches the menu off until it goes.
    EXPECT_FALSE(terminal.Find<QPushButton>("salremovebtn")->isEnabled());
    // Waits for the alert to go before pressing again.
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Find<QPushButton>("salremovebtn")->isEnabled(); }));
    // Row 2 is the discount, which can be removed although the Pies are confirmed.
    Select(2);
    terminal.Press("salremovebtn");
    EXPECT_EQ(Order().lines.size(), 3u);
    EXPECT_FALSE(std::any_of(Order().lines.begin(), Order().lines.end(),
                             [](const tordlistitem& line) { return line.IsDiscount(); }));
}

TEST_F(TSaleScreenTest, ALongOrderStartsAtItsEndAndTheUpArrowStopsAtTheTop)
{
    ASSERT_TRUE(OpenTable());
    for (int unit = 0; unit < 30; ++unit)
        terminal.Press("Pie");
    // Thirty Pies make the drawn list taller than its panel, which the scroll checks need.
    const int pictureHeight = Screen().OrderList()->Picture().height();
    const int panelHeight = Screen().OrderList()->height();
    ASSERT_GT(pictureHeight, panelHeight);
    const int offset = Screen().Scroll().Offset();
    EXPECT_LT(offset, 0);
    // The offset moves in steps of 60. The start is the smallest such step that shows the bottom:
    // a 1000-pixel picture in a 400-pixel panel gives -600, as 400 >= 400 and 340 < 400.
    EXPECT_EQ(offset % 60, 0);
    EXPECT_GE(pictureHeight + offset, panelHeight);
    EXPECT_LT(pictureHeight + offset - 60, panelHeight);

    const QPoint up = Screen().OrderList()->UpArrow().center();
    QTest::mousePress(Screen().OrderList(), Qt::LeftButton, {}, up);
    EXPECT_TRUE(Screen().Scroll().UpPressed());
    // Pressing the up arrow moves by one step at once, before any release.
    EXPECT_EQ(Screen().Scroll().Offset(), offset + 60);
    QTest::mouseRelease(Screen().OrderList(), Qt::LeftButton, {}, up);
    EXPECT_FALSE(Screen().Scroll().UpPressed());
    for (int press = 0; press < 20; ++press)
        QTest::mouseClick(Screen().OrderList(), Qt::LeftButton, {}, up);
    EXPECT_EQ(Screen().Scroll().Offset(), 0);
    // The selection is left alone by the arrows.
    EXPECT_EQ(Order().selectedLine, ListedLines().size() - 1);
}

// Sends a key press as the keyboard would: to the control with the focus, else to the window.
void PressKey(QWidget& window, int key, quint32 nativeKey = 0)
{
    // Key events go to the focused control first, as a real keyboard's would, so shortcuts handled
    // there are tested too.
    QWidget* focus = QApplication::focusWidget();
    // The native key code rides along for keys that have no Qt key, such as code 7 below.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, nativeKey, 0);
    QCoreApplication::sendEvent(focus ? focus : &window, &press);
}

TEST_F(TSaleScreenTest, ShortcutKeysDoWhatTheirButtonsDo)
{
    ASSERT_TRUE(OpenTable());
    int cashUps = 0;
    // The hook is replaced so the End key can be counted without a real cash-up.
    Screen().Hooks().cashUpNow = [&] { ++cashUps; };
    const tsmen& sales = terminal.Main().Sales();
    // "`" walks the categories of the column, which has no extras categories, the first after
    // the last.
    PressKey(terminal.Main(), Qt::Key_QuoteLeft);
    EXPECT_EQ(sales.currentCategory, 1);
    PressKey(terminal.Main(), Qt::Key_QuoteLeft);
    EXPECT_EQ(sales.currentCategory, 0);
    // The third press leaves Drinks (category 1) showing, so Cola can be touched next.
    PressKey(terminal.Main(), Qt::Key_QuoteLeft);
    // Insert adds the category's highlighted item (none until one is touched); Delete removes
    // the selected line.
    PressKey(terminal.Main(), Qt::Key_Insert);
    // With no item highlighted yet, Insert adds nothing and only the marker row shows.
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{""}));
    terminal.Press("Cola");
    PressKey(terminal.Main(), Qt::Key_Insert);
    ASSERT_EQ(Order().lines.size(), 3u);
    // Insert repeated the highlighted Cola, so the new line equals the one the touch added.
    EXPECT_EQ(Order().lines[2], Order().lines[1]);
    PressKey(terminal.Main(), Qt::Key_Delete);
    EXPECT_EQ(Order().lines.size(), 2u);
    // End starts the cash-up, counted by the hook set above.
    PressKey(terminal.Main(), Qt::Key_End);
    EXPECT_EQ(cashUps, 1);
    // Key code 7 asks for the orderly exit, which the open table may refuse.
    terminal.Answer("Don't Close");
    // Qt key 0 with native code 7, so only the native code identifies this key.
    PressKey(terminal.Main(), 0, 7);
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "All tables must be closed.");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_FALSE(terminal.Ended());
}

class TSalesTimerTest : public TSaleScreenTest {
protected:
    // The terminal's timers are scaled by 0.001, so the five minutes in the test's name come to
    // about 0.3 seconds.
    TSalesTimerTest() : TSaleScreenTest(0.001) {}
};

TEST_F(TSalesTimerTest, FiveMinutesOnTheSaleScreenDiscardTheChanges)
{
    ASSERT_TRUE(OpenTable(2));
    terminal.Press("Pie");
    // Waits for the timer to end the visit with no button pressed.
    ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.Screen() == TScreenCode::Login; }));
    EXPECT_TRUE(terminal.Main().Tables().Order(1).lines.empty());
    // Unlike a manual discard on a table already served, the timer leaves a table with no lines
    // unowned.
    EXPECT_EQ(terminal.Main().Tables().Order(1).owner, kNoOwner);
    EXPECT_TRUE(printer.prints.empty());
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// Clicks only when the panel is shown and the named button exists and is enabled. It returns false
// otherwise, without clicking, and true only after a click.
bool ClickWhenShown(QWidget* panel, QWidget* window, const char* name)
{
    if (!panel->isVisible())
        return false;
    auto* button = window->findChild<QPushButton*>(name);
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

TEST_F(TSaleScreenTest, AdvancedFunctionsReverseAConfirmedItem)
{
    TTables& tables = terminal.Main().Tables();
    // Two confirmed Pies and a confirmed Cola carrying one extra value, 1.0, which must survive
    // the reversal.
    tables.EditOrder(0).lines = {{0, 1, 0, {}}, {0, 1, 0, {}}, {1, 0, 0, {{1.0}}}};
    ASSERT_TRUE(OpenTable());
    TAdvancedFunctions& functions = Screen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    QWidget* reverse = functions.ReversePanel();
    auto* list = reverse->findChild<QListWidget*>("revitembox");
    std::vector<std::string> offered;
    TStepDriver driver({
        [&] { return ClickWhenShown(advanced, advanced, "advreverseitembtn"); },
        [&] {
            // Waits until the reverse list offers all three confirmed lines before reading them.
            if (!reverse->isVisible() || list->count() != 3)
                return false;
            for (int row = 0; row < list->count(); ++row)
                offered.push_back(list->item(row)->text().toStdString());
            // Row 2 is the Cola, the line with the extra value.
            list->setCurrentRow(2);
            return ClickWhenShown(reverse, reverse, "revreversebtn");
        },
        [&] { return ClickWhenShown(reverse, reverse, "revfinishbtn"); },
        [&] { return ClickWhenShown(advanced, advanced, "advfinishbtn"); },
    });
    terminal.Press("saladvancedbtn");
    // Success needs both: every step has acted and the advanced functions have finished running.
    ASSERT_TRUE(terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 10000));
    EXPECT_EQ(offered, (std::vector<std::string>{"Pie", "Pie", "Cola"}));
    // The reversed Cola is recorded with its category, item and extra value.
    EXPECT_EQ(Screen().ReversedItems(), (TReversedItems{{1, 0, {{1.0}}}}));
    // The two Pies show as one row, followed by the marker.
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{"Pie", ""}));
    EXPECT_TRUE(terminal.Find<QPushButton>("salremovebtn")->isEnabled());
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
}

TEST_F(TSaleScreenTest, ReversingACompletedSaleIsNotYetThere)
{
    ASSERT_TRUE(OpenTable());
    TAdvancedFunctions& functions = Screen().AdvancedFunctions();
    TStepDriver driver({[&] {
        return ClickWhenShown(functions.AdvancedPanel(), functions.AdvancedPanel(), "advreversesalebtn");
    }});
    terminal.Press("saladvancedbtn");
    ASSERT_TRUE(terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 10000));
    EXPECT_EQ(SalesAlertText(), "Not Yet Implemented");
}

} // namespace
} // namespace zentova

namespace zentova {
namespace {

// TDateTime counts days, so one second is 1/86400 of a day.
constexpr TDateTime kOneSecond = 1.0 / 86400;

TEST_F(TSaleScreenTest, ReversingTwoOfFiveConfirmedUnitsPrintsOneCancellation)
{
    TTables& tables = terminal.Main().Tables();
    // Five confirmed Pies, with an order number the cancellation must leave unchanged.
    tables.EditOrder(0).lines.assign(5, {0, 1, 0, {}});
    tables.EditOrder(0).orderNumber = PackOrderNumber(4, 5);
    ASSERT_TRUE(OpenTable());
    TAdvancedFunctions& functions = Screen().AdvancedFunctions();
    QWidget* advanced = functions.AdvancedPanel();
    QWidget* reverse = functions.ReversePanel();
    auto* list = reverse->findChild<QListWidget*>("revitembox");
    const auto reverseFirstOf = [&](int count) {
        // count is copied because the factory's parameter dies when it returns. The other names
        // are the test's locals, which outlive the driver.
        return [&, count] {
            // Each reversal shrinks the list by one, so a step acts only at the count it expects:
            // 5, then 4.
            if (!reverse->isVisible() || list->count() != count)
                return false;
            list->setCurrentRow(0);
            return ClickWhenShown(reverse, reverse, "revreversebtn");
        };
    };
    TStepDriver driver({
        [&] { return ClickWhenShown(advanced, advanced, "advreverseitembtn"); },
        reverseFirstOf(5),
        reverseFirstOf(4),
        [&] { return list->count() == 3 && ClickWhenShown(reverse, reverse, "revfinishbtn"); },
        [&] { return ClickWhenShown(advanced, advanced, "advfinishbtn"); },
    });
    terminal.Press("saladvancedbtn");
    ASSERT_TRUE(terminal.WaitUntil([&] { return driver.Done() && !functions.Running(); }, 10000));
    const TDateTime confirmedFrom = Now();
    terminal.Press("salconfirmbtn");
    const TDateTime confirmedTo = Now();
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // One cancellation for the two Pies, on Cooker because Pies print on Kitchen A.
    ASSERT_EQ(printer.Titles(), (std::vector<std::string>{"Order CANCELLATION on Cooker"}));
    // A cancellation counts no ticket.
    EXPECT_EQ(tables.Order(0).orderNumber, PackOrderNumber(4, 5));
    // Five Pies minus the two reversed.
    EXPECT_EQ(tables.Order(0).lines.size(), 3u);

    // The ticket is the two pies with their count on one merged line: the same ticket rendered
    // here at some second of the confirmation is the printed picture.
    TOrderTransInput input;
    input.userName = "Ann";
    bool matched = false;
    // The ticket's time is only known to lie between the readings taken before and after the
    // confirm. Every whole second in that span, widened by one either side, is tried until a
    // rendering matches.
    for (TDateTime at = confirmedFrom - kOneSecond; at <= confirmedTo + kOneSecond && !matched; at += kOneSecond) {
        input.now = at;
        const auto ticket = tables.CurrentTrans(terminal.Main().Settings().Record(), input);
        // The expected ticket holds the two reversed Pies, merged below into one line with their
        // count.
        ticket->order.lines.assign(2, {0, 1, 0, {}});
        ticket->order.orderNumber = static_cast<std::uint32_t>(kCancellationTicket);
        const QImage expected = terminal.Main().ReceiptRenderer().GetReceipt(
            *ticket, terminal.Main().ReceiptContext(), TReceiptOptions::KitchenTicket("Kitchen A Order", TMergeLines::Merge));
        // The comparison is pixel for pixel against the first captured print.
        matched = expected == printer.prints[0].picture;
    }
    EXPECT_TRUE(matched);
}

// The sales timer's worker over a question left open: "No" first, then the changes discarded.
TEST(SalesAbortThreadTest, AnOpenQuestionIsAnsweredNoBeforeTheChangesAreDiscarded)
{
    EnableImplicitSync(5);
    QWidget mainWindow;
    mainWindow.show();
    std::vector<std::string> steps;
    // The worker's callback records "discard". The worker is deleted below by VCLSyncTerminate.
    TSalesAbortThread* worker = new TSalesAbortThread(&mainWindow, {}, [&] { steps.push_back("discard"); });
    // The question is opened from the event loop, so that qWaitFor below drives its nested loop.
    QTimer::singleShot(0, [&] {
        QMessageBox question(QMessageBox::Question, "User Input Required", "Do you wish to continue?",
                             QMessageBox::Yes | QMessageBox::No, &mainWindow);
        // The worker starts once the question is open; a question nobody answers closes itself.
        QTimer::singleShot(0, &question, [worker] { worker->Resume(); });
        // If nobody answers, the question closes after 5 seconds and records "unanswered", so the
        // test fails instead of hanging.
        QTimer::singleShot(5000, &question, [&question] { question.done(0); });
        steps.push_back(question.exec() == QMessageBox::No ? "No" : "unanswered");
    });
    // Waits for both steps to be recorded, up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps.size() == 2; }, 10000));
    EXPECT_EQ(steps, (std::vector<std::string>{"No", "discard"}));
    VCLSyncTerminate(worker);
    DisableImplicitSync();
}

} // namespace
} // namespace zentova
