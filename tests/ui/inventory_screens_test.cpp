// The inventory screens in the running terminal: the main menu's "Inventory" and the set-up
// link "Inventory Master File", receiving goods, the re-count window, adding and deleting
// items, the order unit size, and "Don't Save" undoing a whole visit.
#include "terminal_fixture.h"

#include "sales/transaction_file.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_window.h"
#include "stock/purchase_lookups.h"
#include "stock/suppliers.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"
#include "store/settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TTerminalFixture;
using testing::TTerminalSetup;

// Object names of the sidebar areas. The first opens the inventory module (screen B); the second
// opens set-up, where cnfinvxpt leads to the master file (screen F).
constexpr const char* kInventoryModule = "bmlab2area";
constexpr const char* kSetupModule = "bmlab6area";

// Builds an item with one batch per quantity, where batch j gets price 1.25*(j+1) and 45000.5+j as
// its third value. For {2,0,-1} the prices are 1.25, 2.5 and 3.75. Unit 1 shows as kg, 0 as g and
// 6 as units in the texts below.
stockrec StockItem(const std::string& name, std::uint8_t unit, const std::vector<double>& quantities)
{
    stockrec item;
    item.Name = name;
    item.UnitIndex = unit;
    item.Supplier = "Miller & Sons";
    for (std::size_t j = 0; j < quantities.size(); ++j)
        item.Batches.push_back({quantities[j], 1.25 * double(j + 1), 45000.5 + double(j)});
    return item;
}

// Batch quantities in table order, so whole batch lists can be compared; receiving 3 onto {2}
// gives {2,3}.
std::vector<double> Quantities(const stockrec& item)
{
    std::vector<double> quantities;
    for (const stockprrec& batch : item.Batches)
        quantities.push_back(batch.Quantity);
    return quantities;
}

// The shop's stock, saved as the stock file and listed.
void PutStock(TTerminalFixture& terminal, const stockarray& items)
{
    // The whole item array is replaced, written to the SCN file and then re-listed, so screens
    // opened afterwards see these items.
    TStockTable& stock = terminal.Main().Stock();
    stock.MutableItems() = items;
    stock.SaveStock("SCN");
    stock.RefreshStock();
}

// The supplier file with these suppliers, loaded as start-up loads it.
void PutSuppliers(TTerminalFixture& terminal, const std::vector<std::string>& names)
{
    // Writes three empty records, a zero, the name count, and then one record per name with only
    // its first field filled. LoadSupermen then reads that back into the main window's suppliers.
    TFileChannel file;
    file.OpenRewrite(DynCompat(kSupplierFile));
    for (int record = 0; record < 3; ++record)
        blockwritestorerec(file, {});
    blockwriteinteger(file, 0);
    blockwriteinteger(file, static_cast<std::int32_t>(names.size()));
    for (const std::string& name : names)
        blockwritestorerec(file, {name, "", "", "", "", ""});
    file.Close();
    LoadSupermen(terminal.Main().Suppliers());
}

void Choose(TTerminalFixture& terminal, const char* list, int row)
{
    // ASSERT_NE inside a void helper returns only from the helper, and the test carries on.
    // Setting the current index drives the same selection handling as a click, which fills the
    // screen's labels.
    auto* view = terminal.Find<QListView>(list);
    ASSERT_NE(view, nullptr);
    view->setCurrentIndex(view->model()->index(row, 0));
}

std::string Text(TTerminalFixture& terminal, const char* label)
{
    // No null check is made, so the label must exist on the current screen.
    return terminal.Find<QLabel>(label)->text().toStdString();
}

std::vector<std::string> AlertTexts(const TTerminalFixture& terminal)
{
    // Only dialogs with text are kept, formatted as "Title: Text", in the order they appeared.
    // Entry forms such as "Flour Receive Goods" drop out, leaving just the alerts.
    std::vector<std::string> texts;
    for (const auto& dialog : terminal.Dialogs())
        if (!dialog.Text.empty())
            texts.push_back(dialog.Title + ": " + dialog.Text);
    return texts;
}

