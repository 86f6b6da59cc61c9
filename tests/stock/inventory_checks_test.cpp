// The inventory screens' checks and edits without widgets: reading a total back from its text,
// the forms of Receive Goods, New Inventory Item and Change O U T, the refusals of a deletion,
// the re-count rows, and what the purchasing files tell the screens.
#include "stock/inventory_checks.h"
#include "stock/purchase_lookups.h"
#include "stock/suppliers.h"
#include "stock_fixture.h"

#include "common/number_locale.h"
#include "sales/transaction_file.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::Item;
using testing::Quantities;
using testing::TStockFolder;

// The reading of the fixed clock used by the forms fixture; the item added in the forms tests gets
// one empty batch dated with it.
constexpr double kCheckTime = 45100.5;

// Each case formats a quantity with its unit under one decimal separator and reads it back with
// RemUnits. 0.0000005 reads back as 0, so the text QuantityWithUnit writes for it holds no
// non-zero digit.
TEST(InventoryChecksTest, RemUnitsReadsTheNumberInFrontOfTheUnit)
{
    // separator is the decimal separator set for the case, unit an index into the unit names, read
    // the value RemUnits must return.
    struct TCase {
        char separator;
        double quantity;
        std::uint8_t unit;
        double read;
    };
    // Units with digits of their own ("mm3", "cm3") and totals in exponent form read back whole.
    const TCase cases[] = {{'.', 12.5, 1, 12.5}, {'.', 2, 4, 2},          {'.', 2.5, 5, 2.5},
                           {'.', -3, 6, -3},     {'.', 0.0000005, 0, 0}, {'.', 1.5e16, 6, 1.5e16},
                           {',', 12.5, 1, 12.5}, {',', -0.25, 11, -0.25}};
    for (const TCase& c : cases) {
        // The guard lives for one pass of the loop, so each case is formatted and read under its
        // own separator.
        const TNumberLocaleGuard locale(c.separator);
        const std::string text = QuantityWithUnit(c.quantity, c.unit);
        // Puts the formatted text into any failure message of this pass.
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(RemUnits(text), c.read);
    }
    // A text with no number in front, or no text at all, reads as 0.
    EXPECT_EQ(RemUnits("kg"), 0);
    EXPECT_EQ(RemUnits(""), 0);
}

TEST(InventoryChecksTest, IsAreSaysIsOnlyForOne)
{
    const std::pair<double, const char*> cases[] = {
        {1, "is"}, {1.0000005, "is"}, {0.9999995, "is"}, {1.00001, "are"}, {0, "are"}, {2, "are"}, {-1, "are"}};
    for (const auto& [quantity, word] : cases)
        EXPECT_EQ(IsAre(quantity), word) << quantity;
}

// The quantity is checked before the price: with both empty the refusal names field 0, with only
// the price empty field 1.
TEST(InventoryChecksTest, ReceiveGoodsFormNeedsQuantityThenPrice)
{
    EXPECT_EQ(CredCheck("", ""), (TFormCheck{0, "Field 'quantity' requires a value.", "Form Error"}));
    EXPECT_EQ(CredCheck("2", ""), (TFormCheck{1, "Field 'price per unit' requires a value.", "Form Error"}));
    EXPECT_TRUE(CredCheck("2", "1.5").Accepted());
}

// Three items, the middle one unlisted as if deleted; the tests below expect the inventory list
// built by RefreshStock to hold only the two listed ones.
class InventoryFormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stockrec gone = Item("Gone", {});
        gone.Listed = 0;
        // The third argument of Item is the unit index; 1 gives the "kg" seen in the refusal texts
        // below.
        m_stock.MutableItems() = {Item("Flour", {2}, 1), gone, Item("Salt", {1})};
        m_stock.RefreshStock();
    }

    TStockFolder m_folder;
    // Fixes the time, so the new item's batch date can be compared with kCheckTime exactly.
    const TFixedClock m_clock{kCheckTime};
    TStockTable m_stock;
};

