// Goods received into a new batch with their purchase record, and the editor commit.
#include "stock/stock_receiving.h"
#include "stock/stock_file.h"
#include "stock_fixture.h"

#include "common/number_locale.h"
#include "sales/transaction_file.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::Item;
using testing::Quantities;
using testing::TStockFolder;

// The fixed clock returns this value as "now", so batch dates and purchase dates can be compared
// exactly.
constexpr double kReceiveTime = 45100.75;

// Holds one call to the purchase callback: the record, the file code and the counter it was given.
struct TAppended {
    transrec record;
    std::string code;
    std::uint32_t counter = 0;
};

class ReceivingTest : public ::testing::Test {
protected:
    // Salt is listed with stock. RefreshStock rebuilds the listing and selection from the items
    // just set.
    void SetUp() override
    {
        m_stock.MutableItems() = {Item("Flour", {-1}, 1), Item("Salt", {3})};
        m_stock.RefreshStock();
        // Starting at 41 lets each test check that a receipt takes the next number and that a
        // refused receipt takes none.
        m_purchases.SetCounter(41);
    }

    // Members are built in order of declaration. The folder is built before, and destroyed after,
    // the table and purchases that use its files.
    TStockFolder m_folder;
    const TFixedClock m_clock{kReceiveTime};
    TStockTable m_stock;
    std::vector<TAppended> m_appended;
    // Purchases built with a callback hand each record to it. The TStockPurchases in the second
    // test has none and writes to the "SPT" file.
    TStockPurchases m_purchases{[this](const transrec& record, const std::string& code, std::uint32_t counter) {
        m_appended.push_back({record, code, counter});
    }};
};

TEST_F(ReceivingTest, TheBatchIsPricedToTheCentWhileThePurchaseKeepsThePrice)
{
    // The same receipt must give the same batch price and purchase under both decimal separators.
    // A price parsed or formatted through the locale would differ between the two rounds.
    for (const char separator : {'.', ','}) {
        SCOPED_TRACE(separator);
        const TNumberLocaleGuard locale(separator);
        m_appended.clear();
        // The first round changed Flour's batches, so each round restores the single -1 hole
        // first.
        m_stock.MutableItems()[0].Batches = testing::Batches({-1});
        const std::uint32_t counter = m_purchases.Counter();

        // The arguments are quantity 2, price 1.234 and menu version 12, matching the record's
        // tendered, gratuity and menuVersion fields below. The name "FLOUR" is matched regardless
        // of case.
        ASSERT_TRUE(ReceiveGoods(m_stock, m_purchases, "FLOUR", 2, 1.234, 12));
        // The hole is filled first; the rest lands in the new batch.
        const auto& batches = m_stock.Item(0).Batches;
        ASSERT_EQ(batches.size(), 2u);
        EXPECT_EQ(batches[0].Quantity, 0);
        // The hole takes 1 of the 2, so the new batch gets the other 1. It is priced 1.234 rounded
        // to the cent (1.23) and dated now.
        EXPECT_EQ(batches[1], (stockprrec{1, 1.23, kReceiveTime}));

        ASSERT_EQ(m_appended.size(), 1u);
        const auto& purchase = m_appended[0];
        EXPECT_EQ(purchase.code, "SPT");
        // One receipt advances the counter by exactly one. That number serves as both the counter
        // passed on and the record number.
        EXPECT_EQ(purchase.counter, counter + 1);
        EXPECT_EQ(purchase.record.number, counter + 1);
        EXPECT_EQ(purchase.record.dateTime, kReceiveTime);
        EXPECT_EQ(purchase.record.menuVersion, 12u);
        // The header takes the item's own spelling, not the typed "FLOUR".
        EXPECT_EQ(purchase.record.receiptHeader, "Flour");
        EXPECT_EQ(purchase.record.table, 1);
        EXPECT_EQ(purchase.record.gratuity, 1.234);
        EXPECT_EQ(purchase.record.tendered, 2);
        EXPECT_EQ(m_purchases.Counter(), counter + 1);

        // The stock file was saved with the new batch.
        stockarray saved;
        // The stock file is written as part of the receipt, so the saved items equal the table's
        // items.
        ReadStockFile("SCN", saved);
        EXPECT_EQ(saved, m_stock.Items());
        EXPECT_EQ(m_stock.SelectedItem(), 0u);
    }
}

