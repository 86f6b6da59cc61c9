// The purchase orders in the running terminal: the main menu's "Orders", a new order typed into
// the order window's fields with its checks and line commands, receiving an order with changed
// quantities shown in red, "Don't Save" after receiving (the receipt and the stock that confirmed
// orders took stay), deleting and contacting the supplier.
#include "recording_printer.h"
#include "sales_road.h"
#include "terminal_fixture.h"

#include "common/date_time.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/ui/history_screen.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "sales/menu_versions.h"
#include "stock/materials.h"
#include "stock/purchase_orders.h"
#include "stock/receipt_journal.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "stock/suppliers.h"
#include "stock/ui/form_edit.h"
#include "stock/ui/order_window.h"
#include "stock/ui/purchase_orders_screen.h"
#include "stock/ui/supplier_windows.h"
#include "store/data_store.h"
#include "store/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>

namespace zentova {
namespace {

using testing::TRecordingPrinter;
using testing::TTerminalFixture;
using testing::TTerminalSetup;

// The main menu's "Orders" entry.
constexpr const char* kOrdersModule = "bmlab5area";

// Cola (24 to the case) and lemons from the drinks supplier; the mill's only item is deleted.
void PutShop(TTerminalFixture& terminal)
{
    // Each case holds 24 Cola, so 3 cases are 72 measure units. The Lemons supplier is written in
    // capitals yet is still offered for Drinks Ltd. Flour is unlisted, which leaves Mill with no
    // items.
    stockrec cola;
    cola.Name = "Cola";
    cola.UnitIndex = 6;
    cola.Supplier = "Drinks Ltd";
    cola.OrderUnitSize = 24;
    stockrec lemons;
    lemons.Name = "Lemons";
    lemons.Supplier = "DRINKS LTD";
    stockrec flour;
    flour.Name = "Flour";
    flour.Supplier = "Mill";
    flour.Listed = 0;
    TStockTable& stock = terminal.Main().Stock();
    stock.MutableItems() = {cola, lemons, flour};
    stock.SaveStock("SCN");
    stock.RefreshStock();

    tsupermen& supermen = terminal.Main().Suppliers();
    // Drinks Ltd carries contact details used by the contact window; Mill has only a name.
    supermen.suppliers = {{"Drinks Ltd", "1 Quay", "Ann", "555", "", "ann@drinks.example"}, {"Mill", "", "", "", "", ""}};
    supermen.store.name = "Corner Cafe";
    SaveSupermen(supermen);
}

TPurchaseOrdersPanel& Panel(TTerminalFixture& terminal) { return *terminal.Main().PurchaseOrdersScreen().Panel(); }

TOrderWindow& Window(TTerminalFixture& terminal)
{
    TOrderWindow* window = Panel(terminal).OrderWindow();
    if (!window)
        throw std::runtime_error("no order window");
    return *window;
}

TFormEdit* Field(TTerminalFixture& terminal, int column, int line)
{
    return Window(terminal).Grid().GetFormEdit(column, line);
}

// Select-all makes the typing replace the old text, and CloseEditor commits the value to the
// field.
void Type(TFormEdit* field, const QString& text)
{
    field->DropAndFocus();
    QLineEdit* editor = field->LineEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    field->CloseEditor();
}

// Hiding the popup does not remove the list editor at once, so the helper waits until it is gone
// before the next action.
void Choose(TTerminalFixture& terminal, TFormEdit* field, int index)
{
    field->DropAndFocus();
    QComboBox* list = field->ListEditor();
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(index);
    list->hidePopup();
    ASSERT_TRUE(terminal.WaitUntil([field] { return field->ListEditor() == nullptr; }));
}

// Columns 2 and 3 hold the supplier and the shown order number.
std::vector<std::string> Rows(TTerminalFixture& terminal)
{
    std::vector<std::string> rows;
    auto* list = terminal.Find<QTreeWidget>("omnlistbox");
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        rows.push_back(list->topLevelItem(row)->text(2).toStdString() + " " + list->topLevelItem(row)->text(3).toStdString());
    return rows;
}

// Dialogs without text are skipped. Passing `from` keeps out the dialogs seen before a step.
std::vector<std::string> Alerts(const TTerminalFixture& terminal, std::size_t from = 0)
{
    std::vector<std::string> texts;
    for (std::size_t i = from; i < terminal.Dialogs().size(); ++i)
        if (!terminal.Dialogs()[i].Text.empty())
            texts.push_back(terminal.Dialogs()[i].Title + ": " + terminal.Dialogs()[i].Text);
    return texts;
}

TTransArray ReadAll(const std::string& code) { return ReadWholeOrderFile(code); }

// Pending orders written as placing writes them: `cases` of cola each.
void PutPendingOrders(TTerminalFixture& terminal, const std::vector<std::string>& cases)
{
    // Orders are stored with the numbers 1, 2 and so on; the list shows each one higher, so three
    // orders appear as 2, 3 and 4.
    std::uint32_t number = 0;
    for (const std::string& count : cases) {
        TNewOrderForm form = NewOrderForm("Drinks Ltd", Date());
        form.lines[0] = {0, count, "120"};
        ++number;
        AddTransDirect(BuildOrder(form, terminal.Main().Stock(), terminal.Main().Suppliers(), terminal.Main().Settings(),
                                  number, Now()),
                       kPendingOrderFile, number);
    }
}

void OpenOrders(TTerminalFixture& terminal)
{
    terminal.Press(kOrdersModule);
    ASSERT_EQ(terminal.Screen(), TScreenCode::Omn);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Purchase Orders");
}

// The title of the document preview that pressing `control` shows; the preview is closed.
std::string PreviewTitle(TTerminalFixture& terminal, const char* control)
{
    // The zero-delay timer is set before the press, so it fires from the events processed while
    // the press runs. It takes the visible preview's title and closes the preview; if no preview
    // is visible, the title stays empty.
    std::string title;
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "documentpreview" && window->isVisible()) {
                title = window->windowTitle().toStdString();
                QTest::mouseClick(window->findChild<QPushButton*>("documentpreviewclosebtn"), Qt::LeftButton);
            }
    });
    terminal.Press(control);
    return title;
}