// Fields are checked in order name (0), units of measure (1), supplier (2), order unit size (3),
// and the first failing one is reported; field -1 with an empty text means accepted. Names are
// compared with hyphens removed and case ignored, so "--" counts as empty and "SALT" clashes with
// Salt.
TEST_F(InventoryFormsTest, NewItemFormIsCheckedFieldByFieldInOrder)
{
    struct TCase {
        TNewItemForm form;
        // Passed to addfc; when true a missing supplier (index -1) is refused, when false the
        // supplier is not asked for and the size is checked next.
        bool suppliers;
        int field;
        std::string text;
    };
    const std::string used = "Error in field 'name', this inventory name has been used before - please choose another "
                             "unique name for this inventory component.";
    const std::string notPositive = "'Units of measure in one order unit' must be greater than zero.";
    const TCase cases[] = {
        {{"", -1, -1, ""}, true, 0, "Please enter a value for field 'name'."},
        {{"--", 1, 0, "1"}, true, 0, "Please enter a value for field 'name'."},
        // The name rule comes first: "Flour-" is Flour.
        {{"Flour-", 1, 0, "1"}, true, 0, used},
        {{"SALT", 1, 0, "1"}, true, 0, used},
        // Deleted items keep their names.
        {{"gone", 1, 0, "1"}, true, 0, used},
        {{"Sugar", -1, -1, ""}, true, 1, "Please select a value for field 'units of measure'."},
        {{"Sugar", 1, -1, ""}, true, 2, "Please select a value for field 'supplier'."},
        {{"Sugar", 1, -1, ""}, false, 3, "Please enter a value for field 'units of measure in one order unit'."},
        {{"Sugar", 1, 0, "0"}, true, 3, notPositive},
        {{"Sugar", 1, 0, "-2"}, true, 3, notPositive},
        {{"Sugar", 1, 0, "abc"}, true, 3, notPositive},
        // Its digits read 5.
        {{"Sugar", 1, 0, "0.5"}, true, -1, ""},
        {{"Su-gar", 1, 0, "24"}, true, -1, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.form.name + " / " + c.form.orderUnitSize);
        const TFormCheck check = addfc(m_stock, c.suppliers, c.form);
        EXPECT_EQ(check.field, c.field);
        EXPECT_EQ(check.text, c.text);
        // The title is only set on a refusal, so accepted forms are not checked for it.
        if (c.field >= 0) {
            EXPECT_EQ(check.title, "Form Error");
        }
    }
}

// The empty-field text here spells 'Units' with a capital, unlike the new-item form's.
TEST_F(InventoryFormsTest, OrderUnitSizeFormRefusesEmptyZeroAndNegative)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", "Please enter a value for field 'Units of measure in one order unit'."},
        {"0", "'Units of measure in one order unit' must be greater than zero."},
        {"-2", "'Units of measure in one order unit' must be greater than zero."},
        {"0.5", ""},
        {"12", ""},
    };
    for (const auto& [typed, text] : cases) {
        const TFormCheck check = OUTCheck(typed);
        EXPECT_EQ(check.text, text) << typed;
        // An empty expected text means acceptance, reported as field -1; every refusal names field
        // 0.
        EXPECT_EQ(check.field, *text ? 0 : -1) << typed;
    }
}

// The name is stored without its hyphen, the item is appended after all three fixture items (the
// unlisted one included) and selected, and its batches start as one empty batch dated by the
// clock.
TEST_F(InventoryFormsTest, AddedItemIsListedSelectedAndEmptyWithTheSizeAsTyped)
{
    const std::size_t index = AddInventoryItem(m_stock, {"Su-gar", 1, 0, "0.5"}, "Miller & Sons");
    ASSERT_EQ(index, 3u);
    const stockrec& item = m_stock.Item(index);
    EXPECT_EQ(item.Name, "Sugar");
    EXPECT_EQ(item.UnitIndex, 1);
    EXPECT_EQ(item.Listed, 1);
    EXPECT_EQ(item.Supplier, "Miller & Sons");
    EXPECT_EQ(item.OrderUnitSize, 0.5);
    EXPECT_EQ(item.Batches, (stockprrecarray{{0, 0, kCheckTime}}));
    EXPECT_EQ(m_stock.SelectedItem(), index);
    // A list entry pairs the shown name with the item's index in the table, here 3.
    EXPECT_EQ(m_stock.InventoryList().Entries().back(), (TInventoryList::TEntry{"Sugar", 3}));
}