// Receiving writes both the stock file and a purchase record straight away; Don't Save then
// restores only the stock.
TEST(InventoryScreensTest, ReceivedGoodsAreUndoneByDontSaveWhileTheirPurchaseRecordStays)
{
    TTerminalFixture terminal;
    PutStock(terminal, {StockItem("Flour", 1, {2})});
    const std::string entryFile = terminal.ReadData("SCN");

    terminal.Press(kInventoryModule);
    ASSERT_EQ(terminal.Screen(), TScreenCode::B);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Inventory");
    // Receive and Re-Count stay disabled until an item is selected.
    EXPECT_FALSE(terminal.Find<QWidget>("invreceivebtn")->isEnabled());
    EXPECT_FALSE(terminal.Find<QWidget>("invrecountbtn")->isEnabled());
    Choose(terminal, "invlistbox", 0);
    EXPECT_EQ(Text(terminal, "invnamelab"), "Flour");
    EXPECT_EQ(Text(terminal, "invunitlab"), "kg");
    EXPECT_EQ(Text(terminal, "invtotallab"), "2kg");

    // Answers are queued in order. Each rejected form comes back and takes the next answer, so the
    // first two give the two Form Error alerts and the third is accepted.
    terminal.Answer("Buy", {"", "1.5"});
    terminal.Answer("Buy", {"3", ""});
    terminal.Answer("Buy", {"3", "1.234"});
    terminal.Press("invreceivebtn");
    EXPECT_EQ(AlertTexts(terminal), (std::vector<std::string>{"Form Error: Field 'quantity' requires a value.",
                                                              "Form Error: Field 'price per unit' requires a value."}));
    EXPECT_EQ(terminal.Dialogs().front().Title, "Flour Receive Goods");
    // 2kg held plus the 3 received gives 5kg.
    EXPECT_EQ(Text(terminal, "invtotallab"), "5kg");
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::B));
    // The purchase record reuses receipt fields: receiptHeader holds the item name, tendered the
    // quantity and gratuity the price per unit.
    const TTransArray purchases = ReadTransArray("SPT");
    ASSERT_EQ(purchases.size(), 1u);
    EXPECT_EQ(purchases[0].receiptHeader, "Flour");
    EXPECT_EQ(purchases[0].tendered, 3);
    EXPECT_EQ(purchases[0].gratuity, 1.234);
    // The file already differs from its state on entry, so Don't Save has to rewrite it rather
    // than just skip saving.
    EXPECT_NE(terminal.ReadData("SCN"), entryFile);

    terminal.Press("invdontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    EXPECT_EQ(Quantities(terminal.Main().Stock().Item(0)), (std::vector<double>{2}));
    EXPECT_EQ(terminal.ReadData("SCN"), entryFile);
    EXPECT_EQ(ReadTransArray("SPT").size(), 1u);
}

