// Materials of sold items taken from and given back to the stock, one unit at a time and for the
// new lines of an order, and the snapshots that make the trials leave no trace.
#include "stock/stock_dispatch.h"
#include "stock/stock_snapshot.h"
#include "stock_fixture.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::Item;
using testing::Material;
using testing::Quantities;
using testing::TStockRecorder;

// An order line for the sales item (category, item), with 0 in its third field and no batch
// details yet. The tests put kNewLinesMarker in the category to mark where the confirmed lines end
// and the new lines begin.
tordlistitem Line(std::uint8_t category, std::uint8_t item)
{
    return {category, item, 0, {}};
}

// A burger (category 0, item 0: a bun and a patty), a cola (0, 1) and a meal of a bun and two
// colas (1, 0); bottles at 1.00 and 2.00 a piece.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The burger takes one bun and one patty. The cola and the meal's colas pass unit 11,
        // while the inventory items keep the fixture's default unit of 6.
        m_recorder.menus[{0, 0}] = {Material("Bun", 1), Material("Patty", 1)};
        m_recorder.menus[{0, 1}] = {Material("Cola", 1, 11)};
        m_recorder.menus[{1, 0}] = {Material("Bun", 1), Material("Cola", 2, 11)};
        // Items 0, 1 and 2 are Bun {1, 4}, Patty {2} and Cola {1, 1}. Each burger or meal
        // therefore draws on the first batch before the second.
        m_stock.MutableItems() = {Item("Bun", {1, 4}), Item("Patty", {2}), Item("Cola", {1, 1})};
        // Replacing the items through MutableItems doesn't rebuild the inventory list, so it is
        // rebuilt here.
        m_stock.RefreshStock();
    }

    TStockRecorder m_recorder;
    // The table gets the recorder's hooks, so every alert, message and server update it makes
    // lands in the recorder's vectors.
    TStockTable m_stock{m_recorder.Hooks()};
};

TEST_F(DispatchTest, DispatchTakesEveryMaterialAndRecordsEachBatch)
{
    // The stale {9} checks that DispatchItem replaces the record rather than appending to it.
    DetItemArray record{{9}};
    // The meal takes a bun from bun batch 0 (1 to 0) and two colas, one from each cola batch (1, 1
    // to 0, 0). The result is the count of materials, and the record holds one per-batch amount
    // list per material.
    EXPECT_EQ(DispatchItem(m_stock, 1, 0, TSendUpdate::No, record), 2);
    EXPECT_EQ(record, (DetItemArray{{1, 0}, {1, 1}}));
    EXPECT_EQ(Quantities(m_stock.Item(0)), (std::vector<double>{0, 4}));
    EXPECT_EQ(Quantities(m_stock.Item(2)), (std::vector<double>{0, 0}));
    EXPECT_TRUE(m_recorder.salesAlerts.empty());
}

TEST_F(DispatchTest, AMissingMaterialChangesNothingAndIsNamed)
{
    DetItemArray record{{9}};
    // A patty batch of 0.5 can't cover the 1 the burger needs. Negative stock is off because the
    // recorder's negativeStock defaults to false.
    m_stock.MutableItems()[1].Batches[0].Quantity = 0.5;
    const stockarray before = m_stock.Items();
    EXPECT_EQ(DispatchItem(m_stock, 0, 0, TSendUpdate::Yes, record), -1);
    EXPECT_TRUE(record.empty());
    // The bun, listed before the patty, is left untouched as well.
    EXPECT_EQ(m_stock.Items(), before);
    EXPECT_EQ(m_recorder.salesAlerts, std::vector<std::string>{"Patty - 1units Out Of Stock"});
}

TEST_F(DispatchTest, AnItemTheMenusLackIsReported)
{
    DetItemArray record{{9}};
    const stockarray before = m_stock.Items();
    // Category 5 isn't in recorder.menus, so the materials hook returns nullptr.
    EXPECT_EQ(DispatchItem(m_stock, 5, 0, TSendUpdate::No, record), -1);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(m_stock.Items(), before);
    ASSERT_EQ(m_recorder.messages.size(), 1u);
    EXPECT_EQ(m_recorder.messages[0], std::make_pair(std::string("Non-Existent Menu Item"), std::string("Error")));
}

TEST_F(DispatchTest, OnlyTheRealDebitIsSent)
{
    m_recorder.client = true;
    DetItemArray record;
    // Only as a client with TSendUpdate::Yes is anything sent: one update per material, bun and
    // patty.
    ASSERT_EQ(DispatchItem(m_stock, 0, 0, TSendUpdate::Yes, record), 2);
    EXPECT_EQ(m_recorder.sent.size(), 2u);
    m_recorder.sent.clear();
    // The second burger still succeeds: bun batch 1 goes 4 to 3 and the patty 1 to 0.
    ASSERT_EQ(DispatchItem(m_stock, 0, 0, TSendUpdate::No, record), 2);
    EXPECT_TRUE(m_recorder.sent.empty());
}