// The batch quantities are summed: {3, -3} is zero, 0.0000005 counts as nothing, {0.5, 0.5} makes
// 1 and so "is still 1kg", and a negative total is refused as well. The pending order is passed as
// a number and shown one higher, so 6 appears as "order 7".
TEST_F(InventoryFormsTest, DeletionIsRefusedWhileTheShownTotalHoldsStockOrAnOrderNeedsIt)
{
    const std::string redo = " in stock.\r\nPerform a Re-Count in the Inventory module (accessible via the sidebar) "
                             "and set all quantities to zero.";
    struct TCase {
        std::vector<double> batches;
        // The order DeleteRefusal is told uses the item; nullopt means none does.
        std::optional<std::uint32_t> pendingOrder;
        std::optional<std::string> refusal;
    };
    const TCase cases[] = {
        {{0.0000005}, {}, std::nullopt},
        {{3, -3}, {}, std::nullopt},
        {{}, {}, std::nullopt},
        {{0.5, 0.5}, {}, "Sorry, this item cannot be deleted as there is still 1kg" + redo},
        {{2.5}, {}, "Sorry, this item cannot be deleted as there are still 2.5kg" + redo},
        {{-2}, {}, "Sorry, this item cannot be deleted as there are still -2kg" + redo},
        // Stock is refused before the order is looked at.
        {{2.5}, 6, "Sorry, this item cannot be deleted as there are still 2.5kg" + redo},
        {{0}, 6,
         "Sorry, this inventory item is still in use by a pending purchase order, namely order 7.\r\n"
         "Delete the order and then try deleting this inventory item again."},
    };
    for (const TCase& c : cases) {
        m_stock.MutableItems()[0].Batches = testing::Batches(c.batches);
        const auto refusal = DeleteRefusal(m_stock, 0, c.pendingOrder);
        // ASSERT ends the test on a mismatch before the optional is dereferenced below.
        ASSERT_EQ(refusal.has_value(), c.refusal.has_value()) << ::testing::PrintToString(c.batches);
        if (refusal) {
            EXPECT_EQ(refusal->title, "Request Error");
            EXPECT_EQ(refusal->text, *c.refusal);
        }
    }
}

// Deleting only clears Listed, so Count stays 4. Removing Salt (index 2) selects the next listed
// entry, Yeast (3); removing Yeast, the last entry, selects Flour (0); removing Flour leaves
// nothing listed and no selection.
TEST_F(InventoryFormsTest, DeletedItemLeavesTheListAndTheNextEntryIsSelected)
{
    m_stock.MutableItems().push_back(Item("Yeast", {}));
    // Yeast joins the inventory list only after this refresh.
    m_stock.RefreshStock();
    // Listed: Flour, Salt, Yeast.
    DeleteInventoryItem(m_stock, 2);
    EXPECT_EQ(m_stock.Item(2).Listed, 0);
    EXPECT_EQ(m_stock.Count(), 4u);
    EXPECT_EQ(m_stock.SelectedItem(), 3u);
    // The last entry goes: the new last one is selected.
    DeleteInventoryItem(m_stock, 3);
    EXPECT_EQ(m_stock.SelectedItem(), 0u);
    DeleteInventoryItem(m_stock, 0);
    EXPECT_EQ(m_stock.SelectedItem(), std::nullopt);
    EXPECT_TRUE(m_stock.InventoryList().Entries().empty());
}