TEST(InventoryScreensTest, LeavingWithChangesForTheMasterFileOrTheExitAsksToSave)
{
    TTerminalFixture terminal;
    PutStock(terminal, {StockItem("Flour", 1, {2})});
    const std::string entryFile = terminal.ReadData("SCN");

    terminal.Press(kInventoryModule);
    Choose(terminal, "invlistbox", 0);
    // The second queued answer is for the "Save Inventory?" prompt shown when leaving B with
    // changes.
    terminal.Answer("Buy", {"3", "2"});
    terminal.Answer("Save");
    terminal.Press("invreceivebtn");
    terminal.Press("invsetupxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::F);
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Inventory?");
    EXPECT_EQ(Quantities(terminal.Main().Stock().Item(0)), (std::vector<double>{2, 3}));
    // The master file shows the same selection, and its own visit starts unchanged.
    EXPECT_EQ(terminal.Find<QListView>("finlistbox")->currentIndex().row(), 0);
    // Switching to the master file carries the selection over but starts a fresh visit, so F has
    // nothing to undo yet.
    EXPECT_FALSE(terminal.Flow().Changed(TScreenCode::F));
    const std::string savedFile = terminal.ReadData("SCN");
    EXPECT_NE(savedFile, entryFile);

    terminal.Press("finloadxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::B);
    Choose(terminal, "invlistbox", 0);
    terminal.Answer("Buy", {"1", "2"});
    terminal.Answer("Don't Save");
    terminal.Press("invreceivebtn");
    // Exiting also prompts. The queued Don't Save puts the file back to savedFile, discarding the
    // 1kg the receive had written.
    terminal.Main().MDIExitProc();
    EXPECT_TRUE(terminal.Ended());
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Inventory?");
    EXPECT_EQ(terminal.ReadData("SCN"), savedFile);
}

TEST(InventoryScreensTest, RecountShowsBatchesThatHoldSomethingAndFollowsTheTypedQuantities)
{
    TTerminalFixture terminal;
    PutStock(terminal, {StockItem("Flour", 1, {2, 0, -1})});
    terminal.Press(kInventoryModule);
    Choose(terminal, "invlistbox", 0);
    terminal.Press("invrecountbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::VDC);
    auto* grid = terminal.Find<QTableWidget>("vdcgrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->window()->windowTitle(), "Flour Re-Count");
    EXPECT_EQ(Text(terminal, "vdcheadlab"), "Flour Re-Count Total");
    EXPECT_EQ(Text(terminal, "vdcqtylab"), "Quantity (kg)");
    // The zero batch is hidden, leaving the batch of 2 and the batch of -1 as rows 0 and 1.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 2)->text(), "1.25");
    EXPECT_EQ(grid->item(0, 3)->text(), "2");
    for (int column : {0, 1})
        EXPECT_EQ(grid->item(1, column)->text(), "-");
    EXPECT_EQ(grid->item(1, 2)->text(), "NEGATIVE STOCK");
    EXPECT_EQ(grid->item(1, 4)->text(), "-1");
    // 2 + (-1) = 1kg.
    EXPECT_EQ(Text(terminal, "vdctotallab"), "1kg");

    auto* quantity = terminal.Find<QLineEdit>("vdcqtybox");
    quantity->clear();
    QTest::keyClicks(quantity, "5");
    EXPECT_EQ(grid->item(0, 4)->text(), "5");
    // Column 4 holds the counted quantity that the box edits; 5 + (-1) = 4kg.
    EXPECT_EQ(Text(terminal, "vdctotallab"), "4kg");
    // No Change drops the typed count, so batches and the changed flag stay as before.
    terminal.Press("vdcnochangearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::B);
    EXPECT_EQ(Quantities(terminal.Main().Stock().Item(0)), (std::vector<double>{2, 0, -1}));
    EXPECT_FALSE(terminal.Flow().Changed(TScreenCode::B));

    terminal.Press("invrecountbtn");
    grid = terminal.Find<QTableWidget>("vdcgrid");
    quantity = terminal.Find<QLineEdit>("vdcqtybox");
    quantity->clear();
    QTest::keyClicks(quantity, "3");
    // Moving to row 1 loads that row's count (-1) into the box, while row 0 keeps the 3 typed for
    // it.
    grid->setCurrentCell(1, 0);
    EXPECT_EQ(quantity->text(), "-1");
    quantity->clear();
    QTest::keyClicks(quantity, "0");
    // 3 + 0 = 3kg.
    EXPECT_EQ(Text(terminal, "vdctotallab"), "3kg");
    terminal.Press("vdcconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::B);
    // The negative batch becomes 0, and the hidden zero batch is kept as it was.
    EXPECT_EQ(Quantities(terminal.Main().Stock().Item(0)), (std::vector<double>{3, 0, 0}));
    EXPECT_EQ(Text(terminal, "invtotallab"), "3kg");
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::B));

    terminal.Press("invsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);
    // A separate table loaded from SCN shows what reached the disk rather than what is in memory.
    TStockTable saved;
    saved.LoadStock("SCN");
    EXPECT_EQ(Quantities(saved.Item(0)), (std::vector<double>{3, 0, 0}));
}

class MasterFileTest : public ::testing::Test {
protected:
    MasterFileTest()
    {
        // Flour holds almost nothing (0.0000005kg), Salt 1 unit and Yeast 2.5g. The file is
        // recorded before the master file is opened through set-up.
        PutStock(terminal, {StockItem("Flour", 1, {0.0000005}), StockItem("Salt", 6, {1}), StockItem("Yeast", 0, {2.5})});
        entryFile = terminal.ReadData("SCN");
        terminal.Press(kSetupModule);
        terminal.Press("cnfinvxpt");
    }

    TTerminalFixture terminal;
    std::string entryFile;
};

TEST_F(MasterFileTest, AddChecksTheFormAndWithoutSuppliersRefuses)
{
    ASSERT_EQ(terminal.Screen(), TScreenCode::F);
    EXPECT_EQ(terminal.Main().FrameWindow()->windowTitle(), "Inventory Master File");
    terminal.Press("finaddbtn");
    EXPECT_EQ(AlertTexts(terminal),
              (std::vector<std::string>{
                  "Cannot Add Inventory Item: There are no suppliers, please create one in the Suppliers Master File."}));

    // Supplier names go in after the first refusal, so the next Add reaches the form. The add
    // form's third answer picks a supplier by list position, so "1" selects Dairy Co.
    PutSuppliers(terminal, {"Miller & Sons", "Dairy Co"});
    terminal.Answer("Create", {"Flour-", "1", "1", "1"});
    terminal.Answer("Create", {"Sugar", "1", "", "1"});
    terminal.Answer("Create", {"Sugar", "1", "1", "-2"});
    terminal.Answer("Create", {"Sugar", "1", "1", "0.5"});
    terminal.Press("finaddbtn");
    const auto alerts = AlertTexts(terminal);
    ASSERT_EQ(alerts.size(), 4u);
    // rfind with position 0 only tests that the alert starts with this text.
    EXPECT_EQ(alerts[1].rfind("Form Error: Error in field 'name', this inventory name has been used before", 0), 0u);
    EXPECT_EQ(alerts[2], "Form Error: Please select a value for field 'supplier'.");
    EXPECT_EQ(alerts[3], "Form Error: 'Units of measure in one order unit' must be greater than zero.");

    const TStockTable& stock = terminal.Main().Stock();
    // The three fixture items plus Sugar; the new item becomes the selected row 3.
    ASSERT_EQ(stock.Count(), 4u);
    EXPECT_EQ(stock.Item(3).Name, "Sugar");
    EXPECT_EQ(stock.Item(3).Supplier, "Dairy Co");
    EXPECT_EQ(stock.Item(3).OrderUnitSize, 0.5);
    EXPECT_EQ(stock.Item(3).Batches.size(), 1u);
    EXPECT_EQ(terminal.Find<QListView>("finlistbox")->currentIndex().row(), 3);
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::F));

    // The selected new item goes with the rest of the visit.
    terminal.Press("findontsavearea");
    // Don't Save removes Sugar, clears the selection and leaves the file as it was on entry.
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(stock.Count(), 3u);
    EXPECT_EQ(stock.SelectedItem(), std::nullopt);
    EXPECT_EQ(terminal.ReadData("SCN"), entryFile);
}

TEST_F(MasterFileTest, DeleteRefusesStockAndPendingOrdersAndDontSaveBringsEverythingBack)
{
    // A pending order for Yeast (table index 2), numbered 4 in its file.
    transrec order;
    order.number = 4;
    order.order.lines.push_back({0, 0, 2, {{1, 2.5, 3}}});
    // The refusal below names order 5, the value passed here, not order.number.
    AddTransDirect(order, kPendingOrderFile, 5);

    Choose(terminal, "finlistbox", 1);
    terminal.Press("findelbtn");
    Choose(terminal, "finlistbox", 2);
    terminal.Press("findelbtn");
    // Emptying Yeast's batches in memory gets past the stock check, so the third delete reaches
    // the pending-order check.
    terminal.Main().Stock().MutableItems()[2].Batches = {};
    terminal.Press("findelbtn");
    // Shared ending of the in-stock refusals; their wording changes from "is" for 1units to "are"
    // for 2.5g.
    const std::string redo = " in stock.\r\nPerform a Re-Count in the Inventory module (accessible via the sidebar) "
                             "and set all quantities to zero.";
    EXPECT_EQ(AlertTexts(terminal),
              (std::vector<std::string>{"Request Error: Sorry, this item cannot be deleted as there is still 1units" + redo,
                                        "Request Error: Sorry, this item cannot be deleted as there are still 2.5g" + redo,
                                        "Request Error: Sorry, this inventory item is still in use by a pending purchase "
                                        "order, namely order 5.\r\nDelete the order and then try deleting this "
                                        "inventory item again."}));
    // Refused deletes leave the visit unchanged.
    EXPECT_FALSE(terminal.Flow().Changed(TScreenCode::F));

    // 0.0000005 units left count as none.
    Choose(terminal, "finlistbox", 0);
    terminal.Press("findelbtn");
    TStockTable& stock = terminal.Main().Stock();
    // Deleting unlists the item rather than removing it. The selection moves to Salt (table index
    // 1), which is list row 0 now that Flour is hidden.
    EXPECT_EQ(stock.Item(0).Listed, 0);
    EXPECT_EQ(stock.InventoryList().Count(), 2u);
    EXPECT_EQ(stock.SelectedItem(), 1u);
    EXPECT_EQ(terminal.Find<QListView>("finlistbox")->currentIndex().row(), 0);
    // The negative-stock checkbox edits the settings record and counts as a change to the visit.
    terminal.Press("finnegbox");
    EXPECT_TRUE(terminal.Main().Settings().Record().allowNegativeStock);
    EXPECT_TRUE(terminal.Flow().Changed(TScreenCode::F));

    // Don't Save relists Flour, restores the setting and leaves the stock file as it was on entry.
    terminal.Press("findontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(stock.Item(0).Listed, 1);
    EXPECT_EQ(stock.InventoryList().Count(), 3u);
    EXPECT_FALSE(terminal.Main().Settings().Record().allowNegativeStock);
    EXPECT_EQ(terminal.ReadData("SCN"), entryFile);
}

TEST_F(MasterFileTest, OrderUnitSizeIsCheckedAndSavedAtOnce)
{
    Choose(terminal, "finlistbox", 1);
    // The 0 is rejected with a Form Error, and the form takes the next answer, 24.
    terminal.Answer("Change", {"0"});
    terminal.Answer("Change", {"24"});
    terminal.Press("finoutbtn");
    EXPECT_EQ(terminal.Dialogs().front().Title, "Change Salt's Units Of...");
    EXPECT_EQ(AlertTexts(terminal),
              (std::vector<std::string>{"Form Error: 'Units of measure in one order unit' must be greater than zero."}));
    // Loading before finsavearea is pressed shows that the new size has already been written.
    TStockTable saved;
    saved.LoadStock("SCN");
    EXPECT_EQ(saved.Item(1).OrderUnitSize, 24);

    // Saving the visit keeps the 24 that was written earlier.
    terminal.Press("finsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    saved.LoadStock("SCN");
    EXPECT_EQ(saved.Item(1).OrderUnitSize, 24);
}

} // namespace
} // namespace zentova
