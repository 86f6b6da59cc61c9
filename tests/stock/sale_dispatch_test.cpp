// Saving a paid sale: the stock it takes, the transaction appended to the sales file, the receipt,
// and the out-of-stock path that writes nothing and gives the number back.
#include "stock/sale_dispatch.h"

#include "common/test_stop.h"
#include "sales/transaction_file.h"
#include "sales/transaction_record.h"
#include "sales/transaction_scan.h"
#include "stock/stock_messages.h"
#include "store/data_store.h"
#include "common/stream.h"
#include "stock_fixture.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

using testing::Batches;
using testing::Item;
using testing::Material;
using testing::Quantities;
using testing::TStockFolder;
using testing::TStockRecorder;

// Table 2 holds a confirmed burger, the new-lines marker and a new burger; a burger takes a bun.
class SaleDispatchTest : public ::testing::Test {
protected:
    SaleDispatchTest()
    {
        m_recorder.menus[{0, 0}] = {Material("Bun", 1)};
        m_stock.MutableItems() = {Item("Bun", {3})};
        m_stock.RefreshStock();
        m_tables.InitOrds(3);
        m_tables.OpenTable(2, 0);
        m_tables.EditCurrentOrder().lines = {{0, 0, 0, {{1}}}, {kNewLinesMarker, 0, 0, {}}, {0, 0, 0, {}}};
        m_tables.EditCurrentOrder().selectedLine = 2;
        m_tables.SetTransactionCounter(7);
        // The menu loaded is version 2; the settings name another one (as after a repair).
        m_sales.currentVersion = 2;
        m_settings.menuVersion = 4;
        m_input.now = Now();
        m_input.userName = "Ann";
        m_input.paymentType = "Cash";
        m_input.gratuity = 0;
        m_input.tendered = 20;

        m_hooks.markSaved = [this] { m_steps.push_back("saved"); };
        m_hooks.disableSalesMenu = [this] { m_steps.push_back("disable menu"); };
        m_hooks.leaveSaleScreen = [this] { m_steps.push_back("leave"); };
        m_hooks.printReceipt = [this](const transrec& record, const std::string& title) {
            m_steps.push_back(title);
            m_printed = record;
        };
        m_hooks.loadDefaultMenu = [this] { m_steps.push_back("default menu"); };
        m_hooks.saveFailed = [this](const std::string& text) { m_steps.push_back("not saved: " + text); };
    }

    // The buns in the stock file.
    std::vector<double> StoredBuns() const
    {
        TStockTable stored;
        stored.LoadStock("SCN");
        return stored.Count() == 0 ? std::vector<double>{} : Quantities(stored.Item(0));
    }

    bool Dispatch(const TReversedItems& reversed = {})
    {
        return DispatchGo(m_tables, m_stock, m_settings, m_input, reversed, m_hooks);
    }

    TStockFolder m_folder;
    TStockRecorder m_recorder;
    TStockTable m_stock{m_recorder.Hooks()};
    tsmen m_sales;
    TTables m_tables{m_sales};
    TSettingsRecord m_settings;
    TOrderTransInput m_input;
    TSaleDispatchHooks m_hooks;
    std::vector<std::string> m_steps;
    transrec m_printed;
};

TEST_F(SaleDispatchTest, APaidSaleTakesTheStockAndIsAppended)
{
    ASSERT_TRUE(Dispatch({{0, 0, {{1}}}}));
    // One bun for the new burger, one back from the reversed one.
    EXPECT_EQ(Quantities(m_stock.Item(0)), std::vector<double>{3});
    EXPECT_EQ(m_steps, (std::vector<std::string>{"saved", "leave", "Receipt 8", "default menu"}));
    EXPECT_EQ(StoredBuns(), std::vector<double>{3});

    const TTransArray file = ReadTransArray(kSalesFileCode);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file.Counter(), 7u);
    const transrec& sale = file[0];
    EXPECT_EQ(sale.number, 7u);
    EXPECT_EQ(sale.table, 2);
    EXPECT_EQ(sale.user, "Ann");
    EXPECT_EQ(m_printed.paymentType, "Cash");
    EXPECT_EQ(sale.menuVersion, 2u) << "the version the sale was rung up on";
    EXPECT_EQ(sale.dateTime, m_input.now);
    EXPECT_DOUBLE_EQ(sale.tendered, 20);
    EXPECT_EQ(sale.order.lines, (TOrderLines{{0, 0, 0, {{1}}}, {0, 0, 0, {{1}}}}));
    EXPECT_EQ(m_printed.number, 7u);
}

