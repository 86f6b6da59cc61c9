// The stock file: its byte layout, round trips, and damaged or missing files.
#include "stock/stock_file.h"
#include "stock/stock_table.h"
#include "stock_fixture.h"

#include "common/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace zentova {
namespace {

using testing::DoubleBytes;
using testing::Item;
using testing::TStockFolder;
using testing::TStockRecorder;
using testing::WordBytes;

std::string Header(const std::string& name, std::uint8_t unit, std::uint8_t listed, const std::string& supplier,
                   double orderUnitSize)
{
    return char(name.size()) + name + char(unit) + char(listed) + char(supplier.size()) + supplier +
           DoubleBytes(orderUnitSize);
}

std::string Batch(std::uint16_t number, double quantity, double price, double received)
{
    return WordBytes(number) + DoubleBytes(quantity) + DoubleBytes(price) + DoubleBytes(received);
}

// Flour with two batches, then a deleted item without batches.
const std::string kTwoItems = Header("Flour", 1, 1, "Mill & Co", 25) + Batch(0, 2.5, 1.2, 45000.25) +
                              Batch(1, -0.75, 1.35, 45001.5) + WordBytes(0xFFFF) + Header("Rum", 11, 0, "", 6) +
                              WordBytes(0xFFFF);

TEST(StockFile, ReadsTheItemsAndWritesTheSameBytes)
{
    TStockFolder folder;
    folder.Put("SCN", kTwoItems);
    TStockTable stock;
    stock.LoadStock("SCN");
    ASSERT_EQ(stock.Count(), 2u);
    stockrec flour{{{2.5, 1.2, 45000.25}, {-0.75, 1.35, 45001.5}}, "Flour", 1, 1, "Mill & Co", 25};
    stockrec rum{{}, "Rum", 11, 0, "", 6};
    EXPECT_EQ(stock.Item(0), flour);
    EXPECT_EQ(stock.Item(1), rum);

    stock.SaveStock("SCN2");
    EXPECT_EQ(folder.Bytes("SCN2"), kTwoItems);
    // Deleted items are kept in the file but not in the list.
    stock.RefreshStock();
    EXPECT_EQ(stock.InventoryList().Count(), 1u);
}

TEST(StockFile, EmptyAndMissingFilesGiveAnEmptyTable)
{
    TStockFolder folder;
    TStockTable stock;
    stock.MutableItems() = {Item("Old", {1})};
    stock.RefreshStock();
    stock.LoadStock("SCN");
    EXPECT_EQ(stock.Count(), 0u);
    EXPECT_EQ(stock.InventoryList().Count(), 0u);

    folder.Put("SCN", "");
    stock.MutableItems() = {Item("Old", {1})};
    stock.LoadStock("SCN");
    EXPECT_EQ(stock.Count(), 0u);
    stock.SaveStock("SCN2");
    EXPECT_EQ(folder.Bytes("SCN2"), "");
}

TEST(StockFile, BatchNumbersAreNotExaminedAndNamesLoseTheirDashes)
{
    TStockFolder folder;
    folder.Put("SCN", Header("Half-and-half", 2, 1, "Dairy-Co", 1) + Batch(7, 1, 2, 3) + Batch(0, 4, 5, 6) +
                          WordBytes(0xFFFF));
    TStockTable stock;
    stock.LoadStock("SCN");
    ASSERT_EQ(stock.Count(), 1u);
    EXPECT_EQ(stock.Item(0).Name, "Halfandhalf");
    EXPECT_EQ(stock.Item(0).Supplier, "Dairy-Co");
    ASSERT_EQ(stock.Item(0).Batches.size(), 2u);
    stock.SaveStock("SCN");
    EXPECT_EQ(folder.Bytes("SCN"),
              Header("Halfandhalf", 2, 1, "Dairy-Co", 1) + Batch(0, 1, 2, 3) + Batch(1, 4, 5, 6) + WordBytes(0xFFFF));
}

TEST(StockFile, AFileCutInsideARecordRaisesAndKeepsTheWholeRecords)
{
    TStockFolder folder;
    for (const std::size_t cut : {kTwoItems.size() - 1, kTwoItems.size() - 3}) {
        folder.Put("SCN", kTwoItems.substr(0, cut));
        TStockTable stock;
        EXPECT_THROW(stock.LoadStock("SCN"), EInOutError) << cut;
        ASSERT_EQ(stock.Count(), 1u) << cut;
        EXPECT_EQ(stock.Item(0).Name, "Flour");
    }
}

TEST(StockFile, AClientNeverWritesTheFile)
{
    TStockFolder folder;
    TStockRecorder recorder;
    recorder.client = true;
    TStockTable stock(recorder.Hooks());
    stock.MutableItems() = {Item("Flour", {1})};
    stock.SaveStock("SCN");
    EXPECT_FALSE(std::filesystem::exists(DynCompat("SCN")));
    recorder.client = false;
    stock.SaveStock("SCN");
    EXPECT_TRUE(std::filesystem::exists(DynCompat("SCN")));
}

TEST(StockFile, AnItemWithTooManyBatchesLeavesTheFileAsItWas)
{
    TStockFolder folder;
    folder.Put("SCN", kTwoItems);
    TStockTable stock;
    stock.MutableItems() = {Item("Flour", std::vector<double>(0xFFFF, 1.0))};
    EXPECT_THROW(stock.SaveStock("SCN"), ERangeError);
    EXPECT_EQ(folder.Bytes("SCN"), kTwoItems);
}

} // namespace
} // namespace zentova
