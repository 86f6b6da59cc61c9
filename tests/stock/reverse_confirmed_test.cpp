// Reversing confirmed lines: which lines are offered, and what reversing one does to the order
// and the reversal list.
#include "stock/reverse_confirmed.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// One category, Mains, with two items: a name holding a line break, at 9.5, and Pie at 8.
TCategoryList Menu()
{
    TCategoryList categories(1);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Fish\r\nChips", {}, ""}, {8, "Pie", {}, ""}}, false, 0};
    return categories;
}

TEST(ReverseConfirmedTest, OnlyConfirmedItemLinesAreOffered)
{
    ordlisttype order;
    // Lines: item 0, a discount, item 1, an item index 7 the menu lacks, the new-lines marker, and
    // a new item 1.
    order.lines = {{0, 0, 0, {}}, {kDiscountCategory, kAmountDiscount, -1, {}}, {0, 1, 0, {}}, {0, 7, 0, {}},
                   {kNewLinesMarker, 0, 0, {}}, {0, 1, 0, {}}};
    // Only the two item lines before the marker are offered; the line break shows as a space, and
    // each entry carries its category and item.
    EXPECT_EQ(ReversibleLines(order, Menu()),
              (std::vector<TReversibleLine>{{"Fish Chips", 0, 0}, {"Pie", 0, 1}}));
}

TEST(ReverseConfirmedTest, ReversingRemembersTheStockRecordAndMovesTheSelectionUp)
{
    ordlisttype order;
    // An item 1 line, then two confirmed item 0 lines with details 3 and 4.
    order.lines = {{0, 1, 0, {{1, 2}}}, {0, 0, 0, {{3}}}, {0, 0, 0, {{4}}}, {kNewLinesMarker, 0, 0, {}}};
    order.selectedLine = 2;
    TReversedItems reversed;
    // The first item 0 line, index 1, goes to the reversal list with its details; selection 2
    // moves up to 1.
    ReverseConfirmedItem(order, reversed, 0, 0);
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0], (TReversedItem{0, 0, {{3}}}));
    EXPECT_EQ(order.lines.size(), 3u);
    EXPECT_EQ(order.lines[1].details, (DetItemArray{{4}}));
    EXPECT_EQ(order.selectedLine, 1);

    order.selectedLine = 0;
    ReverseConfirmedItem(order, reversed, 0, 1);
    EXPECT_EQ(order.selectedLine, 0);
    EXPECT_EQ(reversed.size(), 2u);

    try {
        // No confirmed item 1 line is left, so the reversal throws and changes nothing.
        ReverseConfirmedItem(order, reversed, 0, 1);
        FAIL() << "no error";
    } catch (const EReverseItemError& error) {
        EXPECT_STREQ(error.what(), "Failed to delete, not found.");
    }
    EXPECT_EQ(reversed.size(), 2u);
    EXPECT_EQ(order.lines.size(), 2u);
}

} // namespace
} // namespace zentova
