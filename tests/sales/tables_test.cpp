// Tables: who may open which, order numbers, closing all orders, the counters, and the
// transaction of the current order.
#include "sales/tables.h"

#include "sales/transaction_file.h"
#include "sales/vat_rules.h"
#include "sales_store.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// A one-line order, used wherever a table only needs to hold something.
const tordlistitem kChips{1, 0, 0, {{0.5}}};

class TablesTest : public ::testing::Test {
protected:
    TablesTest()
    {
        // Five tables; each counter hook records its report with 'T' or 'O' and the old and new
        // values, so tests can check what would be sent.
        m_tables.InitOrds(5);
        m_tables.SetCounterHooks([this](std::uint32_t from, std::uint32_t to) { m_sent.push_back({'T', from, to}); },
                                 [this](std::uint32_t from, std::uint32_t to) { m_sent.push_back({'O', from, to}); });
    }

    struct TSent {
        char counter;
        std::uint32_t from;
        std::uint32_t to;
        bool operator==(const TSent&) const = default;
    };

    // Declared before m_tables, which is built on it, so table orders read through m_sales are the
    // same ones the tables change.
    tsmen m_sales;
    TTables m_tables{m_sales};
    std::vector<TSent> m_sent;
};

TEST_F(TablesTest, AGreyTableCannotBeOpened)
{
    EXPECT_TRUE(m_tables.OpenTable(2, 1));
    EXPECT_EQ(m_tables.CurrentIndex(), 2u);
    EXPECT_EQ(m_sales.TableOrders()[2].owner, 1);
    // The owner sees its table Blue, another user sees it Grey, and a free table is Normal.
    EXPECT_EQ(m_tables.LoadTables(1)[2], TTableColour::Blue);
    EXPECT_EQ(m_tables.LoadTables(3)[2], TTableColour::Grey);
    EXPECT_EQ(m_tables.LoadTables(3)[1], TTableColour::Normal);

    EXPECT_TRUE(m_tables.OpenTable(4, 3));
    EXPECT_FALSE(m_tables.OpenTable(2, 3));
    // The refused open leaves table 4 as the current table.
    EXPECT_EQ(m_tables.CurrentIndex(), 4u);
    EXPECT_EQ(m_tables.Order(2).owner, 1);
    // The owner opens it again.
    EXPECT_TRUE(m_tables.OpenTable(2, 1));
}

TEST_F(TablesTest, LeavingAnOrderNumbersItOrFreesTheTable)
{
    // Four tables owned by user 0: 0 has lines, 1 is waiting for payment, 2 has lines and a number
    // already, 3 is empty.
    for (std::size_t table : {0, 1, 2, 3})
        m_tables.OpenTable(table, 0);
    m_tables.EditOrder(0).lines = {kChips};
    m_tables.EditOrder(1).payPending = true;
    m_tables.EditOrder(2).lines = {kChips};
    m_tables.EditOrder(2).orderNumber = PackOrderNumber(9, 2);

    for (std::size_t table : {0, 1, 2, 3})
        m_tables.NumberOrFreeTable(table);
    // Numbering table 0 a second time changes nothing: it keeps 0x100 and the counter stays at 2.
    m_tables.NumberOrFreeTable(0);

    // Each new number raises the order counter by one and reports it (0 to 1, then 1 to 2); table
    // 2's existing number is kept without touching the counter.
    EXPECT_EQ(m_tables.Order(0).orderNumber, 0x100u);
    EXPECT_EQ(m_tables.Order(1).orderNumber, 0x200u);
    EXPECT_EQ(m_tables.Order(2).orderNumber, PackOrderNumber(9, 2));
    // The empty table that is not waiting for payment is freed rather than numbered.
    EXPECT_EQ(m_tables.Order(3).owner, kNoOwner);
    EXPECT_EQ(m_tables.Order(0).owner, 0);
    EXPECT_EQ(m_tables.OrderCounter(), 2u);
    EXPECT_EQ(m_sent, (std::vector<TSent>{{'O', 0, 1}, {'O', 1, 2}}));
}

