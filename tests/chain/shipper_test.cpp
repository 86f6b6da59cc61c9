// The sales shipper against a real server: every sale once, through batches, kills, cut
// connections, a rewritten history and damaged bytes.
#include "chain_database.h"

#include "chain/record_shipper.h"
#include "chain/ship_service.h"
#include "sales/transaction_file.h"
#include "sales/transaction_history.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace zentova::testing {
namespace {

struct TCentralSale {
    std::int64_t number = 0;
    std::string paymentType;
    std::string user;
    std::int64_t lines = 0;
    bool removed = false;
};

std::vector<TCentralSale> CentralSales(TChainDatabase& database, const std::string& shop)
{
    const TPgResult result = database.Admin().Exec(
        "SELECT s.number, s.payment_type, s.user_name, (SELECT count(*) FROM sale_line l WHERE l.shop_id = s.shop_id "
        "AND l.sale_key = s.sale_key), s.removed_at IS NOT NULL FROM sale s WHERE s.shop_id = $1 ORDER BY s.number",
        {shop});
    std::vector<TCentralSale> sales;
    for (int row = 0; row < result.Rows(); ++row)
        sales.push_back({result.Integer(row, 0), result.Text(row, 1), result.Text(row, 2), result.Integer(row, 3),
                         result.Text(row, 4) == "t"});
    return sales;
}

// The central rows must be the file's sales, each once, with their lines.
void ExpectCentralHolds(TChainDatabase& database, const std::string& shop, std::uint32_t from, std::uint32_t to)
{
    const std::vector<TCentralSale> sales = CentralSales(database, shop);
    ASSERT_EQ(sales.size(), to - from);
    for (std::uint32_t index = from; index < to; ++index) {
        const transrec expected = SampleSale(index);
        const TCentralSale& got = sales[index - from];
        EXPECT_EQ(got.number, index);
        EXPECT_EQ(got.paymentType, expected.paymentType);
        EXPECT_EQ(got.user, expected.user);
        EXPECT_EQ(got.lines, static_cast<std::int64_t>(expected.order.lines.size()));
        EXPECT_FALSE(got.removed);
    }
}

TEST(SalesShipper, ShipsEverySaleOnceInBatchesAndThenOnlyTheNewOnes)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.AddSales(1, 121);
    TPgConnection connection(shop.Settings().connection);
    TRecordShipper shipper(shop.Settings());
    std::vector<std::uint64_t> batches;
    shipper.SetAfterBatch([&](const TShipCursor& cursor) { batches.push_back(cursor.recordsShipped); });

    EXPECT_EQ(shipper.ShipPass(connection).shipped, 120u);
    EXPECT_EQ(batches, (std::vector<std::uint64_t>{50, 100, 120}));
    ExpectCentralHolds(database, "north", 1, 121);
    // What a line took from stock arrives number for number.
    EXPECT_EQ(database.Admin()
                  .Exec("SELECT numbers::text FROM sale_line_stock st JOIN sale s USING (shop_id, sale_key) "
                        "WHERE s.number = 5 AND st.line_index = 1")
                  .Text(0, 0),
              "{1,0.75}");

    shop.AddSales(121, 131);
    EXPECT_EQ(shipper.ShipPass(connection).shipped, 10u);
    EXPECT_EQ(shipper.ShipPass(connection).shipped, 0u);
    ExpectCentralHolds(database, "north", 1, 131);
    EXPECT_EQ(shipper.RecordsBehind(), 0u);
}

TEST(SalesShipper, ABatchSentAgainAfterACrashBeforeTheCursorMovedChangesNothing)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.AddSales(1, 61);
    TPgConnection connection(shop.Settings().connection);
    TRecordShipper shipper(shop.Settings());
    shipper.ShipPass(connection);
    // The cursor as it stood before the last batch: the batch was committed, the shipper died
    // before writing the cursor.
    TShipCursor cursor = *ReadShipCursor(shop.Settings().stateFolder, kSalesFileCode);
    WriteShipCursor(shop.Settings().stateFolder, kSalesFileCode, TShipCursor{});
    EXPECT_EQ(shipper.ShipPass(connection).shipped, 60u);
    ExpectCentralHolds(database, "north", 1, 61);
    EXPECT_EQ(ReadShipCursor(shop.Settings().stateFolder, kSalesFileCode)->offset, cursor.offset);
}