TEST_F(DispatchTest, ReceiveGivesBackTheBatchesTheDebitTook)
{
    const stockarray before = m_stock.Items();
    DetItemArray record;
    ASSERT_EQ(DispatchItem(m_stock, 1, 0, TSendUpdate::No, record), 2);
    // With the record from the dispatch, each amount goes back to the batch it came from, so the
    // table matches its start exactly.
    ReceiveItem(m_stock, 1, 0, kAllMaterials, TSendUpdate::No, TCreditTarget::LastBatch, record, 0);
    EXPECT_EQ(m_stock.Items(), before);

    // Without a record, each material's quantity per unit goes into the chosen batch, and the
    // count limits the materials.
    ReceiveItem(m_stock, 1, 0, 1, TSendUpdate::No, TCreditTarget::LastBatch, {}, 45000);
    // A count of 1 credits only the first material, the bun, so the colas stay at 1 and 1. Its
    // last batch goes from 4 to 5 and takes 45000 as its received value.
    EXPECT_EQ(Quantities(m_stock.Item(0)), (std::vector<double>{1, 5}));
    EXPECT_EQ(m_stock.Item(0).Batches[1].Received, 45000);
    EXPECT_EQ(Quantities(m_stock.Item(2)), (std::vector<double>{1, 1}));
}

// One way to run the failing-order check: a name for the trace, the check mode, and whether the
// recorder acts as a network client.
struct TOrderCase {
    const char* name;
    TStockCheck check;
    bool client;
};