TEST_F(TablesTest, ConfirmOrderCloseAsksOnlyWhileATableIsOpen)
{
    const struct {
        const char* name;
        TTerminalRole role;
        bool owned;
        bool closeAll;
        bool asked;
        bool allowed;
    } cases[] = {
        {"client", TTerminalRole::Client, true, true, false, true},
        {"no table open", TTerminalRole::Standalone, false, false, false, true},
        {"Close All", TTerminalRole::NetworkServer, true, true, true, true},
        {"Don't Close", TTerminalRole::Standalone, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset between cases, so each case starts with five free tables.
        m_tables.InitOrds(5);
        if (c.owned) {
            m_tables.OpenTable(3, 1);
            m_tables.EditCurrentOrder().lines = {kChips};
        }
        bool asked = false;
        // The comma operator records that the question was asked and then returns the case's
        // answer.
        EXPECT_EQ(m_tables.ConfirmOrderClose(c.role, [&] { return asked = true, c.closeAll; }), c.allowed);
        EXPECT_EQ(asked, c.asked);
        const bool discarded = c.asked && c.closeAll;
        // Closing all orders keeps all five tables; only their lines are emptied and their owners
        // released.
        EXPECT_EQ(m_tables.Count(), 5u);
        EXPECT_EQ(m_tables.AnyOwned(), c.owned && !discarded);
        EXPECT_EQ(m_tables.Order(3).lines.empty(), !c.owned || discarded);
    }
}

TEST_F(TablesTest, DeInitTablesEmptiesEveryOrder)
{
    m_tables.OpenTable(1, 2);
    m_tables.EditCurrentOrder().lines = {kChips};
    m_tables.EditCurrentOrder().orderNumber = 0x300;
    m_tables.DeInitTables();
    // Every order ends equal to a default-constructed one, number and lines included.
    EXPECT_EQ(m_sales.TableOrders(), std::vector<ordlisttype>(5));
}

TEST_F(TablesTest, CountersTellTheOtherTerminalsOnlyOfChanges)
{
    // Setting a counter sends nothing; only ChangeTmax reports, with the old and new values each
    // time.
    m_tables.SetTransactionCounter(41);
    m_tables.ChangeTmax(42);
    m_tables.ChangeTmax(41);
    m_tables.SetOrderCounter(7);
    EXPECT_EQ(m_tables.TransactionCounter(), 41u);
    EXPECT_EQ(m_tables.OrderCounter(), 7u);
    EXPECT_EQ(m_sent, (std::vector<TSent>{{'T', 41, 42}, {'T', 42, 41}}));
}

TSettingsRecord Settings(double vatRate)
{
    TSettingsRecord settings;
    settings.receiptHeader = "Harbour Cafe\r\nQuay Street 4\r\n";
    settings.vatRate = vatRate;
    settings.pricesIncludeVat = false;
    settings.rounding = TRounding::Nearest10Cents;
    settings.alwaysRoundDown = true;
    settings.vatDisplayName = "GST";
    return settings;
}

TEST_F(TablesTest, CurrentTransOfTheOrder)
{
    m_sales.currentVersion = 12;
    m_tables.SetTransactionCounter(30);
    m_tables.OpenTable(3, 1);
    m_tables.EditCurrentOrder().lines = {kChips, kChips};
    m_tables.EditCurrentOrder().orderNumber = 0x500;

    const TOrderTransInput input{45000.75, "Ann", "Card", 2.5, kNotEntered, false};
    const auto trans = m_tables.CurrentTrans(Settings(14), input);
    EXPECT_EQ(trans->dateTime, 45000.75);
    EXPECT_EQ(trans->menuVersion, 12u);
    // Without a payment in progress no transaction number is taken; with one, the current counter
    // 30 is used.
    EXPECT_EQ(trans->number, kNoTransactionNumber);
    EXPECT_EQ(trans->table, 3);
    EXPECT_EQ(trans->order.lines, m_tables.CurrentOrder().lines);
    EXPECT_EQ(trans->order.owner, 1);
    // The rate 14 is stored as 140000 with the present flag set.
    EXPECT_EQ(trans->VatRules(), kVatRulesPresent | 140000);
    EXPECT_EQ(trans->user, "Ann");
    EXPECT_EQ(trans->paymentType, "Card");
    EXPECT_EQ(trans->gratuity, 2.5);
    EXPECT_EQ(trans->tendered, kNotEntered);
    EXPECT_EQ(trans->receiptHeader, "Harbour Cafe\r\nQuay Street 4\r\n");
    EXPECT_EQ(trans->rounding, 1);
    EXPECT_TRUE(trans->alwaysRoundDown);
    EXPECT_TRUE(trans->registeredForVat);
    EXPECT_EQ(trans->vatName, "GST");
    // The table keeps its own number; only the copy carries the VAT rules.
    EXPECT_EQ(m_tables.CurrentOrder().orderNumber, 0x500u);

    TOrderTransInput paying = input;
    paying.paymentInProgress = true;
    EXPECT_EQ(m_tables.CurrentTrans(Settings(14), paying)->number, 30u);
}

TEST_F(TablesTest, CurrentTransForTheReceiptPreview)
{
    m_tables.SetTransactionCounter(30);
    m_tables.OpenTable(0, 1);
    m_tables.EditCurrentOrder().lines = {kChips, kChips};
    m_tables.OpenTable(2, 1);
    const TDateTime now = EncodeDateTime({2024, 5, 17, 13, 45, 31, 250});
    TPreviewTransInput input{now, std::nullopt, "Cash", "Line one\r\nLine two\r\n"};

    auto trans = m_tables.CurrentTrans(Settings(14), input);
    // Seconds and milliseconds are dropped from the preview's time.
    EXPECT_EQ(trans->dateTime, EncodeDateTime({2024, 5, 17, 13, 45, 0, 0}));
    EXPECT_EQ(trans->number, 30u);
    EXPECT_EQ(trans->table, 0);
    EXPECT_EQ(trans->order.lines, m_tables.Order(0).lines);
    // With no first user name given, the user is "No Users".
    EXPECT_EQ(trans->user, "No Users");
    EXPECT_EQ(trans->paymentType, "Cash");
    EXPECT_EQ(trans->receiptHeader, "Line one\r\nLine two\r\n");

    const std::size_t category = m_sales.AddMenu("Mains", TCategoryKind::Normal, 0);
    ASSERT_TRUE(m_sales.AddItem(category, tmymenuitem{9.5, "Fish", {}, ""}));
    input.firstUserName = "Ann";
    trans = m_tables.CurrentTrans(Settings(14), input);
    // Once the menu has an item, the preview's order is a single line with zero fields and no
    // values, replacing table 0's lines.
    EXPECT_EQ(trans->order.lines, (TOrderLines{tordlistitem{0, 0, 0, {}}}));
    EXPECT_EQ(trans->user, "Ann");
}

TEST_F(TablesTest, AStoredTransactionKeepsTheVatRatesOfItsDay)
{
    testing::TSalesStore store;
    // The two marker files are created first, as the transaction tests do before every append.
    Touch(store.Path("ERA"));
    Touch(store.Path("ERB"));
    m_tables.OpenTable(0, 1);
    m_tables.EditCurrentOrder().lines = {kChips};
    TOrderTransInput input;
    input.now = Now();
    AddTransDirect(*m_tables.CurrentTrans(Settings(14), input), "DAT", 1);

    const TSettingsRecord changed = Settings(15);
    const auto stored = ReadTransArray("DAT");
    ASSERT_EQ(stored.size(), 1u);
    // The VAT rules stored with the sale win over the changed settings: the rate stays 0.14, so
    // 100 splits to a total of 114, not 115.
    const auto info = GenerateVATInfo(stored[0].VatRules(), VatSettingsOf(changed));
    EXPECT_DOUBLE_EQ(info.rate, 0.14);
    EXPECT_FALSE(info.pricesIncludeVat);
    EXPECT_NEAR(SplitVat(100.0, info).total, 114.0, 1e-9);
}

} // namespace
} // namespace zentova