TEST_F(SaleDispatchTest, OutOfStockWritesNothingAndGivesTheNumberBack)
{
    m_stock.MutableItems()[0].Batches[0].Quantity = 0;
    m_stock.RefreshStock();
    const TOrderLines before = m_tables.CurrentOrder().lines;
    EXPECT_FALSE(Dispatch());
    EXPECT_TRUE(ReadTransArray(kSalesFileCode).empty());
    EXPECT_EQ(m_tables.TransactionCounter(), 6u);
    EXPECT_EQ(m_tables.CurrentOrder().selectedLine, 0);
    EXPECT_EQ(m_tables.CurrentOrder().lines, before);
    EXPECT_EQ(m_steps, std::vector<std::string>{"disable menu"});
    EXPECT_EQ(m_recorder.salesAlerts, std::vector<std::string>{"Bun - 1units Out Of Stock"});
}

// Either file of the sale cannot be written: the sales file, the stock file beside the stock
// file, or the stock file's place (a rename over it fails after the sale was appended, which is
// then taken back). Nothing of the sale stays on the disk, the stock and the order's lines are
// as they were, the number is given back, and the staff are told why.
TEST_F(SaleDispatchTest, AFailedSaveLeavesNeitherFileChangedAndTheOrderOpen)
{
    Touch(DynCompat("ERA"));
    Touch(DynCompat("ERB"));
    const std::string stockFile = DynCompat("SCN");
    m_stock.SaveStock("SCN");
    const std::string stockBytes = m_folder.Bytes("SCN");
    struct TCase {
        const char* name;
        // A folder where the file is to go makes the write fail.
        std::string blocked;
    };
    const TCase cases[] = {
        {"sales file", DynCompat(kSalesFileCode)},
        {"stock beside", stockFile + ".sale-7"},
        {"stock in place", stockFile},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool replaced = c.blocked == stockFile;
        if (replaced)
            std::filesystem::rename(stockFile, stockFile + ".kept");
        std::filesystem::create_directories(c.blocked + "/in-the-way");
        m_steps.clear();
        m_tables.SetTransactionCounter(7);
        const TOrderLines before = m_tables.CurrentOrder().lines;
        EXPECT_FALSE(Dispatch());
        ASSERT_EQ(m_steps.size(), 1u);
        EXPECT_EQ(m_steps[0].rfind(std::string("not saved: ") + "The sale could not be saved: ", 0), 0u) << m_steps[0];
        EXPECT_EQ(m_tables.TransactionCounter(), 6u);
        EXPECT_EQ(m_tables.CurrentOrder().lines, before);
        EXPECT_EQ(Quantities(m_stock.Item(0)), std::vector<double>{3});
        std::filesystem::remove_all(c.blocked);
        if (replaced)
            std::filesystem::rename(stockFile + ".kept", stockFile);
        EXPECT_TRUE(ReadTransArray(kSalesFileCode).empty());
        EXPECT_EQ(m_folder.Bytes("SCN"), stockBytes);
        EXPECT_FALSE(std::filesystem::exists(stockFile + ".sale-7"));
    }
    // Mended, the same order is paid.
    m_tables.SetTransactionCounter(7);
    EXPECT_TRUE(Dispatch());
    EXPECT_EQ(ReadTransArray(kSalesFileCode).size(), 1u);
    EXPECT_EQ(StoredBuns(), std::vector<double>{2});
}

// A client keeps no stock file: its sale is only appended, and a failure gives the stock taken
// back to the server as well.
TEST_F(SaleDispatchTest, AClientsFailedSaveGivesTheServerItsStockBack)
{
    m_recorder.client = true;
    std::filesystem::create_directories(DynCompat(kSalesFileCode) + "/in-the-way");
    EXPECT_FALSE(Dispatch());
    ASSERT_EQ(m_recorder.sent.size(), 2u);
    // The update that took the bun and the one that gave it back.
    EXPECT_EQ(m_recorder.sent[1], StockUpdateMessage(0, Batches({3}), Batches({2})));
    EXPECT_EQ(Quantities(m_stock.Item(0)), std::vector<double>{3});
    EXPECT_FALSE(std::filesystem::exists(DynCompat("SCN")));
}

// A crash between the files: the next start puts the stock written for the sale in place when
// the sales file holds it, and drops it when it does not.
TEST_F(SaleDispatchTest, TheNextStartCompletesOrUndoesASaleCutShort)
{
    const std::string stockFile = DynCompat("SCN");
    for (const bool appended : {true, false}) {
        SCOPED_TRACE(appended ? "appended" : "not appended");
        m_stock.SaveStock("SCN");
        const std::string before = m_folder.Bytes("SCN");
        WriteFileBytes(stockFile + ".sale-9", "after the sale");
        m_folder.Put(kSalesFileCode, std::string(appended ? "\x09" : "\x08") + std::string(7, '\0'));
        SettleInterruptedSale();
        EXPECT_EQ(m_folder.Bytes("SCN"), appended ? "after the sale" : before);
        EXPECT_FALSE(std::filesystem::exists(stockFile + ".sale-9"));
    }
}

