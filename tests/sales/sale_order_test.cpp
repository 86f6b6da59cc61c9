// The sale screen's order operations without widgets: the rows of the order list, "Remove Item"
// with extras, discounts and confirmed lines, the order list's scrolling and touches, and "Move
// Items" and "Merge Tables" (target rules, the kitchen snapshot, "Discard Changes").
#include "sales/order_list_scroll.h"
#include "sales/sale_order.h"
#include "sales/table_moves.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// 0 Mains, 1 Toppings (extras).
TCategoryList Menu()
{
    // Category 1 has the true flag that category 0 lacks, and its items that follow a Mains item
    // are treated as that item's extras, both in removal and in the units of a table move.
    TCategoryList categories(2);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger", {}, "Toppings (Extras Category)"}, {8, "Pie", {}, ""}}, false, 0};
    categories[1] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, ""}, {0.5, "Bacon", {}, ""}}, true, 0};
    return categories;
}

// A category/item pair that Lines turns into the marker between confirmed lines and new ones;
// kDiscount likewise becomes an amount discount.
constexpr std::pair<int, int> kMarker{kNewLinesMarker, 0};
constexpr std::pair<int, int> kDiscount{kDiscountCategory, kAmountDiscount};

// Discount lines get an amount of -1 and every other line gets 0; no line gets stock detail.
TOrderLines Lines(std::initializer_list<std::pair<int, int>> pairs)
{
    TOrderLines lines;
    for (auto [category, item] : pairs)
        lines.push_back({static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item),
                         category == kDiscountCategory ? -1.0 : 0.0, {}});
    return lines;
}

TEST(SaleOrderTest, RowsFollowTheOrderListAggregation)
{
    const TOrderLines lines = Lines({{0, 0}, {0, 1}, kDiscount, {0, 0}, kMarker, {0, 0}, {1, 0}});
    // Aggregated the way the order list shows it: lines kept separate, stopping at the marker,
    // with every price 1.
    const auto aggregated =
        GetFinal(lines, TMergeLines::Separate, TStopAtMarker::Yes, [](std::uint8_t, std::uint8_t) { return 1.0; });
    // For each shown row, this gives the index in lines of the line that the row stands for.
    const auto rows = OrderListRowLines(lines);
    ASSERT_EQ(rows.size(), aggregated.lines.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(lines[rows[row]].category, aggregated.lines[row].line.category) << row;
        EXPECT_EQ(lines[rows[row]].item, aggregated.lines[row].line.item) << row;
    }
    // The discount's row stands for the discount line itself, not for the third line counted.
    EXPECT_EQ(rows[2], 2u);
}

