// The sale screen's order operations without widgets: the rows of the order list, "Remove Item"
// with extras, discounts and confirmed lines, and the order list's scrolling and touches.
#include "sales/order_list_scroll.h"
#include "sales/sale_order.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// 0 Mains, 1 Toppings (extras).
TCategoryList Menu()
{
    TCategoryList categories(2);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger", {}, "Toppings (Extras Category)"}, {8, "Pie", {}, ""}}, false, 0};
    categories[1] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, ""}, {0.5, "Bacon", {}, ""}}, true, 0};
    return categories;
}

constexpr std::pair<int, int> kMarker{kNewLinesMarker, 0};
constexpr std::pair<int, int> kDiscount{kDiscountCategory, kAmountDiscount};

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
    const auto aggregated =
        GetFinal(lines, TMergeLines::Separate, TStopAtMarker::Yes, [](std::uint8_t, std::uint8_t) { return 1.0; });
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
    for (const auto& test : cases) {
        ordlisttype order;
        order.lines = test.lines;
        order.selectedLine = test.selected;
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
    BeginSale(sales, order);
    EXPECT_EQ(sales.orderSnapshot.lines, Lines({{0, 0}, {0, 0}}));
    EXPECT_EQ(order.lines, Lines({{0, 0}, {0, 0}, kMarker}));
    AddItemLine(order, 0, 1);
    AddItemLine(order, 1, 0);
    // Rows: burger x 2, marker, pie, cheese.
    EXPECT_EQ(order.selectedLine, 3);
    DiscardSale(sales, order);
    EXPECT_EQ(order, sales.orderSnapshot);
}

TEST(SaleOrderTest, OrderListScrollsInStepsAndMapsTouchesToRows)
{
    TOrderListScroll scroll;
    // A picture of 500 px in a panel of 340 starts at its end: -480 would leave the panel's
    // bottom empty, so -120.
    scroll.Fit(500, 340, TScrollToEnd::Yes);
    EXPECT_EQ(scroll.Offset(), -120);
    scroll.PressUp();
    EXPECT_TRUE(scroll.UpPressed());
    EXPECT_EQ(scroll.Offset(), -60);
    scroll.PressUp();
    scroll.PressUp();
    EXPECT_EQ(scroll.Offset(), 0);
    scroll.Release();
    EXPECT_FALSE(scroll.UpPressed());
    scroll.PressDown();
    scroll.PressDown();
    scroll.PressDown();
    scroll.Fit(500, 340, TScrollToEnd::No);
    EXPECT_EQ(scroll.Offset(), -120);
    EXPECT_TRUE(TOrderListScroll::ArrowsShown(500, 340));
    EXPECT_FALSE(TOrderListScroll::ArrowsShown(340, 340));

    // Rows of 15 px; the first line's row starts at 8 + 4 x 15 = 68 on the picture.
    EXPECT_EQ(TouchedRow(67, 0, 15, 3), std::nullopt);
    EXPECT_EQ(TouchedRow(68, 0, 15, 3), std::optional<std::uint16_t>(0));
    EXPECT_EQ(TouchedRow(112, 0, 15, 3), std::optional<std::uint16_t>(2));
    EXPECT_EQ(TouchedRow(113, 0, 15, 3), std::nullopt);
    EXPECT_EQ(TouchedRow(68 - 60, -60, 15, 3), std::optional<std::uint16_t>(0));
}

} // namespace
} // namespace zentova