// Runs `work` in a child process that the stopping point `point` is to end, as a kill would;
// true when it was ended so.
bool KilledAt(const char* point, const std::function<void()>& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kTestStopVariable, point, 1);
        try {
            work();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A terminal killed at each point of a sale's writes, once also while the next start settled it:
// the start after that settles the sale once and for all, and a hundred sales later every number
// is the file's only one, every stored sale took its bun exactly once, and neither the sales nor
// a year's report ever read the file whole past damage.
TEST_F(SaleDispatchTest, AKillAtAnyPointOfASaleLeavesTheNextSalesNumberedAndStockedOnce)
{
    Touch(DynCompat("ERA"));
    Touch(DynCompat("ERB"));
    const std::string stockFile = DynCompat("SCN");
    const std::string sales = DynCompat(kSalesFileCode);
    const auto sellBurger = [this] {
        m_tables.EditCurrentOrder().lines = {{kNewLinesMarker, 0, 0, {}}, {0, 0, 0, {}}};
        // As the payment run numbers a sale: from the file's counter.
        m_tables.SetTransactionCounter(StoredCounter(kSalesFileCode) + 1);
        return Dispatch();
    };
    const auto start = [this] {
        SettleInterruptedSale();
        m_stock.LoadStock("SCN");
        m_stock.RefreshStock();
    };
    const struct {
        const char* point;
        // Where the start after the kill is killed too, while it settles.
        const char* startKilledAt;
        bool stored;
    } cases[] = {
        {"sale-stock-written", nullptr, false},        {"sale-record-written", nullptr, true},
        {"sale-record-written", "sale-settled-record", true}, {"sale-header-written", nullptr, true},
        {"sale-appended", nullptr, true},
    };
    constexpr double kBuns = 1000;
    constexpr std::uint32_t kBefore = 3;
    constexpr std::uint32_t kAfter = 100;
    for (const auto& killed : cases) {
        SCOPED_TRACE(std::string(killed.point) + (killed.startKilledAt ? ", start killed too" : ""));
        for (const std::string& file : {sales, sales + ".tail", stockFile})
            std::filesystem::remove(file);
        m_stock.MutableItems() = {Item("Bun", {kBuns})};
        m_stock.RefreshStock();
        m_stock.SaveStock("SCN");
        for (std::uint32_t i = 0; i < kBefore; ++i)
            ASSERT_TRUE(sellBurger());

        ASSERT_TRUE(KilledAt(killed.point, [&] { sellBurger(); }));
        if (killed.startKilledAt) {
            ASSERT_TRUE(KilledAt(killed.startKilledAt, start));
        }
        start();
        const std::uint64_t scans = TransFileScans();
        for (std::uint32_t i = 0; i < kAfter; ++i)
            ASSERT_TRUE(sellBurger()) << i;

        const std::uint32_t stored = kBefore + (killed.stored ? 1 : 0) + kAfter;
        std::vector<std::uint32_t> numbers;
        const TTransArray all = ReadTransArray(kSalesFileCode);
        for (const transrec& sale : all)
            numbers.push_back(sale.number);
        std::vector<std::uint32_t> expected(stored);
        for (std::uint32_t i = 0; i < stored; ++i)
            expected[i] = i + 1;
        EXPECT_EQ(numbers, expected);
        EXPECT_EQ(all.Counter(), stored);
        EXPECT_EQ(StoredBuns(), std::vector<double>{kBuns - stored});
        const TTransArray year = ReadTransArray(
            kSalesFileCode, {.from = Now() - 365, .leftOut = TLeftOutRecords::Drop});
        EXPECT_EQ(year.size(), stored);
        EXPECT_EQ(TransFileScans(), scans);
        // The numbers as the file holds them (a read repairs a repeated one).
        const std::vector<std::uint8_t> bytes = ReadWholeFile(sales);
        const TTransFileScan scan = ScanTransFile(bytes, TTransExtension::Present);
        EXPECT_TRUE(scan.Intact() && !scan.uncounted && !scan.tornTail);
        std::vector<std::uint32_t> raw;
        transrec record;
        for (const TRecordSpan& span : scan.records) {
            ParseTransRecord(bytes.data() + span.start, bytes.data() + span.end, scan.extension, record);
            raw.push_back(record.number);
        }
        EXPECT_EQ(raw, expected);
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(stockFile).parent_path())) {
            EXPECT_EQ(entry.path().filename().string().find("SCN.dynamic.sale-"), std::string::npos)
                << entry.path();
        }
    }
}

} // namespace
} // namespace zentova