// Whether the field is drawn with red text anywhere.
bool DrawnRed(TFormEdit* field)
{
    // A pixel counts as red when its red channel is above 180 and its green and blue channels are
    // below 90.
    const QImage picture = field->grab().toImage();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor colour = picture.pixelColor(x, y);
            if (colour.red() > 180 && colour.green() < 90 && colour.blue() < 90)
                return true;
        }
    return false;
}

void Hover(QWidget* control, bool enter)
{
    // The enter and leave events are sent straight to the control, so no real pointer position is
    // needed.
    if (enter) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(control, &event);
    } else {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(control, &event);
    }
}

TEST(PurchaseOrdersScreenTest, ANewOrderIsTypedIntoTheWindowCheckedLineByLineAndPlaced)
{
    TTerminalFixture terminal;
    OpenOrders(terminal);
    // With no orders, every command that acts on an order is disabled.
    for (const char* command : {"omnrecbtn", "omnprevbtn", "omnprintbtn", "omncontactbtn", "omndelbtn"})
        EXPECT_FALSE(terminal.FindWidget(command)->isEnabled()) << command;
    terminal.Press("omnnewbtn");
    EXPECT_EQ(Alerts(terminal), (std::vector<std::string>{"Cannot Create Purchase Order: There are no suppliers, "
                                                          "please create one in the Suppliers Master File."}));
    terminal.Press("omndontsavearea");

    PutShop(terminal);
    // The sales counter is the terminal's (and, on a network, every terminal's): an order never
    // takes it, and leaving never sets it back over sales made meanwhile.
    terminal.Main().Tables().SetTransactionCounter(41);
    // The transaction counter is set to 41, and later to 42, to show that orders neither take nor
    // reset it.
    OpenOrders(terminal);
    const std::size_t seen = terminal.Dialogs().size();
    // The answers for Choose Supplier are queued in order: empty (rejected), "1" Mill (it has no
    // items) and "0" Drinks Ltd.
    terminal.Answer("Proceed", {""});
    terminal.Answer("Proceed", {"1"});
    terminal.Answer("Proceed", {"0"});
    terminal.Press("omnnewbtn");
    EXPECT_EQ(Alerts(terminal, seen),
              (std::vector<std::string>{"Form Error: Please enter a value for field 'supplier'.",
                                        "Form Error: This supplier has no related inventory items,\r\n"
                                        "please choose a different supplier."}));
    EXPECT_EQ(terminal.Dialogs()[seen].Title, "Choose Supplier");

    TOrderWindow& window = Window(terminal);
    EXPECT_EQ(window.windowTitle(), "New Purchase Order");
    EXPECT_EQ(window.width(), 937);
    EXPECT_EQ(Field(terminal, kItemColumn, 0)->ShownText(), "Click to select");
    // Lemons matches its supplier despite the capitals; the unlisted Flour is not offered.
    EXPECT_EQ(Field(terminal, kItemColumn, 0)->GetItemList(), (std::vector<std::string>{"Cola", "Lemons"}));
    EXPECT_EQ(window.DetailField(kOrderDateDetail)->Text(), ShortDateText(Date()));
    EXPECT_EQ(window.DetailField(kTermsDetail)->Text(), "30 days");
    EXPECT_FALSE(Field(terminal, kMeasureUnitsColumn, 0)->Editable());

    // The checks open the field they found wrong.
    std::size_t before = terminal.Dialogs().size();
    // Each commit opens the first field found wrong, so the three presses report item, quantity
    // and price in turn.
    terminal.Press("npocommitbtn");
    EXPECT_NE(Field(terminal, kItemColumn, 0)->ListEditor(), nullptr);
    Field(terminal, kItemColumn, 0)->CloseEditor();
    Choose(terminal, Field(terminal, kItemColumn, 0), 0);
    terminal.Press("npocommitbtn");
    EXPECT_NE(Field(terminal, kOrderUnitsColumn, 0)->LineEditor(), nullptr);
    Field(terminal, kOrderUnitsColumn, 0)->CloseEditor();
    Type(Field(terminal, kOrderUnitsColumn, 0), "3");
    terminal.Press("npocommitbtn");
    EXPECT_EQ(Alerts(terminal, before),
              (std::vector<std::string>{
                  "Form Error: Line Item 1 has no item type specified.",
                  "Form Error: Line Item 1 has either a zero order unit quantity or no order unit quantity specified.",
                  "Form Error: Line Item 1 has no order unit price specified."}));
    Field(terminal, kOrderPriceColumn, 0)->CloseEditor();
    Type(Field(terminal, kOrderPriceColumn, 0), "120");
    // 3 cases × 24 = 72 measure units and 3 × 120 = 360. 50.40 is added on 360, giving 410.40.
    EXPECT_EQ(Field(terminal, kMeasureUnitsColumn, 0)->Text(), "72");
    EXPECT_EQ(Field(terminal, kTotalColumn, 0)->Text(), "360");
    EXPECT_EQ(window.TotalField(0)->Text(), "360.00");
    EXPECT_EQ(window.TotalField(1)->Text(), "50.40");
    EXPECT_EQ(window.TotalField(2)->Text(), "410.40");

    // Removing a line moves the later ones up.
    terminal.Press("nponewbtn");
    Choose(terminal, Field(terminal, kItemColumn, 1), 1);
    Type(Field(terminal, kOrderUnitsColumn, 1), "2");
    terminal.Press("nponewbtn");
    Type(Field(terminal, kOrderPriceColumn, 2), "7");
    EXPECT_EQ(window.TotalField(0)->Text(), "360.00");
    terminal.Press("nporemove2btn");
    // Removal finishes asynchronously, so the test waits for the window to be re-enabled with one
    // line fewer.
    ASSERT_TRUE(terminal.WaitUntil([&] { return window.isEnabled() && window.Form().lines.size() == 2; }));
    EXPECT_EQ(window.Form().lines[1], (TOrderFormLine{std::nullopt, "", "7"}));
    EXPECT_EQ(Field(terminal, kItemColumn, 1)->ShownText(), "Click to select");
    EXPECT_EQ(Field(terminal, kOrderPriceColumn, 1)->Text(), "7");
    EXPECT_EQ(Field(terminal, kItemColumn, 0)->ShownText(), "Cola");
    terminal.Press("nporemove2btn");
    ASSERT_TRUE(terminal.WaitUntil([&] { return window.isEnabled() && window.Form().lines.size() == 1; }));

    // Ten lines at most: "New" goes at ten and comes back when one is removed.
    for (int line = 1; line < 10; ++line)
        terminal.Press("nponewbtn");
    EXPECT_EQ(window.Form().lines.size(), 10u);
    EXPECT_FALSE(terminal.FindWidget("nponewbtn")->isVisible());
    terminal.Press("nporemove10btn");
    ASSERT_TRUE(terminal.WaitUntil([&] { return window.isEnabled() && window.Form().lines.size() == 9; }));
    EXPECT_TRUE(terminal.FindWidget("nponewbtn")->isVisible());
    for (int line = 9; line > 1; --line) {
        terminal.Press(QString("nporemove%1btn").arg(line));
        ASSERT_TRUE(terminal.WaitUntil([&] { return window.isEnabled() && window.Form().lines.size() == std::size_t(line - 1); }));
    }
    EXPECT_EQ(Field(terminal, kTotalColumn, 0)->Text(), "360");
    EXPECT_EQ(window.TotalField(0)->Text(), "360.00");

    terminal.Press("npocommitbtn");
    EXPECT_EQ(Panel(terminal).OrderWindow(), nullptr);
    // The first stored number, 1, is shown as 2.
    EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 2"}));
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::Omn));
    EXPECT_TRUE(terminal.FindWidget("omnrecbtn")->isEnabled());
    // Placing the order left the counter at 41. Saving after the counter moved to 42 keeps 42.
    EXPECT_EQ(terminal.Main().Tables().TransactionCounter(), 41u);
    terminal.Main().Tables().SetTransactionCounter(42); // a sale elsewhere
    terminal.Press("omnsavearea");
    EXPECT_EQ(terminal.Main().Tables().TransactionCounter(), 42u);

    const TTransArray pending = ReadAll(kPendingOrderFile);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].receiptHeader, "Drinks Ltd");
    EXPECT_EQ(OrderLineValues(pending[0].order.lines.at(0)), (TOrderLineValues{3, 72, 120}));
    EXPECT_EQ(OrderDetails(pending[0])[kTermsDetail], "30 days");
}