TEST_F(ReceivingTest, ThePurchaseGoesIntoTheStockPurchaseFileWithItsCounter)
{
    TStockPurchases purchases;
    purchases.SetCounter(7);
    // With no callback the purchase lands in the "SPT" file. The file's counter and the record
    // number are both 7+1=8.
    ASSERT_TRUE(ReceiveGoods(m_stock, purchases, "Salt", 2, 1.234, 3));
    const auto list = ReadTransArray("SPT");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.Counter(), 8u);
    EXPECT_EQ(list[0].number, 8u);
    EXPECT_EQ(list[0].receiptHeader, "Salt");
    EXPECT_EQ(list[0].gratuity, 1.234);
    EXPECT_EQ(list[0].tendered, 2);
    EXPECT_EQ(list[0].dateTime, kReceiveTime);
    EXPECT_EQ(list[0].menuVersion, 3u);
}

TEST_F(ReceivingTest, AnEmptyNameMeansTheSelectedItem)
{
    m_stock.SelectItem(1);
    // An empty name falls back to the selected item, Salt. The 4 received go into a new batch
    // rather than being added to the existing 3.
    ASSERT_TRUE(ReceiveGoods(m_stock, m_purchases, "", 4, 0.5, 1));
    EXPECT_EQ(Quantities(m_stock.Item(1)), (std::vector<double>{3, 4}));
    ASSERT_EQ(m_appended.size(), 1u);
    EXPECT_EQ(m_appended[0].record.receiptHeader, "Salt");
}

TEST_F(ReceivingTest, NothingSelectedReceivesNothing)
{
    // Unlisting Salt and refreshing leaves nothing selected.
    m_stock.MutableItems()[1].Listed = 0;
    m_stock.RefreshStock();
    const stockarray before = m_stock.Items();
    EXPECT_FALSE(ReceiveGoods(m_stock, m_purchases, "", 4, 0.5, 1));
    // A deleted item cannot be chosen by name either.
    EXPECT_FALSE(ReceiveGoods(m_stock, m_purchases, "Salt", 4, 0.5, 1));
    // A refused receipt changes neither the items, nor the purchases, nor the counter.
    EXPECT_EQ(m_stock.Items(), before);
    EXPECT_TRUE(m_appended.empty());
    EXPECT_EQ(m_purchases.Counter(), 41u);
}

TEST_F(ReceivingTest, TheEditorCommitMakesSureOfTheItemAndItsBatch)
{
    // A new item is listed, selected, and gets a batch at the price.
    const auto created = bedboxExit(m_stock, "Yeast", "2.50", 0, TBatchChoice::ReuseSamePrice);
    EXPECT_EQ(created.item, 2u);
    EXPECT_EQ(created.batch, 0u);
    EXPECT_EQ(created.opened, kReceiveTime);
    EXPECT_EQ(m_stock.Item(2), (stockrec{{{0, 2.5, kReceiveTime}}, "Yeast", 0, 1, "", 1}));
    EXPECT_EQ(m_stock.SelectedItem(), 2u);
    // The new item joins the inventory list, so the list holds three entries.
    EXPECT_EQ(m_stock.InventoryList().Count(), 3u);

    // The replay reuses a batch at the same price to the cent; otherwise a batch is opened.
    const auto reused = bedboxExit(m_stock, "yeast", "2.504", 3, TBatchChoice::ReuseSamePrice);
    EXPECT_EQ(reused.item, 2u);
    EXPECT_EQ(reused.batch, 0u);
    EXPECT_EQ(reused.opened, kNoDateTime);
    EXPECT_EQ(m_stock.Item(2).UnitIndex, 3);
    // OpenNew opens a second batch even at a price that a batch already has.
    const auto opened = bedboxExit(m_stock, "Yeast", "2.50", 3, TBatchChoice::OpenNew);
    EXPECT_EQ(opened.batch, 1u);
    EXPECT_EQ(m_stock.Item(2).Batches.size(), 2u);
}

} // namespace
} // namespace zentova
