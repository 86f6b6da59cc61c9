// The stock file: its byte layout, round trips, and damaged or missing files.
#include "stock/stock_file.h"
#include "stock/stock_table.h"
#include "stock_fixture.h"

#include "common/exception.h"
#include "store/damaged_file.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace zentova {
namespace {

using testing::DoubleBytes;
using testing::ReadFileBytes;
using testing::Item;
using testing::TStockFolder;
using testing::TStockRecorder;
using testing::WordBytes;

// An item's header in file order: a length byte and the name, a unit byte, a listed byte, a length
// byte and the supplier, then the order unit size as an 8-byte double. Lengths are single bytes.
std::string Header(const std::string& name, std::uint8_t unit, std::uint8_t listed, const std::string& supplier,
                   double orderUnitSize)
{
    return char(name.size()) + name + char(unit) + char(listed) + char(supplier.size()) + supplier +
           DoubleBytes(orderUnitSize);
}

// A batch record is its 2-byte number followed by quantity, price and received as doubles. Each
// item's batches end with the word 0xFFFF.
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
    // The batch numbers from the file are not kept in the item: only quantity, price and received
    // are compared.
    EXPECT_EQ(stock.Item(0), flour);
    EXPECT_EQ(stock.Item(1), rum);

    stock.SaveStock("SCN2");
    // Saving writes byte for byte what was read, including the batch numbers 0 and 1 and Rum's
    // listed byte of 0.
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
    // Here no file exists, so the table is emptied without any report, and the list follows.
    stock.LoadStock("SCN");
    EXPECT_EQ(stock.Count(), 0u);
    EXPECT_EQ(stock.InventoryList().Count(), 0u);

    // A file of no bytes lost its items (no save leaves one): it is told like any damage.
    folder.Put("SCN", "");
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    stock.MutableItems() = {Item("Old", {1})};
    stock.LoadStock("SCN");
    SetDamageReporter({});
    EXPECT_EQ(stock.Count(), 0u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"" + DynCompat("SCN") + "\" is damaged at byte 0."), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("The file is empty, so the shop starts without inventory items."), std::string::npos);

    // A stock of no items is saved as no file, which reads back as empty without a word.
    folder.Put("SCN2", "old");
    stock.SaveStock("SCN2");
    // The old "SCN2" file is removed, not left behind.
    EXPECT_FALSE(std::filesystem::exists(DynCompat("SCN2")));
}

TEST(StockFile, BatchNumbersAreNotExaminedAndNamesLoseTheirDashes)
{
    TStockFolder folder;
    // The batch numbers 7 and 0 are read without complaint.
    folder.Put("SCN", Header("Half-and-half", 2, 1, "Dairy-Co", 1) + Batch(7, 1, 2, 3) + Batch(0, 4, 5, 6) +
                          WordBytes(0xFFFF));
    TStockTable stock;
    stock.LoadStock("SCN");
    ASSERT_EQ(stock.Count(), 1u);
    EXPECT_EQ(stock.Item(0).Name, "Halfandhalf");
    EXPECT_EQ(stock.Item(0).Supplier, "Dairy-Co");
    ASSERT_EQ(stock.Item(0).Batches.size(), 2u);
    stock.SaveStock("SCN");
    // On saving, the batches are renumbered 0 and 1 in order. The supplier keeps its dash.
    EXPECT_EQ(folder.Bytes("SCN"),
              Header("Halfandhalf", 2, 1, "Dairy-Co", 1) + Batch(0, 1, 2, 3) + Batch(1, 4, 5, 6) + WordBytes(0xFFFF));
}

// Forty-one items of one to three batches each.
std::string FortyOneItems(std::vector<std::size_t>& ends)
{
    std::string bytes;
    for (int i = 0; i < 41; ++i) {
        // Item i has i % 3 + 1 batches, numbered from 0, and ends[i] is the offset just past item
        // i's end mark, which is where item i + 1 begins.
        bytes += Header("Item " + std::to_string(i), static_cast<std::uint8_t>(i % 12), 1, "Supplier", 6);
        for (int j = 0; j <= i % 3; ++j)
            bytes += Batch(static_cast<std::uint16_t>(j), i + j, 1.5, 45000 + j);
        bytes += WordBytes(0xFFFF);
        ends.push_back(bytes.size());
    }
    return bytes;
}

TEST(StockFile, ADamagedFileIsKeptToldAndLoadsEveryItemThatReads)
{
    std::vector<std::size_t> ends;
    const std::string clean = FortyOneItems(ends);
    std::string endMark = clean;
    // This overwrites the low byte of item 9's 0xFFFF mark. The damage is reported at item 9's
    // start, ends[8], yet all 41 items still load.
    endMark[ends[9] - 2] = 5; // item 9's end of batches
    std::string lastMark = clean;
    lastMark[ends[40] - 1] = 0;
    std::string name = clean;
    // The first byte of item 20 becomes a 255 name length. Damage is reported at item 20's start,
    // and 40 items load.
    name[ends[19]] = static_cast<char>(255); // item 20's name length
    const struct {
        const char* name;
        std::string bytes;
        std::size_t items;
        std::size_t damagedAt;
    } cases[] = {
        {"an end mark changed", endMark, 41, ends[8]},
        {"the last end mark changed", lastMark, 41, ends[39]},
        {"cut inside the last item", clean.substr(0, clean.size() - 5), 40, ends[39]},
        {"cut inside item 30", clean.substr(0, ends[29] + 12), 30, ends[29]},
        {"a name 255 long", name, 40, ends[19]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStockFolder folder;
        std::vector<std::string> told;
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        folder.Put("SCN", c.bytes);
        TStockTable stock;
        stock.LoadStock("SCN");
        EXPECT_EQ(stock.Count(), c.items);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("damaged at byte " + std::to_string(c.damagedAt) + "."), std::string::npos) << told[0];
        // The damaged bytes are copied unchanged to a file with the ".damaged" suffix.
        EXPECT_EQ(ReadFileBytes(DynCompat("SCN") + ".damaged"), c.bytes);
        EXPECT_EQ(folder.Bytes("SCN"), c.bytes) << "loading writes nothing";

        // Saving keeps every item that was read; the copy keeps the rest.
        stock.SaveStock("SCN");
        TStockTable reloaded;
        reloaded.LoadStock("SCN");
        EXPECT_EQ(reloaded.Items(), stock.Items());
        // The reload raises no new report.
        EXPECT_EQ(told.size(), 1u) << "the saved file reads cleanly";
        SetDamageReporter({});
    }
}

TEST(StockFile, AClientNeverWritesTheFile)
{
    TStockFolder folder;
    TStockRecorder recorder;
    recorder.client = true;
    TStockTable stock(recorder.Hooks());
    stock.MutableItems() = {Item("Flour", {1})};
    // As a client the save writes no file at all. Once client is false, the same call creates the
    // file.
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
    // With 0xFFFF batches, SaveStock throws ERangeError, and the earlier file keeps its old bytes.
    stock.MutableItems() = {Item("Flour", std::vector<double>(0xFFFF, 1.0))};
    EXPECT_THROW(stock.SaveStock("SCN"), ERangeError);
    EXPECT_EQ(folder.Bytes("SCN"), kTwoItems);
}

} // namespace
} // namespace zentova