TEST(SalesShipper, AReversedSaleIsMarkedRemovedWhenTheHistoryIsSaved)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.AddSales(1, 21);
    TPgConnection connection(shop.Settings().connection);
    TRecordShipper shipper(shop.Settings());
    shipper.ShipPass(connection);

    // The history screen: reverse sale 7, save; then the till sells on.
    shop.Use();
    TTransArray history = ReadTransArray("DAT");
    history.Remove(FindTransactionById(history, 8));
    WriteTransArray(history, "DAT", history.Counter());
    shop.AddSales(21, 23);

    const TShipPassResult pass = shipper.ShipPass(connection);
    EXPECT_EQ(pass.removed, 1u);
    const std::vector<TCentralSale> sales = CentralSales(database, "north");
    ASSERT_EQ(sales.size(), 22u);
    for (const TCentralSale& sale : sales)
        EXPECT_EQ(sale.removed, sale.number == 7) << sale.number;
    // The rest of the rows were only marked as seen again, not doubled.
    EXPECT_EQ(database.Count("SELECT count(*) FROM sale_line"),
              database.Count("SELECT sum((SELECT count(*) FROM sale_line l WHERE l.sale_key = s.sale_key)) FROM sale s"));
}

TEST(SalesShipper, DamagedBytesArriveAsTheyAreBesideTheSalesAroundThem)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.AddSales(1, 11);
    // Bytes that are no record between the fifth and the sixth sale: the file as a torn disk
    // write leaves it, which the terminal keeps a copy of and reads past.
    shop.Use();
    const std::string path = shop.Path("DAT");
    std::string bytes = ReadFileBytes(path);
    std::uint64_t offset = kTransHeaderSize;
    {
        TFileChannel file;
        file.OpenRead(path);
        file.Seek(kTransHeaderSize);
        TTransRecordReader reader(file, TTransExtension::Present);
        transrec record;
        for (int i = 0; i < 5 && reader.Next(record); ++i)
            offset = reader.RecordEnd();
    }
    const std::string garbage(37, '\xEE');
    bytes.insert(offset, garbage);
    WriteFileBytes(path, bytes);

    TPgConnection connection(shop.Settings().connection);
    TRecordShipper shipper(shop.Settings());
    const TShipPassResult pass = shipper.ShipPass(connection);
    EXPECT_EQ(pass.shipped, 10u);
    EXPECT_EQ(pass.damaged, 1u);
    ExpectCentralHolds(database, "north", 1, 11);
    const TPgResult damaged =
        database.Admin().Exec("SELECT byte_offset, encode(bytes, 'hex'), file_code FROM damaged_record");
    ASSERT_EQ(damaged.Rows(), 1);
    EXPECT_EQ(damaged.Integer(0, 0), static_cast<std::int64_t>(offset));
    EXPECT_EQ(damaged.Text(0, 1), std::string(74, 'e'));
    EXPECT_EQ(damaged.Text(0, 2), "DAT");
    // Shipped again from scratch: nothing doubles.
    WriteShipCursor(shop.Settings().stateFolder, kSalesFileCode, TShipCursor{});
    shipper.ShipPass(connection);
    EXPECT_EQ(database.Count("SELECT count(*) FROM damaged_record"), 1);
    ExpectCentralHolds(database, "north", 1, 11);
}

TEST(SalesShipper, ASecondShipperIsRefusedLocallyAndWaitsCentrally)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    {
        TShipLock first(shop.Settings().stateFolder);
        EXPECT_THROW(TShipLock{shop.Settings().stateFolder}, EShipRefused);
    }
    EXPECT_NO_THROW(TShipLock{shop.Settings().stateFolder});

    TPgConnection first(shop.Settings().connection);
    TPgConnection second(shop.Settings().connection);
    EXPECT_TRUE(ClaimShop(first, "north"));
    EXPECT_FALSE(ClaimShop(second, "north"));
    TShopFolder other(database, "south");
    TPgConnection south(other.Settings().connection);
    EXPECT_TRUE(ClaimShop(south, "south"));
}

// Connections cut by the server in the middle of shipping (as a network that fails does):
// every cut batch rolls back and is sent again.
TEST(SalesShipper, ConnectionsCutInTheMiddleLoseAndDoubleNothing)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.Settings().batchSize = 20;
    shop.AddSales(1, 1501);
    std::atomic<bool> done{false};
    std::atomic<int> cuts{0};
    std::thread cutter([&] {
        TPgConnection admin(database.AdminSettings());
        std::mt19937 random(7);
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 80));
            cuts += static_cast<int>(admin
                                         .Exec("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                               "datname = current_database() AND application_name = 'zentova-ship'")
                                         .Integer(0, 0));
        }
    });
    TShipService service(shop.Settings());
    std::uint64_t passes = 0;
    for (; passes < 500; ++passes) {
        try {
            service.Run(TShipRun::Once, done);
            if (service.RecordsBehind() == 0)
                break;
        } catch (const EChainError&) {
        }
    }
    done = true;
    cutter.join();
    EXPECT_GT(cuts.load(), 0);
    ExpectCentralHolds(database, "north", 1, 1501);
}