TEST(SaleOrderTest, RemoveItemTakesExtrasAlongAndRefusesConfirmedLines)
{
    struct TCase {
        const char* name;
        TOrderLines lines;
        std::uint16_t selected;
        TRemoveResult result;
        TOrderLines left;
        std::uint16_t selectedAfter;
    } cases[] = {
        {"item with its extras", Lines({kMarker, {0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1, TRemoveResult::Removed,
         Lines({kMarker, {0, 1}}), 1},
        {"an extra leaves its item", Lines({kMarker, {0, 0}, {1, 0}, {1, 1}}), 2, TRemoveResult::Removed,
         Lines({kMarker, {0, 0}, {1, 1}}), 2},
        {"last item with its extras moves the selection up", Lines({kMarker, {0, 1}, {0, 0}, {1, 0}}), 2,
         TRemoveResult::Removed, Lines({kMarker, {0, 1}}), 1},
        {"a discount line ends the extras", Lines({kMarker, {0, 0}, kDiscount, {1, 0}}), 1, TRemoveResult::Removed,
         Lines({kMarker, kDiscount, {1, 0}}), 1},
        {"confirmed item", Lines({{0, 0}, {0, 1}, kMarker}), 1, TRemoveResult::AlreadyConfirmed,
         Lines({{0, 0}, {0, 1}, kMarker}), 1},
        {"confirmed discount", Lines({{0, 0}, {0, 1}, kDiscount, kMarker}), 2, TRemoveResult::Removed,
         Lines({{0, 0}, {0, 1}, kMarker}), 2},
        {"the marker", Lines({{0, 0}, kMarker}), 1, TRemoveResult::Nothing, Lines({{0, 0}, kMarker}), 1},
        {"beyond the order", Lines({{0, 0}, kMarker}), 5, TRemoveResult::Nothing, Lines({{0, 0}, kMarker}), 5},
    };
    // Traced: removing the burger at 1 in the first case also takes the cheese and bacon after it,
    // but not the pie; in the discount case the cheese after the discount stays; a confirmed
    // discount before the marker can still go, while a confirmed item cannot.
    for (const auto& test : cases) {
        ordlisttype order;
        order.lines = test.lines;
        order.selectedLine = test.selected;
        // Menu() is passed because the category flags decide which lines are extras.
        EXPECT_EQ(RemoveSelectedLine(order, Menu()), test.result) << test.name;
        EXPECT_EQ(order.lines, test.left) << test.name;
        EXPECT_EQ(order.selectedLine, test.selectedAfter) << test.name;
    }
}

TEST(SaleOrderTest, AVisitSnapshotsMarksAddsAndDiscards)
{
    tsmen sales;
    ordlisttype order;
    order.owner = 2;
    order.lines = Lines({{0, 0}, {0, 0}});
    // BeginSale copies the order into the snapshot before appending the marker, so the snapshot
    // holds only the two burgers.
    BeginSale(sales, order);
    EXPECT_EQ(sales.orderSnapshot.lines, Lines({{0, 0}, {0, 0}}));
    EXPECT_EQ(order.lines, Lines({{0, 0}, {0, 0}, kMarker}));
    AddItemLine(order, 0, 1);
    AddItemLine(order, 1, 0);
    // Rows: burger x 2, marker, pie, cheese.
    EXPECT_EQ(order.selectedLine, 3);
    DiscardSale(sales, order);
    // Discarding puts the whole order back as the snapshot held it, which drops the marker and the
    // added lines.
    EXPECT_EQ(order, sales.orderSnapshot);
}

TEST(SaleOrderTest, OrderListScrollsInStepsAndMapsTouchesToRows)
{
    TOrderListScroll scroll;
    // A picture of 500 px in a panel of 340 starts at its end: -480 would leave the panel's
    // bottom empty, so -120.
    scroll.Fit(500, 340, TScrollToEnd::Yes);
    EXPECT_EQ(scroll.Offset(), -120);
    // Each press moves the picture 60 px toward the top and marks the arrow as held: -120 becomes
    // -60, then 0.
    scroll.PressUp();
    EXPECT_TRUE(scroll.UpPressed());
    EXPECT_EQ(scroll.Offset(), -60);
    scroll.PressUp();
    scroll.PressUp();
    // The third press would pass 0, so the offset stops there.
    EXPECT_EQ(scroll.Offset(), 0);
    scroll.Release();
    EXPECT_FALSE(scroll.UpPressed());
    scroll.PressDown();
    scroll.PressDown();
    scroll.PressDown();
    // Whatever the three down presses did, refitting leaves -120, the lowest offset that keeps the
    // panel full (340 - 500).
    scroll.Fit(500, 340, TScrollToEnd::No);
    EXPECT_EQ(scroll.Offset(), -120);
    // Arrows are shown only when the picture is taller than the panel.
    EXPECT_TRUE(TOrderListScroll::ArrowsShown(500, 340));
    EXPECT_FALSE(TOrderListScroll::ArrowsShown(340, 340));

    // Rows of 15 px; the first line's row starts at 8 + 4 x 15 = 68 on the picture.
    EXPECT_EQ(TouchedRow(67, 0, 15, 3), std::nullopt);
    EXPECT_EQ(TouchedRow(68, 0, 15, 3), std::optional<std::uint16_t>(0));
    // Three rows cover 68 to 112, so 112 is still row 2 and 113 is past the last row.
    EXPECT_EQ(TouchedRow(112, 0, 15, 3), std::optional<std::uint16_t>(2));
    EXPECT_EQ(TouchedRow(113, 0, 15, 3), std::nullopt);
    // With the picture scrolled by -60, a touch at 8 lands on 68 of the picture, which is the
    // first row.
    EXPECT_EQ(TouchedRow(68 - 60, -60, 15, 3), std::optional<std::uint16_t>(0));
}

// "Move Items" and "Merge Tables".

tordlistitem Item(std::uint8_t category, std::uint8_t item, double taken = 0)
{
    // The stock detail tells equal items apart, as the stock each one took does.
    return {category, item, 0, taken != 0 ? DetItemArray{{taken}} : DetItemArray{}};
}

// The marker and a discount of 10 off, built directly as order lines for the table tests.
const tordlistitem kMarkerLine{kNewLinesMarker, 0, 0, {}};
const tordlistitem kTenOff{kDiscountCategory, kAmountDiscount, -10, {}};

constexpr std::int16_t kWaiter = 3;
constexpr std::int16_t kOtherWaiter = 4;

// Four tables; the waiter has table 0 open on the sale screen with `confirmed` lines.
class TableMovesTest : public ::testing::Test {
protected:
    // InitOrds resets all four tables, so each call, even inside a loop, starts from fresh tables
    // before table 0 gets its confirmed lines and the sale begins on it.
    void Open(TOrderLines confirmed)
    {
        m_tables.InitOrds(4);
        m_tables.EditOrder(0).lines = std::move(confirmed);
        ASSERT_TRUE(m_tables.OpenTable(0, kWaiter));
        BeginSale(m_sales, m_tables.EditCurrentOrder());
    }
    // chosen holds indexes of confirmed units as ConfirmedUnits counts them, and kWaiter always
    // makes the move; {0, 1} below takes the burger with its cheese, then the first pie.
    TTableMove Move(std::size_t target, std::vector<std::size_t> chosen)
    {
        return MoveUnits(m_tables, m_sales, m_changes, target, chosen, kWaiter, m_menu);
    }

    TCategoryList m_menu = Menu();
    tsmen m_sales;
    // Built from m_sales, which is declared above it and so is constructed first.
    TTables m_tables{m_sales};
    TTableChanges m_changes;
};

TEST(TableUnitsTest, AnItemTakesTheExtrasThatFollowItAndOnlyConfirmedLinesCount)
{
    const TOrderLines lines = {Item(1, 0), Item(0, 0), Item(1, 0), Item(1, 1), kTenOff, Item(0, 1), kMarkerLine, Item(0, 1)};
    const std::vector<TOrderUnit> units = ConfirmedUnits(lines, Menu());
    // The first extra has lost its item and stands alone; the discount is no unit.
    const std::vector<TOrderUnit> expected = {{0, 1}, {1, 3}, {5, 1}};
    EXPECT_EQ(units, expected);

    TOrderLines left = lines;
    // Unit 1 is the burger at 1 with its two extras; the index 7 matches no unit, and the repeated
    // 1 takes nothing more.
    const TOrderLines taken = TakeUnits(left, units, {1, 7, 1});
    EXPECT_EQ(taken, (TOrderLines{Item(0, 0), Item(1, 0), Item(1, 1)}));
    EXPECT_EQ(left, (TOrderLines{Item(1, 0), kTenOff, Item(0, 1), kMarkerLine, Item(0, 1)}));
}

TEST_F(TableMovesTest, MovedLinesLeaveTheKitchenSnapshotAndDiscardPutsEveryTableBack)
{
    // Two beers of one round: one of them moves (a quantity of two split).
    Open({Item(0, 0, 1), Item(1, 0, 2), Item(0, 1, 3), Item(0, 1, 4)});
    m_tables.EditCurrentOrder().lines.push_back(Item(0, 0));
    const ordlisttype before = m_sales.orderSnapshot;

    // The units here are the burger with its cheese, the pie with stock 3 and the pie with stock
    // 4; the first two go to table 2, which takes the waiter as its owner.
    ASSERT_EQ(Move(2, {0, 1}), TTableMove::Done);
    EXPECT_EQ(m_tables.Order(2).lines, (TOrderLines{Item(0, 0, 1), Item(1, 0, 2), Item(0, 1, 3)}));
    EXPECT_EQ(m_tables.Order(2).owner, kWaiter);
    // The new line stays behind the marker, unconfirmed.
    EXPECT_EQ(m_tables.CurrentOrder().lines, (TOrderLines{Item(0, 1, 4), kMarkerLine, Item(0, 0)}));
    // Against the snapshot the order only gained its new line: no ticket for the moved lines.
    EXPECT_EQ(m_sales.orderSnapshot.lines, (TOrderLines{Item(0, 1, 4)}));
    EXPECT_EQ(m_changes.Tables(), (std::vector<std::size_t>{2}));

    // Discard returns the tables it put back and restores the snapshot; DiscardSale then copies
    // that snapshot into the open order, which is why the two calls come in this order.
    EXPECT_EQ(m_changes.Discard(m_tables, m_sales), (std::vector<std::size_t>{2}));
    DiscardSale(m_sales, m_tables.EditCurrentOrder());
    EXPECT_EQ(m_tables.CurrentOrder().lines, before.lines);
    EXPECT_EQ(m_sales.orderSnapshot, before);
    EXPECT_TRUE(m_tables.Order(2).IsFree());
    EXPECT_TRUE(m_tables.Order(2).lines.empty());
}

TEST_F(TableMovesTest, TargetsFollowTheRulesOfOpeningATable)
{
    struct TCase {
        const char* name;
        std::size_t target;
        std::vector<std::size_t> chosen;
        TTableMove outcome;
        const char* text;
    } const cases[] = {
        {"another waiter's table", 1, {0}, TTableMove::TableBusy, "Table 2 is open by another waiter."},
        {"a table waiting for its payment", 2, {0}, TTableMove::PayPending, "Table 3 is waiting for its payment."},
        {"the open table itself", 0, {0}, TTableMove::SameTable, "Choose another table."},
        {"beyond the tables", 9, {0}, TTableMove::SameTable, "Choose another table."},
        {"nothing chosen", 3, {}, TTableMove::NothingChosen, "Choose the items first."},
        {"only a new line chosen", 3, {1}, TTableMove::NothingChosen, "Choose the items first."},
        {"the waiter's own table", 3, {0}, TTableMove::Done, ""},
    };
    for (const TCase& test : cases) {
        Open({Item(0, 1, 1), kMarkerLine});
        m_tables.EditCurrentOrder().lines.push_back(Item(0, 0));
        m_tables.EditOrder(1) = {kOtherWaiter, {Item(0, 0, 5)}, 0, false, 0x100};
        // Table 2's true flag makes it wait for its payment, so it is refused as PayPending; table
        // 1 belongs to the other waiter.
        m_tables.EditOrder(2) = {kWaiter, {Item(0, 0, 6)}, 0, true, 0x200};
        m_tables.EditOrder(3) = {kWaiter, {Item(0, 0, 7)}, 0, false, 0x300};
        // Every refused move must leave every table as it was, and this copy is what that is
        // checked against.
        const std::vector<ordlisttype> before = m_sales.TableOrders();
        m_changes.Clear();
        // In "only a new line chosen" the one confirmed unit is 0, and the new burger behind the
        // marker is no unit, so index 1 chooses nothing.
        EXPECT_EQ(Move(test.target, test.chosen), test.outcome) << test.name;
        // Table numbers in the texts count from 1, so target 1 is "Table 2".
        EXPECT_EQ(TableMoveText(test.outcome, test.target), test.text) << test.name;
        if (test.outcome != TTableMove::Done) {
            EXPECT_EQ(m_sales.TableOrders(), before) << test.name;
        }
    }
    // Only the last case moves anything: the pie with stock 1 joins table 3 after its own burger.
    EXPECT_EQ(m_tables.Order(3).lines, (TOrderLines{Item(0, 0, 7), Item(0, 1, 1)}));
}

TEST_F(TableMovesTest, MovingEveryItemTakesTheDiscountAlongUnlessTheTargetHasOne)
{
    Open({Item(0, 0, 1), kTenOff});
    m_tables.EditOrder(1) = {kWaiter, {Item(0, 1, 2), kTenOff}, 0, false, 0x100};
    // Table 1 already has a discount, so nothing moves, and the discount stays with the open
    // order.
    EXPECT_EQ(Move(1, {0}), TTableMove::TwoDiscounts);
    EXPECT_EQ(m_tables.CurrentOrder().lines, (TOrderLines{Item(0, 0, 1), kTenOff, kMarkerLine}));

    // Moving the only item takes the discount along with it, leaving only the marker.
    ASSERT_EQ(Move(2, {0}), TTableMove::Done);
    EXPECT_EQ(m_tables.Order(2).lines, (TOrderLines{Item(0, 0, 1), kTenOff}));
    EXPECT_EQ(m_tables.CurrentOrder().lines, (TOrderLines{kMarkerLine}));
    // Leaving frees the table as for any order without lines.
    RemoveBlank(m_tables.EditCurrentOrder().lines);
    m_tables.NumberOrFreeTable(0);
    EXPECT_TRUE(m_tables.CurrentOrder().IsFree());
}

TEST_F(TableMovesTest, MergeJoinsTheWaitersTableAsConfirmedLines)
{
    Open({Item(0, 0, 1)});
    m_tables.EditCurrentOrder().lines.push_back(Item(0, 1));
    m_tables.EditOrder(1) = {kOtherWaiter, {Item(0, 0, 5)}, 0, false, 0x100};
    m_tables.EditOrder(2) = {kWaiter, {Item(0, 1, 2), Item(1, 0, 3), kTenOff}, 0, false, 0x200};
    m_tables.EditOrder(3) = {kWaiter, {Item(0, 1, 4)}, 0, true, 0x300};
    const std::vector<ordlisttype> before = m_sales.TableOrders();

    struct TCase {
        std::size_t from;
        TTableMove outcome;
    } const refused[] = {{0, TTableMove::SameTable},
                         {1, TTableMove::TableBusy},
                         {3, TTableMove::PayPending},
                         {4, TTableMove::SameTable}};
    for (const TCase& test : refused) {
        // Index 4 is past the four tables and gets SameTable, as a move target there does.
        EXPECT_EQ(MergeTable(m_tables, m_sales, m_changes, test.from, kWaiter), test.outcome) << test.from;
        EXPECT_EQ(m_sales.TableOrders(), before) << test.from;
    }
    m_tables.EditOrder(3).Clear();
    // A table that has been emptied has nothing to merge.
    EXPECT_EQ(MergeTable(m_tables, m_sales, m_changes, 3, kWaiter), TTableMove::NothingToMerge);

    // Table 2's lines go in before the marker, so they count as confirmed and join the snapshot,
    // as moved lines do; the table is freed and its order number is reset to 0.
    ASSERT_EQ(MergeTable(m_tables, m_sales, m_changes, 2, kWaiter), TTableMove::Done);
    EXPECT_EQ(m_tables.CurrentOrder().lines,
              (TOrderLines{Item(0, 0, 1), Item(0, 1, 2), Item(1, 0, 3), kTenOff, kMarkerLine, Item(0, 1)}));
    EXPECT_EQ(m_sales.orderSnapshot.lines, (TOrderLines{Item(0, 0, 1), Item(0, 1, 2), Item(1, 0, 3), kTenOff}));
    EXPECT_TRUE(m_tables.Order(2).IsFree());
    EXPECT_EQ(m_tables.Order(2).orderNumber, 0u);

    // Table 1 is handed to the waiter here, so after the discard only its lines are compared with
    // the copy, not its owner.
    m_tables.EditOrder(1).owner = kWaiter;
    EXPECT_EQ(MergeTable(m_tables, m_sales, m_changes, 1, kWaiter), TTableMove::Done);
    m_changes.Discard(m_tables, m_sales);
    DiscardSale(m_sales, m_tables.EditCurrentOrder());
    // Table 2 comes back whole, its order number 0x200 included.
    EXPECT_EQ(m_tables.Order(2), before[2]);
    EXPECT_EQ(m_tables.Order(1).lines, before[1].lines);
    // DiscardSale also drops the pie that was added as a new line.
    EXPECT_EQ(m_tables.CurrentOrder().lines, (TOrderLines{Item(0, 0, 1)}));
}

// Tables partly paid in shares carry what their parts paid beyond their items as a share line:
// moving every item takes it along, and tables that come together keep one, worth both.
TEST_F(TableMovesTest, WhatThePartsPaidGoesWithTheItemsAndTablesKeepOneShare)
{
    Open({Item(0, 0, 1), ShareLine(-2.5, 2, 3)});
    m_tables.EditOrder(1) = {kWaiter, {Item(0, 1, 2), ShareLine(-1.25, 2, 2)}, 0, false, 0x100};
    // Table 1 keeps one share line: the amounts add up, -1.25 + -2.5 = -3.75, its other values
    // stay, and the moved burger goes after it.
    ASSERT_EQ(Move(1, {0}), TTableMove::Done);
    EXPECT_EQ(m_tables.Order(1).lines, (TOrderLines{Item(0, 1, 2), ShareLine(-3.75, 2, 2), Item(0, 0, 1)}));
    EXPECT_EQ(m_tables.CurrentOrder().lines, (TOrderLines{kMarkerLine}));

    Open({Item(0, 0, 1), ShareLine(-2.5, 2, 3)});
    m_tables.EditOrder(2) = {kWaiter, {Item(0, 1, 2), ShareLine(-1.25, 2, 2)}, 0, false, 0x200};
    // A merge keeps the open table's share line with its own 2, 3 and sums the amounts to -3.75;
    // the merged item follows it, before the marker.
    ASSERT_EQ(MergeTable(m_tables, m_sales, m_changes, 2, kWaiter), TTableMove::Done);
    EXPECT_EQ(m_tables.CurrentOrder().lines,
              (TOrderLines{Item(0, 0, 1), ShareLine(-3.75, 2, 3), Item(0, 1, 2), kMarkerLine}));
    // Aggregated, the share keeps its own amount: share lines are never merged.
    const TFinalLines final = GetFinal({ShareLine(1, 2, 3), ShareLine(2, 2, 3)}, TMergeLines::Merge, TStopAtMarker::Yes,
                                       [](std::uint8_t, std::uint8_t) { return 0.0; });
    // Merge joins equal lines, but two share lines still give two rows.
    EXPECT_EQ(final.lines.size(), 2u);
}

} // namespace
} // namespace zentova