TEST(PurchaseOrdersScreenTest, ReceivingShowsChangesInRedBooksThemAndDontSaveKeepsTheReceipt)
{
    TTerminalFixture terminal;
    PutShop(terminal);
    // Three orders of 3, 1 and 4 cases, listed as numbers 2, 3 and 4.
    PutPendingOrders(terminal, {"3", "1", "4"});
    OpenOrders(terminal);
    EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 2", "Drinks Ltd 3", "Drinks Ltd 4"}));

    // Receive acts on the first row, the order of 3 cases.
    terminal.Press("omnrecbtn");
    TOrderWindow& window = Window(terminal);
    EXPECT_EQ(window.windowTitle(), "Receive Purchase Order");
    EXPECT_EQ(window.width(), 881);
    EXPECT_EQ(terminal.Find<QPushButton>("npocommitbtn")->text(), "Receive Order");
    EXPECT_EQ(terminal.Find<QPushButton>("npocancelbtn")->text(), "Don't Receive");
    EXPECT_EQ(Field(terminal, kItemColumn, 0)->Text(), "Cola");
    EXPECT_FALSE(Field(terminal, kItemColumn, 0)->Editable());
    EXPECT_FALSE(window.DetailField(kTermsDetail)->Editable());

    // Receiving 2 cases instead of 3 gives 48 units and 240.
    Type(Field(terminal, kOrderUnitsColumn, 0), "2");
    EXPECT_EQ(Field(terminal, kMeasureUnitsColumn, 0)->Text(), "48");
    EXPECT_EQ(Field(terminal, kTotalColumn, 0)->Text(), "240");
    EXPECT_EQ(window.TotalField(0)->Text(), "240.00");

    // Red only while the pointer is over "Receive Order", and only where a value changed.
    auto* receive = terminal.Find<QPushButton>("npocommitbtn");
    Hover(receive, true);
    for (int column : {kOrderUnitsColumn, kMeasureUnitsColumn, kTotalColumn})
        EXPECT_TRUE(DrawnRed(Field(terminal, column, 0))) << column;
    EXPECT_TRUE(DrawnRed(window.TotalField(0)));
    EXPECT_FALSE(DrawnRed(Field(terminal, kOrderPriceColumn, 0)));
    Hover(receive, false);
    EXPECT_FALSE(DrawnRed(Field(terminal, kOrderUnitsColumn, 0)));

    // An item deleted meanwhile is listed again, and the staff are told.
    terminal.Main().Stock().MutableItems()[0].Listed = 0;
    terminal.Main().Stock().RefreshStock();
    const std::size_t seen = terminal.Dialogs().size();
    terminal.Press("npocommitbtn");
    EXPECT_EQ(Alerts(terminal, seen), (std::vector<std::string>{"Form Error: Inventory Item Cola did not exist and had to "
                                                                "be recreated in order for goods to be received."}));
    EXPECT_EQ(terminal.Main().Stock().Item(0).Listed, 1);
    EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 3", "Drinks Ltd 4"}));
    const stockrec& cola = terminal.Main().Stock().Item(0);
    ASSERT_EQ(cola.Batches.size(), 1u);
    EXPECT_DOUBLE_EQ(cola.Batches[0].Quantity, 48);
    // The batch's unit price is the case price over the case size: 120 / 24 = 5.
    EXPECT_DOUBLE_EQ(cola.Batches[0].UnitPrice, 5);
    // The goods-received note holds what arrived (2 cases); the order history keeps what was
    // ordered (3).
    EXPECT_EQ(OrderLineValues(ReadAll(kGoodsReceivedFile)[0].order.lines.at(0)), (TOrderLineValues{2, 48, 120}));
    EXPECT_EQ(OrderLineValues(ReadAll(kOrderHistoryFile)[0].order.lines.at(0)), (TOrderLineValues{3, 72, 120}));

    // "Don't Receive" drops the window's changes.
    terminal.Press("omnrecbtn");
    Type(Field(terminal, kOrderUnitsColumn, 0), "9");
    // Cancelling leaves the next order, now first, at its 1 case (24 units).
    terminal.Press("npocancelbtn");
    EXPECT_EQ(OrderLineValues(Panel(terminal).Orders().Pending()[0].order.lines[0]), (TOrderLineValues{1, 24, 120}));

    // The receipt stands in every file at once: the pending orders lack the order and the
    // stock holds its goods, also after "Don't Save".
    EXPECT_EQ(ReadAll(kPendingOrderFile).size(), 2u);
    // Don't Save does not undo the receipt: the pending file, the stock on disk and the purchase
    // files all keep it.
    terminal.Press("omndontsavearea");
    EXPECT_EQ(ReadAll(kPendingOrderFile).size(), 2u);
    EXPECT_EQ(ReadAll(kPendingOrderFile)[0].number, 2u);
    ASSERT_EQ(terminal.Main().Stock().Item(0).Batches.size(), 1u);
    EXPECT_DOUBLE_EQ(terminal.Main().Stock().Item(0).Batches[0].Quantity, 48);
    TStockTable saved;
    saved.LoadStock("SCN");
    EXPECT_EQ(saved.Items(), terminal.Main().Stock().Items());
    // No receipt journal is left behind once a receipt has completed.
    EXPECT_FALSE(terminal.DataExists(kReceiptJournalFile));
    EXPECT_EQ(ReadAll(kGoodsReceivedFile).size(), 1u);
    EXPECT_EQ(ReadAll(kOrderHistoryFile).size(), 1u);
    EXPECT_EQ(ReadAll(kStockPurchaseFile).size(), 1u);
}