// Batches holding exactly zero or only 0.0000005 get no row; the negative one does. Rows keep the
// batch index so the typed values go back to the right batch.
TEST_F(InventoryFormsTest, RecountListsBatchesThatHoldSomethingAndWritesOnlyThose)
{
    m_stock.MutableItems()[0].Batches = testing::Batches({2, 0, -1, 0.0000005, 4});
    const auto rows = RecountRows(m_stock.Item(0));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].batch, 0u);
    EXPECT_EQ(rows[1].batch, 2u);
    EXPECT_EQ(rows[1].values.Quantity, -1);
    EXPECT_EQ(rows[2].batch, 4u);

    const std::vector<double> typed{1.5, 0, 3};
    // 1.5 + 0 + 3 from the rows, plus the 0.0000005 of batch 3, which has no row: 4.5000005.
    EXPECT_DOUBLE_EQ(RecountTotal(m_stock.Item(0), rows, typed), 4.5000005);
    ApplyRecount(m_stock, 0, rows, typed);
    // Batches 0, 2 and 4 take the typed values; batches 1 and 3 keep theirs.
    EXPECT_EQ(Quantities(m_stock.Item(0)), (std::vector<double>{1.5, 0, 0, 0.0000005, 3}));
}

// A purchase order of the "PDF" file with lines for these stock indices.
transrec PurchaseOrder(std::uint32_t number, const std::vector<double>& items)
{
    // Each line carries the stock index in its third field; the other line values are fixed.
    transrec order;
    order.number = number;
    order.receiptHeader = "Miller & Sons";
    for (double index : items)
        order.order.lines.push_back({0, 0, index, {{1, 24, 12.5}}});
    return order;
}

// Order 3 has lines for index 65535, which no item has, and 2 (Salt); order 6 has 0 (Flour). The
// name is matched ignoring case, and Gone's index 1 is in no order.
TEST_F(InventoryFormsTest, PendingOrderIsFoundByTheItemsName)
{
    EXPECT_EQ(PendingOrderUsing(m_stock, "Flour"), std::nullopt);
    AddTransDirect(PurchaseOrder(3, {65535, 2}), kPendingOrderFile, 4);
    AddTransDirect(PurchaseOrder(6, {0}), kPendingOrderFile, 7);
    // Compared after the lookups to show they leave the file unchanged.
    const std::string before = m_folder.Bytes(kPendingOrderFile);

    EXPECT_EQ(PendingOrderUsing(m_stock, "FLOUR"), 6u);
    EXPECT_EQ(PendingOrderUsing(m_stock, "salt"), 3u);
    EXPECT_EQ(PendingOrderUsing(m_stock, "Gone"), std::nullopt);
    EXPECT_EQ(m_folder.Bytes(kPendingOrderFile), before);
}

// The supplier file holds three store-detail records, then a count of 3 ahead of three bytes, then
// a count of 2 and the two suppliers; only the supplier names are listed, in file order.
TEST(SupplierNamesTest, NamesAreReadInOrderAfterTheStoreDetails)
{
    TStockFolder folder;
    tsupermen supermen;
    LoadSupermen(supermen);
    // With no supplier file yet the list is empty.
    EXPECT_TRUE(CreateSUList(supermen).empty());
    {
        TFileChannel file;
        file.OpenRewrite(DynCompat(kSupplierFile));
        blockwritestorerec(file, {"Corner Cafe", "1 High St\r\nTown", "Ann", "123", "", "cafe@example.org"});
        blockwritestorerec(file, {"Billing", "", "", "", "", ""});
        blockwritestorerec(file, {"", "{\\rtf1 Thank you}", "", "", "", ""});
        blockwriteinteger(file, 3);
        blockwritebytes(file, std::string("\x00\xFF\x01", 3));
        blockwriteinteger(file, 2);
        blockwritestorerec(file, {"Miller & Sons", "Mill Lane", "", "", "", ""});
        blockwritestorerec(file, {"Dairy Co", "", "", "", "", ""});
        // Closed before LoadSupermen reads the file back.
        file.Close();
    }
    LoadSupermen(supermen);
    EXPECT_EQ(CreateSUList(supermen), (std::vector<std::string>{"Miller & Sons", "Dairy Co"}));
}

} // namespace
} // namespace zentova
