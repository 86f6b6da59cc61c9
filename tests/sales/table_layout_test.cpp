// The pages of the table-selection screen.
#include "sales/table_layout.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Edges are half-open, so rectangles that only touch do not overlap: one at left 20, width 49 ends
// at 69, and one at left 69 is clear of it.
bool Overlap(const TRect& a, const TRect& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

TEST(TableLayout, FortyTablesMakeTwoPages)
{
    const auto pages = LayoutTables(40);
    ASSERT_EQ(pages.size(), 2u);

    const auto& first = pages[0];
    ASSERT_EQ(first.tables.size(), 34u);
    EXPECT_FALSE(first.previousPage);
    EXPECT_EQ(first.nextPage, (TRect{365, 336, 118, 49}));
    EXPECT_EQ(first.tables[0], (TTableButton{0, "1", {20, 60, 49, 49}}));
    // The first row holds eight tables, the next ones seven.
    EXPECT_EQ(first.tables[7].rect, (TRect{503, 60, 49, 49}));
    EXPECT_EQ(first.tables[8].rect, (TRect{20, 129, 49, 49}));
    // Table 34 is the fifth in the fifth row (top 60 + 4 × 69 = 336), and it ends at 345, leaving
    // the 20-pixel gap before the next-page button at 365.
    EXPECT_EQ(first.tables[33].rect, (TRect{296, 336, 49, 49}));

    const auto& second = pages[1];
    // The second page starts at index 34, just after the first page's last table.
    EXPECT_EQ(second.start, first.NextStart());
    EXPECT_EQ(second.previousPage, (TRect{20, 60, 118, 49}));
    EXPECT_FALSE(second.nextPage);
    ASSERT_EQ(second.tables.size(), 6u);
    // The previous-page button is 118 wide at left 20, so the first table moves to 20 + 118 + 20 =
    // 158.
    EXPECT_EQ(second.tables[0], (TTableButton{34, "35", {158, 60, 49, 49}}));
    EXPECT_EQ(PreviousPageStart(second.start), 0u);
}

TEST(TableLayout, PagesHoldEveryTableOnceWithoutOverlaps)
{
    const struct {
        std::size_t tables;
        std::vector<std::size_t> perPage;
    } cases[] = {
        {1, {1}}, {36, {36}}, {37, {34, 3}}, {68, {34, 34}}, {69, {34, 32, 3}}, {250, {34, 32, 32, 32, 32, 32, 32, 24}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tables);
        const auto pages = LayoutTables(c.tables);
        std::vector<std::size_t> perPage;
        // Running index across pages: each page must start where the last one ended, and buttons
        // must number the tables consecutively.
        std::size_t next = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const auto& page = pages[p];
            perPage.push_back(page.tables.size());
            EXPECT_EQ(page.start, next);
            EXPECT_EQ(page.previousPage.has_value(), p > 0);
            EXPECT_EQ(page.nextPage.has_value(), p + 1 < pages.size());
            if (p > 0) {
                EXPECT_EQ(PreviousPageStart(page.start), pages[p - 1].start);
            }
            // The no-change rectangle, every table button and any page buttons are gathered, then
            // checked pairwise for overlap.
            std::vector<TRect> rects{page.noChange};
            for (const auto& button : page.tables) {
                EXPECT_EQ(button.table, next++);
                rects.push_back(button.rect);
            }
            for (const auto& navigation : {page.previousPage, page.nextPage})
                if (navigation)
                    rects.push_back(*navigation);
            for (std::size_t i = 0; i < rects.size(); ++i)
                for (std::size_t j = i + 1; j < rects.size(); ++j)
                    EXPECT_FALSE(Overlap(rects[i], rects[j])) << "page " << p << ": " << i << " and " << j;
        }
        EXPECT_EQ(perPage, c.perPage);
        EXPECT_EQ(next, c.tables);
    }
}

} // namespace
} // namespace zentova