// The program killed at random moments while it ships, then run to the end.
TEST(SalesShipper, TheProgramKilledAtRandomPointsShipsEverySaleOnce)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.Settings().batchSize = 25;
    shop.AddSales(1, 3001);
    const std::string settings = shop.WriteSettingsFile();
    const std::string program = std::string(ZentovaDistDir()) + "/zentova-ship";
    std::mt19937 random(53);
    int killed = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(program.c_str(), program.c_str(), "--config", settings.c_str(), "--once", nullptr);
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + random() % 200));
        if (::kill(child, SIGKILL) == 0)
            ++killed;
        int status = 0;
        ::waitpid(child, &status, 0);
        if (attempt == 5)
            shop.AddSales(3001, 3101);
    }
    // The server may keep a killed shipper's session, and with it the shop's claim, for a moment
    // after the kill: the last run is refused (75, try again later) until the server has seen it go.
    int status = 0;
    for (int attempt = 0; attempt < 60; ++attempt) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(program.c_str(), program.c_str(), "--config", settings.c_str(), "--once", nullptr);
            ::_exit(127);
        }
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 75)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_GT(killed, 0);
    ExpectCentralHolds(database, "north", 1, 3101);
}

} // namespace
} // namespace zentova::testing

namespace zentova::testing {
namespace {

TEST(ShipService, StockPurchasesAndGoodsReceivedArriveBesideTheSales)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    TShopFolder shop(database, "north");
    shop.AddSales(1, 31);
    // Stock purchases as the stock screen records them: the item's name in the header, the unit
    // price in the gratuity, the quantity in the tendered amount.
    for (std::uint32_t index = 1; index <= 25; ++index) {
        transrec purchase;
        purchase.number = index;
        purchase.dateTime = 46000 + index % 5 + 0.5;
        purchase.receiptHeader = index % 2 ? "Flour" : "Olive Oil";
        purchase.gratuity = index % 2 ? 0.85 : 7.2;
        purchase.tendered = 2 + index % 3;
        AddTransDirect(purchase, "SPT", index);
    }
    transrec received = SampleSale(3);
    received.user = std::string("billing\0store", 13);
    received.order.lines = {{0, 0, 4, {{2, 24, 1.75}}}};
    AddTransDirect(received, "RCV", 1);

    std::atomic<bool> stop{false};
    TShipService(shop.Settings()).Run(TShipRun::Once, stop);
    ExpectCentralHolds(database, "north", 1, 31);
    const TPgResult purchases = database.Admin().Exec(
        "SELECT count(*), sum(quantity), sum(value)::text FROM chain_stock_purchase WHERE shop_id = 'north'");
    EXPECT_EQ(purchases.Integer(0, 0), 25);
    double quantity = 0;
    double value = 0;
    for (std::uint32_t index = 1; index <= 25; ++index) {
        quantity += 2 + index % 3;
        value += (index % 2 ? 0.85 : 7.2) * (2 + index % 3);
    }
    EXPECT_DOUBLE_EQ(purchases.Double(0, 1), quantity);
    EXPECT_DOUBLE_EQ(std::stod(purchases.Text(0, 2)), value);
    EXPECT_EQ(database.Admin()
                  .Exec("SELECT d.numbers::text FROM stock_record r JOIN stock_record_detail d USING (shop_id, "
                        "file_code, record_key) WHERE r.file_code = 'RCV'")
                  .Text(0, 0),
              "{2,24,1.75}");
    // The order's details arrive byte for byte, the zero byte included.
    EXPECT_EQ(database.Admin().Exec("SELECT encode(user_bytes, 'hex') FROM stock_record WHERE file_code = 'RCV'").Text(0, 0),
              "62696c6c696e670073746f7265");
    // Shipped again: nothing new.
    TShipService(shop.Settings()).Run(TShipRun::Once, stop);
    EXPECT_EQ(database.Count("SELECT count(*) FROM stock_record"), 26);
    EXPECT_EQ(database.Count("SELECT count(*) FROM ship_state WHERE shop_id = 'north'"), 3);
}

} // namespace
} // namespace zentova::testing
