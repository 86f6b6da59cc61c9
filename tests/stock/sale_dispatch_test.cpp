// Saving a paid sale: the stock it takes, the transaction appended to the sales file, the receipt,
// and the out-of-stock path that writes nothing and gives the number back.
#include "stock/sale_dispatch.h"

#include "sales/transaction_file.h"
#include "stock_fixture.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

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

        m_hooks.saveStock = [this] { m_steps.push_back("save stock"); };
        m_hooks.markSaved = [this] { m_steps.push_back("saved"); };
        m_hooks.disableSalesMenu = [this] { m_steps.push_back("disable menu"); };
        m_hooks.leaveSaleScreen = [this] { m_steps.push_back("leave"); };
        m_hooks.printReceipt = [this](const transrec& record, const std::string& title) {
            m_steps.push_back(title);
            m_printed = record;
        };
        m_hooks.loadDefaultMenu = [this] { m_steps.push_back("default menu"); };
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
    EXPECT_EQ(m_steps, (std::vector<std::string>{"save stock", "saved", "leave", "Receipt 8", "default menu"}));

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

} // namespace
} // namespace zentova
