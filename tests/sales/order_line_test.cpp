// Aggregation of order lines and the marker and discount moves.
#include "sales/order_line.h"

#include <gtest/gtest.h>

#include <string>

namespace zentova {
namespace {

// Builds a line with an empty last member and a value of 0 unless given, so two lines built from
// the same pair compare equal in the expectations below.
tordlistitem Line(std::uint8_t category, std::uint8_t item, double value = 0)
{
    return {category, item, value, {}};
}

const tordlistitem kA = Line(0, 1);
const tordlistitem kB = Line(2, 0);
const tordlistitem kMarkerRow = Line(kNewLinesMarker, 0);
const tordlistitem kDiscountRow = Line(kDiscountCategory, kAmountDiscount, -2.5);

// Prices only the two pairs kA and kB use: 4.25 and 10.0. A price asked for any other pair, such
// as a marker or discount row, fails the test.
double Price(std::uint8_t category, std::uint8_t item)
{
    if (category == 0 && item == 1)
        return 4.25;
    if (category == 2 && item == 0)
        return 10.0;
    ADD_FAILURE() << "price asked for " << int(category) << "/" << int(item);
    return 0;
}

struct TFinalCase {
    const char* name;
    TMergeLines merge;
    TStopAtMarker stop;
    std::vector<std::pair<tordlistitem, std::uint32_t>> expected;
};

TEST(GetFinal, AggregatesAsTheFlagsSay)
{
    // kA appears three times, once after the marker. In every case the total is 3 × 4.25 + 10.0 =
    // 22.75, so the flags change only how the lines are grouped, never the sum.
    const TOrderLines lines{kA, kB, kA, kMarkerRow, kA};
    const TFinalCase cases[] = {
        {"merge, stop at marker", TMergeLines::Merge, TStopAtMarker::Yes, {{kA, 2}, {kB, 1}, {kMarkerRow, 1}, {kA, 1}}},
        {"stop at marker merges the confirmed lines anyway", TMergeLines::Separate, TStopAtMarker::Yes,
         {{kA, 2}, {kB, 1}, {kMarkerRow, 1}, {kA, 1}}},
        {"merge throughout", TMergeLines::Merge, TStopAtMarker::No, {{kA, 3}, {kB, 1}, {kMarkerRow, 1}}},
        {"every line alone", TMergeLines::Separate, TStopAtMarker::No,
         {{kA, 1}, {kB, 1}, {kA, 1}, {kMarkerRow, 1}, {kA, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto final = GetFinal(lines, c.merge, c.stop, Price);
        ASSERT_EQ(final.lines.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(final.lines[i].line, c.expected[i].first) << i;
            EXPECT_EQ(final.lines[i].quantity, c.expected[i].second) << i;
        }
        EXPECT_DOUBLE_EQ(final.total, 3 * 4.25 + 10.0);
    }
}

TEST(GetFinal, TotalLeavesOutMarkersAndDiscounts)
{
    // Two kB lines give 2 × 10.0 = 20.0. The -2.5 discount and the marker add nothing, and Price
    // would fail if it were asked about them.
    const auto final = GetFinal({kB, kDiscountRow, kMarkerRow, kB}, TMergeLines::Merge, TStopAtMarker::No, Price);
    EXPECT_DOUBLE_EQ(final.total, 20.0);
}

TEST(GetFinal, QuantityDoesNotWrapAfter255EqualLines)
{
    // 300 equal lines must come back as quantity 300, past the 255 that an 8-bit count could hold.
    const TOrderLines lines(300, kA);
    const auto final = GetFinal(lines, TMergeLines::Merge, TStopAtMarker::No, Price);
    ASSERT_EQ(final.lines.size(), 1u);
    EXPECT_EQ(final.lines[0].quantity, 300u);
    EXPECT_DOUBLE_EQ(final.total, 300 * 4.25);
}

TEST(OrderLines, MarkerAndDiscountMoves)
{
    // Expects the position of the discount row when it comes before the marker, and the line count
    // when neither row is present.
    EXPECT_EQ(BlankDex({kA, kB, kDiscountRow, kMarkerRow}), 2u);
    EXPECT_EQ(BlankDex({kA, kB}), 2u);

    TOrderLines lines{kA, kMarkerRow, kB, kMarkerRow};
    // Of the two markers, only the trailing one is expected to remain.
    RemoveBlank(lines);
    EXPECT_EQ(lines, (TOrderLines{kA, kB, kMarkerRow}));

    lines = {kA, kDiscountRow, kB, kA};
    MoveDiscount(lines);
    EXPECT_EQ(lines, (TOrderLines{kA, kB, kA, kDiscountRow}));
    // A second MoveDiscount with the discount already last must leave the order unchanged.
    MoveDiscount(lines);
    EXPECT_EQ(lines, (TOrderLines{kA, kB, kA, kDiscountRow}));
}

} // namespace
} // namespace zentova