TEST_F(DispatchTest, AnOrderWithAFailingLineChangesNothingAndSelectsIt)
{
    const TOrderCase cases[] = {
        {"trial", TStockCheck::Trial, false},
        {"commit", TStockCheck::Commit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_recorder.client = c.client;
        m_recorder.sent.clear();
        m_recorder.salesAlerts.clear();
        // The confirmed burgers show as one row; the marker has its own row.
        ordlisttype order;
        // The burger at index 4 is the first line to fail. By OrderListRow it is row 3: the merged
        // confirmed burgers are row 0, the marker row 1 and the cola row 2.
        order.lines = {Line(0, 0), Line(0, 0), Line(kNewLinesMarker, 0), Line(0, 1), Line(0, 0), Line(0, 1)};
        // The {7} on a new line that would be served checks that its details survive the rollback.
        order.lines[3].details = {{7}};
        // With no patty left, every new burger fails, while the colas and the reversed meal could
        // still be served.
        m_stock.MutableItems()[1].Batches[0].Quantity = 0;
        const stockarray before = m_stock.Items();
        const ordlisttype orderBefore = order;
        // A reversed meal would give back a bun and two colas.
        const TReversedItems reversed{{1, 0, {{1, 0}, {1, 1}}}};
        int shown = 0;

        // The lambda counts how often the failure is shown, which must be once per check. Even a
        // commit as client sends nothing.
        EXPECT_FALSE(CheckStockGood(m_stock, order, reversed, c.check, [&] { ++shown; }));
        EXPECT_EQ(m_stock.Items(), before);
        EXPECT_EQ(order.lines, orderBefore.lines);
        EXPECT_EQ(order.selectedLine, 3);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(m_recorder.salesAlerts, std::vector<std::string>{"Patty - 1units Out Of Stock"});
        EXPECT_TRUE(m_recorder.sent.empty());
    }
}

TEST_F(DispatchTest, ACommitStoresEachLinesBatchesAndGivesBackReversedLines)
{
    m_recorder.client = true;
    ordlisttype order;
    order.lines = {Line(0, 1), Line(kNewLinesMarker, 0), Line(0, 0), Line(kDiscountCategory, kAmountDiscount),
                   Line(0, 1), Line(0, 1)};
    // The meal reversed from this order took the first bun and both colas.
    const TReversedItems reversed{{1, 0, {{1, 0}, {0, 2}}}};
    // With the colas set to 0 and 0, the two new colas can only be served from the two colas the
    // reversed meal gives back into cola batch 1.
    m_stock.MutableItems()[0].Batches = testing::Batches({0, 4});
    m_stock.MutableItems()[2].Batches = testing::Batches({0, 0});

    // Giving back turns buns {0, 4} into {1, 4} and colas {0, 0} into {0, 2}. The burger then
    // takes bun batch 0 and a patty, recorded as {1, 0} and {1}. Each cola takes one from batch 1,
    // recorded as {0, 1}.
    ASSERT_TRUE(CheckStockGood(m_stock, order, reversed, TStockCheck::Commit));
    EXPECT_EQ(order.lines[0].details, DetItemArray{});
    EXPECT_EQ(order.lines[2].details, (DetItemArray{{1, 0}, {1}}));
    EXPECT_EQ(order.lines[3].details, DetItemArray{});
    EXPECT_EQ(order.lines[4].details, (DetItemArray{{0, 1}}));
    EXPECT_EQ(order.lines[5].details, (DetItemArray{{0, 1}}));
    EXPECT_EQ(Quantities(m_stock.Item(0)), (std::vector<double>{0, 4}));
    EXPECT_EQ(Quantities(m_stock.Item(1)), (std::vector<double>{1}));
    EXPECT_EQ(Quantities(m_stock.Item(2)), (std::vector<double>{0, 0}));
    // One update per batch given back (two batches of buns, two of colas), one per material taken.
    EXPECT_EQ(m_recorder.sent.size(), 4u + 4u);

    // A trial of the same order afterwards finds the colas gone and changes nothing.
    const stockarray after = m_stock.Items();
    const ordlisttype orderAfter = order;
    // The trial gets no reversed items, so nothing refills the colas the commit used up.
    EXPECT_FALSE(CheckStockGood(m_stock, order, {}, TStockCheck::Trial));
    EXPECT_EQ(m_stock.Items(), after);
    EXPECT_EQ(order.lines, orderAfter.lines);
}

TEST_F(DispatchTest, AnOrderWithoutNewLinesOnlyGivesBack)
{
    ordlisttype order;
    order.lines = {Line(0, 0), Line(0, 0)};
    // An empty record sends the returned cola into the cola's last batch.
    const TReversedItems reversed{{0, 1, {}}};
    // With no marker there are no new lines to serve. The trial gives back and then restores, so
    // the colas stay at 1 and 1, while the commit keeps the return (1 to 2).
    EXPECT_TRUE(CheckStockGood(m_stock, order, reversed, TStockCheck::Trial));
    EXPECT_EQ(Quantities(m_stock.Item(2)), (std::vector<double>{1, 1}));
    EXPECT_TRUE(CheckStockGood(m_stock, order, reversed, TStockCheck::Commit));
    EXPECT_EQ(Quantities(m_stock.Item(2)), (std::vector<double>{1, 2}));
}

TEST(SalesStateMaterials, TheLoadedMenusAnswer)
{
    tsmen menus;
    const auto category = menus.AddMenu("Food", TCategoryKind::Normal, 0);
    ASSERT_TRUE(menus.AddItem(category, {4.5, "Burger", {Material("Bun", 1), Material("Patty", 1)}, "None"}));
    TStockRecorder recorder;
    auto hooks = recorder.Hooks();
    // SalesStateMaterials answers from the loaded menus in place of the recorder's map. Item 1 was
    // never added, so asking for it gives -1 and one message.
    hooks.salesItemMaterials = SalesStateMaterials(menus);
    TStockTable stock(hooks);
    stock.MutableItems() = {Item("Bun", {3}), Item("Patty", {3})};
    DetItemArray record;
    EXPECT_EQ(DispatchItem(stock, 0, 0, TSendUpdate::No, record), 2);
    EXPECT_EQ(Quantities(stock.Item(1)), std::vector<double>{2});
    EXPECT_EQ(DispatchItem(stock, 0, 1, TSendUpdate::No, record), -1);
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST(OrderListRow, ConfirmedLinesMergeAndNewLinesStandAlone)
{
    const TOrderLines lines{Line(0, 0), Line(0, 1), Line(0, 0), Line(kNewLinesMarker, 0), Line(0, 0), Line(0, 0)};
    EXPECT_EQ(OrderListRow(lines, 3), 2);
    EXPECT_EQ(OrderListRow(lines, 4), 3);
    EXPECT_EQ(OrderListRow(lines, 5), 4);
}

// The order check in both snapshot modes, on the same tables, gives the same tables and lines.
TEST(StockSnapshot, TouchedItemsRestoreLikeAWholeCopy)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing order" : "served order");
        std::vector<stockarray> tables;
        std::vector<TOrderLines> orders;
        for (const auto mode : {TSnapshotMode::WholeTable, TSnapshotMode::TouchedItems}) {
            TStockRecorder recorder;
            for (int item = 0; item < 4; ++item)
                recorder.menus[{0, item}] = {Material("S" + std::to_string(item), 1), Material("S9", 0.5)};
            TStockTable stock(recorder.Hooks());
            stock.SetSnapshotMode(mode);
            for (int s = 0; s < 10; ++s)
                stock.MutableItems().push_back(Item("S" + std::to_string(s), {s % 3 == 0 ? -1.0 : 0.0, 1, 2}));
            // S4 starts off the inventory list.
            stock.MutableItems()[4].Listed = 0;
            stock.RefreshStock();
            ordlisttype order;
            order.lines = {Line(kNewLinesMarker, 0), Line(0, 1), Line(0, 2), Line(0, fails ? 0 : 3)};
            if (fails)
                stock.MutableItems()[0].Batches = testing::Batches({0});
            // The reversed line relists S4 inside the snapshot.
            const TReversedItems reversed{{0, 9, {}}};
            // The hook reads the map on each call, so this entry is seen even though it is added
            // after Hooks.
            recorder.menus[{0, 9}] = {Material("S4", 2)};
            CheckStockGood(stock, order, reversed, TStockCheck::Commit);
            tables.push_back(stock.Items());
            orders.push_back(order.lines);
            // S4 stays listed only when the commit is kept. A failing order restores S4's unlisted
            // state, so the list holds 9.
            EXPECT_EQ(stock.InventoryList().Count(), fails ? 9u : 10u);
        }
        EXPECT_EQ(tables[0], tables[1]);
        EXPECT_EQ(orders[0], orders[1]);
    }
}