// A receipt whose order history cannot be read (a folder stands in its place) changes nothing;
// one whose order history cannot be written (a read-only file) is undone at once. Either is told
// in plain words, the terminal goes on, and once the file is mended the order is received, once.
TEST(PurchaseOrdersScreenTest, AReceiptThatCannotBeWrittenIsUndoneToldAndCanBeReceivedLater)
{
    TTerminalFixture terminal(TTerminalSetup().WithErrorHandling());
    PutShop(terminal);
    PutPendingOrders(terminal, {"3", "1"});
    OpenOrders(terminal);
    const std::string history = DynCompat(kOrderHistoryFile);
    // Each failure must leave the order listed, no purchase written, no batch added and the stock
    // on disk unchanged. It is reported as a single alert naming the history file.
    const auto receiveFails = [&](const char* outcome) {
        const std::size_t seen = terminal.Dialogs().size();
        terminal.Press("omnrecbtn");
        terminal.Press("npocommitbtn");
        const std::vector<std::string> told = Alerts(terminal, seen);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].find(std::string(kReceiptFailedTitle) + ": purchase order 2 could not be received: "), 0u)
            << told[0];
        EXPECT_NE(told[0].find(history), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(outcome), std::string::npos) << told[0];
        EXPECT_FALSE(terminal.Ended());
        EXPECT_EQ(terminal.Screen(), TScreenCode::Omn);
        EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 2", "Drinks Ltd 3"}));
        EXPECT_TRUE(ReadAll(kGoodsReceivedFile).empty());
        EXPECT_TRUE(ReadAll(kStockPurchaseFile).empty());
        EXPECT_TRUE(terminal.Main().Stock().Item(0).Batches.empty());
        TStockTable saved;
        saved.LoadStock("SCN");
        EXPECT_EQ(saved.Items(), terminal.Main().Stock().Items());
        EXPECT_FALSE(terminal.DataExists(kReceiptJournalFile));
    };

    // A directory at the history path makes reading fail before anything is written.
    ASSERT_TRUE(std::filesystem::create_directory(history));
    receiveFails("Nothing was changed.");
    std::filesystem::remove(history);

    // Root writes through permissions: the file is made read-only by a mount of its own.
    WriteTransArray(TTransArray{}, kOrderHistoryFile, 0);
    const bool mounted = ::mount(history.c_str(), history.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted) {
        // The guard unmounts even when an assertion in the block returns early.
        const auto unmount = qScopeGuard([&] { ::umount2(history.c_str(), MNT_DETACH); });
        ASSERT_EQ(::mount(nullptr, history.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
        receiveFails("Nothing of it was kept");
    }

    // Once the file is mended, the same order is received: 3 cases give 72 units, with no alert.
    const std::size_t seen = terminal.Dialogs().size();
    terminal.Press("omnrecbtn");
    terminal.Press("npocommitbtn");
    EXPECT_TRUE(Alerts(terminal, seen).empty());
    EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 3"}));
    EXPECT_EQ(ReadAll(kGoodsReceivedFile).size(), 1u);
    EXPECT_EQ(ReadAll(kOrderHistoryFile).size(), 1u);
    ASSERT_EQ(terminal.Main().Stock().Item(0).Batches.size(), 1u);
    EXPECT_DOUBLE_EQ(terminal.Main().Stock().Item(0).Batches[0].Quantity, 72);
    terminal.Press("omnsavearea");
    EXPECT_FALSE(terminal.Ended());
    // The skip is reported only at the end, so the rest of the test still runs without the mount.
    if (!mounted)
        GTEST_SKIP() << "no read-only mount here: the undone receipt is left to the purchase order tests";
}

TEST(PurchaseOrdersScreenTest, DontSaveKeepsTheStockThatAConfirmedUnpaidOrderTookAndPutsADeletedOrderBack)
{
    TTerminalFixture terminal(TTerminalSetup().WithData("USR", testing::UsersFile({{"Ann", 111}})));
    PutShop(terminal);
    TStockTable& stock = terminal.Main().Stock();
    // Cola starts with one batch of 10.
    stock.MutableItems()[0].Batches = {{10, 5.0, 1.0}};
    stock.SaveStock("SCN");
    tsmen& menus = terminal.Main().Sales();
    menus.AddMenu("Drinks", TCategoryKind::Normal, 0);
    // Each Cola sold uses one unit of the Cola stock item.
    menus.AddItem(0, {2, "Cola", {InventoryMaterial("Cola", 0, 1, 6)}, "None"});
    terminal.Main().MenuVersions().EditMenus();
    terminal.Main().MenuVersions().SaveMenus(TListVersions::Yes, Now());
    PutPendingOrders(terminal, {"3", "1"});

    // A cola confirmed at table 1 and not paid yet: taken from the stock in memory only.
    ASSERT_TRUE(testing::SignInToTables(terminal, 0));
    terminal.Press("tabtable1btn");
    terminal.Press("Cola");
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // Changing screens is locked for a moment after confirming, so each change waits until the
    // lock is gone.
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    ASSERT_TRUE(terminal.Main().ChangeScreen(TScreenCode::Main));
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    // The unpaid sale has taken one unit: 10 becomes 9.
    EXPECT_DOUBLE_EQ(stock.Item(0).Batches[0].Quantity, 9);

    OpenOrders(terminal);
    // The first order is received and the second deleted before Don't Save.
    terminal.Press("omnrecbtn");
    terminal.Press("npocommitbtn");
    terminal.Press("omndelbtn");
    EXPECT_TRUE(Rows(terminal).empty());
    terminal.Press("omndontsavearea");

    // The deleted order is back; the received one is not, and the stock keeps both the confirmed
    // cola's debit and the 72 received.
    ASSERT_EQ(ReadAll(kPendingOrderFile).size(), 1u);
    EXPECT_EQ(ReadAll(kPendingOrderFile)[0].number, 2u);
    const auto quantities = [](const stockrec& item) {
        std::vector<double> all;
        for (const stockprrec& batch : item.Batches)
            all.push_back(batch.Quantity);
        return all;
    };
    // Both the sale's debit (9) and the received batch (72) remain, in memory and on disk.
    EXPECT_EQ(quantities(stock.Item(0)), (std::vector<double>{9, 72}));
    TStockTable saved;
    saved.LoadStock("SCN");
    EXPECT_EQ(quantities(saved.Item(0)), (std::vector<double>{9, 72}));
    // The unpaid table order is untouched by leaving the orders screen.
    EXPECT_EQ(terminal.Main().Tables().Order(0).lines.size(), 1u);
}

TEST(PurchaseOrdersScreenTest, DeleteAndContactActOnTheSelectedOrderAndNumbersGoOnAfterTheLastIsDeleted)
{
    TTerminalFixture terminal;
    PutShop(terminal);
    PutPendingOrders(terminal, {"1", "2"});
    OpenOrders(terminal);

    // Row 1 is the second order, shown as 3.
    terminal.Find<QTreeWidget>("omnlistbox")->setCurrentItem(terminal.Find<QTreeWidget>("omnlistbox")->topLevelItem(1));
    terminal.Press("omncontactbtn");
    ASSERT_NE(OpenContactWindow(), nullptr);
    EXPECT_EQ(OpenContactWindow()->windowTitle(), "Contact Drinks Ltd for Order 3");
    OpenContactWindow()->close();

    terminal.Press("omndelbtn");
    EXPECT_EQ(Rows(terminal), (std::vector<std::string>{"Drinks Ltd 2"}));
    // Leaving for the suppliers with a change asks; declining puts the pending orders back.
    const std::string pendingBefore = terminal.ReadData(kPendingOrderFile);
    // The "Don't Save" answer is queued before leaving, since leaving with a change asks.
    terminal.Answer("Don't Save");
    terminal.Press("omnsupxpt");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sup);
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Purchase Orders?");
    EXPECT_EQ(terminal.ReadData(kPendingOrderFile), pendingBefore);
    EXPECT_EQ(ReadAll(kPendingOrderFile).size(), 2u);
    terminal.Press("supomnxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Omn);
    // Two deletes empty the list, after which Delete is disabled.
    terminal.Press("omndelbtn");
    terminal.Press("omndelbtn");
    EXPECT_TRUE(Rows(terminal).empty());
    EXPECT_FALSE(terminal.FindWidget("omndelbtn")->isEnabled());
    terminal.Press("omnsavearea");
    EXPECT_TRUE(ReadAll(kPendingOrderFile).empty());

    OpenOrders(terminal);
    terminal.Answer("Proceed", {"0"});
    terminal.Press("omnnewbtn");
    // Numbering does not start again when the file is emptied; the next new order is 3.
    EXPECT_EQ(Window(terminal).ShownOrder().number, 3u);
    terminal.Press("npocancelbtn");
    terminal.Press("omnsavearea");

    // The order generation screen links here as well.
    terminal.Press("bmlab6area");
    terminal.Press("cnfsdtxpt");
    terminal.Press("sdtomnxpt");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Omn);
}