TEST(StockSnapshot, NestedSnapshotsPutBackTheirOwnState)
{
    TStockTable stock;
    stock.MutableItems() = {Item("A", {5}), Item("B", {5})};
    const stockarray start = stock.Items();
    TStockSnapshot outer(stock);
    detarray amounts;
    // This debit comes before the inner snapshot, so only the outer Restore may undo it.
    stock.DebitStock("A", amounts, TSendUpdate::No, 1);
    const stockarray middle = stock.Items();
    {
        TStockSnapshot inner(stock);
        stock.DebitStock("A", amounts, TSendUpdate::No, 1);
        stock.DebitStock("B", amounts, TSendUpdate::No, 1);
        // The inner Restore also drops C, which was appended after the inner snapshot was taken.
        stock.AppendItem("C");
        inner.Restore();
    }
    EXPECT_EQ(stock.Items(), middle);
    stock.DebitStock("B", amounts, TSendUpdate::No, 2);
    outer.Restore();
    EXPECT_EQ(stock.Items(), start);
}

// What changed since a snapshot, in table order, the same in both modes: an item changed and
// changed back is not listed, nor is an item appended since.
TEST(StockSnapshot, ChangesListTheChangedItemsInBothModes)
{
    for (const auto mode : {TSnapshotMode::WholeTable, TSnapshotMode::TouchedItems}) {
        SCOPED_TRACE(mode == TSnapshotMode::WholeTable ? "whole table" : "touched items");
        TStockTable stock;
        stock.SetSnapshotMode(mode);
        stock.MutableItems() = {Item("A", {5}), Item("B", {5, 1}), Item("C", {2}), Item("D", {3})};
        TStockSnapshot snapshot(stock);
        detarray amounts;
        stock.DebitStock("D", amounts, TSendUpdate::No, 1);
        // Taking 5.5 from B's {5, 1} empties batch 0 and leaves 0.5 in batch 1.
        stock.DebitStock("B", amounts, TSendUpdate::No, 5.5);
        stock.DebitStock("A", amounts, TSendUpdate::No, 1);
        // A is debited 1 and then credited 1 to its last and only batch, so it is back at {5} and
        // counts as unchanged.
        stock.CreditStock("A", TCreditTarget::LastBatch, 0, 1, TSendUpdate::No, kNoBatch, 0);
        stock.AppendItem("E");
        stock.CreditStock("E", TCreditTarget::Chosen, 1, 4, TSendUpdate::No, kNoBatch, 0);
        const std::vector<TStockChange> changes = snapshot.Changes();
        // Only B (index 1) and D (index 3, 3 to 2) are listed, in table order. E was appended
        // after the snapshot, so it is excluded.
        ASSERT_EQ(changes.size(), 2u);
        EXPECT_EQ(changes[0].index, 1u);
        EXPECT_EQ(changes[0].before, testing::Batches({5, 1}));
        EXPECT_EQ(changes[0].after, stock.Item(1).Batches);
        EXPECT_EQ(Quantities(stock.Item(1)), (std::vector<double>{0, 0.5}));
        EXPECT_EQ(changes[1].index, 3u);
        EXPECT_EQ(changes[1].after, stock.Item(3).Batches);
    }
}

} // namespace
} // namespace zentova