TEST(PurchaseOrdersScreenTest, PendingOrdersAndBothPurchaseHistoriesArePreviewedAndPrintedOnTheOrderPrinter)
{
    TTerminalFixture terminal;
    PutShop(terminal);
    PutPendingOrders(terminal, {"3"});
    TRecordingPrinter printer;
    // Prints go to the recording printer, and the Order role is named Office.
    terminal.Main().SetDocumentPrinter(&printer);
    terminal.Main().Settings().Record().Printer(TPrinterRole::Order).printerName = "Office";

    OpenOrders(terminal);
    EXPECT_EQ(PreviewTitle(terminal, "omnprevbtn"), "Preview for Order 2");
    terminal.Press("omnprintbtn");
    terminal.Press("omnrecbtn");
    terminal.Press("npocommitbtn");
    terminal.Press("omnsavearea");

    // Each purchase history is opened from the reports and previews its single entry under its own
    // title.
    const struct {
        const char* link;
        const char* preview;
    } histories[] = {
        {"repordersarea", "Preview for Purchase Order 2"},
        {"repreceivedarea", "Preview for Goods Received Note 2"},
    };
    for (const auto& history : histories) {
        terminal.Press("mptraarea");
        terminal.Press(history.link);
        ASSERT_EQ(terminal.Screen(), TScreenCode::View) << history.link;
        QTreeWidget* list = terminal.Main().HistoryScreen().List();
        ASSERT_EQ(list->topLevelItemCount(), 1) << history.link;
        list->setCurrentItem(list->topLevelItem(0));
        EXPECT_EQ(PreviewTitle(terminal, "vprevbtn"), history.preview);
        terminal.Press("vprintbtn");
        terminal.Press("vfinishbtn");
    }
    terminal.Press("mptraarea");
    terminal.Press("repordersarea");
    terminal.Press("vpurchasebtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Omn);
    // The pending order and both history entries each print once, all on the Office printer.
    EXPECT_EQ(printer.Titles(), (std::vector<std::string>(3, "Order 2 on Office")));
    ASSERT_EQ(printer.prints.size(), 3u);
    // The first print is at least as tall as the order picture's 675 pixels.
    EXPECT_GE(printer.prints[0].picture.height(), 675);
}

} // namespace
} // namespace zentova
