// The sale screen's menu layout as figures: the category column and its pages, the item grid,
// and caption wrapping.
#include "sales/button_layout.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Every character 7 px wide, lines `height` px high.
class TFixedMeasure : public TTextMeasure {
public:
    // Defaults to the 13 px line height that the shared kMeasure uses; only the WordWrap cases
    // pass another height, 60, to see how taller lines limit the breaks.
    explicit TFixedMeasure(int height = 13) : m_height(height) {}
    // Width grows by 7 px a character, so "Fish and" measures 56 px and "Fish and Chips" 98 px;
    // the expected wraps below follow from these figures.
    int TextWidth(const std::string& text) const override { return 7 * static_cast<int>(text.size()); }
    int TextHeight(const std::string&) const override { return m_height; }

private:
    int m_height;
};

// Shared 13 px measure for the layout tests, whose expected positions and wraps assume it.
const TFixedMeasure kMeasure;

// Builds one tmenu per pair, in order, and marks only Extras kinds as extras lists. Each gets
// `items` items priced 1.0 and captioned with the category name and index, e.g. "Mains0" to
// "Mains16", with no materials and no extras list.
TCategoryList LayoutMenu(const std::vector<std::pair<std::string, TCategoryKind>>& categories, std::size_t items = 0)
{
    TCategoryList list;
    for (const auto& [name, kind] : categories) {
        tmenu& category = list.emplace_back();
        category.name = name;
        category.isExtrasList = kind == TCategoryKind::Extras;
        for (std::size_t j = 0; j < items; ++j)
            category.items.push_back({1.0, name + std::to_string(j), {}, kNoExtras});
    }
    return list;
}

// Normal categories named C1 up to C<count> with no items; a count of 0 gives an empty list.
TCategoryList NormalCategories(std::size_t count)
{
    std::vector<std::pair<std::string, TCategoryKind>> names;
    for (std::size_t k = 1; k <= count; ++k)
        names.emplace_back("C" + std::to_string(k), TCategoryKind::Normal);
    return LayoutMenu(names);
}

// Column tops in category order, parked ones included, so a page change shows up as values moving
// to or from kParkedTop.
std::vector<int> Tops(const TSaleButtonLayout& layout)
{
    std::vector<int> tops;
    for (const auto& place : layout.Categories())
        tops.push_back(place.top);
    return tops;
}

// Each case pins one wrapping rule. A caption with no space, such as "Chocolatecake" at 91 px,
// stays whole, and an existing "\r\n" is kept. Otherwise spaces become breaks until each line
// fits, so "Large Chocolate Milkshake" ends as three lines.
TEST(WordWrap, BreaksAtSpacesUntilTheLinesFit)
{
    const std::string a(10, 'a'), b(10, 'b'), c(10, 'c'), d(10, 'd');
    const struct {
        std::string caption;
        int lineHeight;
        std::string expected;
    } cases[] = {
        {"Cola", 13, "Cola"},
        {"Fish and Chips", 13, "Fish and\r\nChips"},
        {"Fish and\r\nChips", 13, "Fish and\r\nChips"},
        {"Fish & Chips", 13, "Fish &\r\nChips"},
        {"Chocolatecake", 13, "Chocolatecake"},
        {"Large Chocolate Milkshake", 13, "Large\r\nChocolate\r\nMilkshake"},
        {a + " " + b + " " + c + " " + d, 13, a + "\r\n" + b + "\r\n" + c + "\r\n" + d},
        // 60 px lines: only lines 0 and 1 of a 50 px button may still be broken.
        {a + " " + b + " " + c + " " + d, 60, a + "\r\n" + b + "\r\n" + c + " " + d},
    };
    for (const auto& c : cases) {
        // Every case wraps to the item button's size; only the measure's line height changes
        // between cases.
        EXPECT_EQ(WordWrap(c.caption, kItemButtonWidth, kItemButtonHeight, TFixedMeasure(c.lineHeight)), c.expected)
            << c.caption;
    }
}

TEST(ArrangeButtons, FillsItemColumnsTopToBottom)
{
    TSaleButtonLayout layout;
    // The expected places show eight items a column, with rows 72 px apart from top 22, so item 7
    // sits at 22 + 7 × 72 = 526. Columns are 110 px apart from left 22, so item 8 starts the
    // second column at 132 and item 16 the third at 242.
    layout.ArrangeButtons(LayoutMenu({{"Mains", TCategoryKind::Normal}}, 17), TArrangeMode::Full, kMeasure);
    const auto& items = layout.Items().at(0);
    ASSERT_EQ(items.size(), 17u);
    const struct {
        std::size_t item;
        int left, top;
    } cases[] = {{0, 22, 22}, {1, 22, 94}, {7, 22, 526}, {8, 132, 22}, {15, 132, 526}, {16, 242, 22}};
    for (const auto& c : cases) {
        EXPECT_EQ(items[c.item].left, c.left) << c.item;
        EXPECT_EQ(items[c.item].top, c.top) << c.item;
        EXPECT_EQ(items[c.item].width, kItemButtonWidth);
        EXPECT_EQ(items[c.item].height, kItemButtonHeight);
    }
}

TEST(ArrangeButtons, LeavesExtrasCategoriesOutOfTheColumn)
{
    TSaleButtonLayout layout;
    const auto menu = LayoutMenu({{"Mains", TCategoryKind::Normal},
                            {"Sauces", TCategoryKind::Extras},
                            {"Drinks", TCategoryKind::Normal}},
                           2);
    layout.ArrangeButtons(menu, TArrangeMode::Full, kMeasure);
    const auto& column = layout.Categories();
    EXPECT_TRUE(column[0].visible);
    EXPECT_FALSE(column[1].visible);
    EXPECT_TRUE(column[2].visible);
    // The hidden extras category takes no slot: "Drinks" sits in the second slot, one 66 px step
    // below "Mains", and the discount button in the third at 148.
    EXPECT_EQ(column[0].top, 16);
    EXPECT_EQ(column[2].top, 82);
    EXPECT_EQ(column[2].left, 16);
    EXPECT_EQ(layout.Discount().top, 148);
    // Its items are laid out all the same, for when an item opens it.
    ASSERT_EQ(layout.Items()[1].size(), 2u);
    // Item 1 sits one 72 px row below item 0 at 22, as in a visible category.
    EXPECT_EQ(layout.Items()[1][1].top, 94);
    // Two visible categories fit on one page, so the arrows stay hidden and the help line stays at
    // kHelpTop.
    EXPECT_FALSE(layout.ArrowsVisible());
    EXPECT_EQ(layout.HelpTop(), kHelpTop);
}

TEST(ArrangeButtons, ShowsTheArrowsOnlyWhenTheColumnOverflows)
{
    // A page holds seven slots, 66 px apart from top 16, and the discount button takes the slot
    // after the last category. With 6 categories that is 16 + 6 × 66 = 412. Seven categories fill
    // the page, so the discount button is parked and the arrows appear.
    const struct {
        std::size_t categories;
        bool arrows;
        int discountTop;
    } cases[] = {{0, false, 16}, {6, false, 412}, {7, true, kParkedTop}, {10, true, kParkedTop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.categories);
        TSaleButtonLayout layout;
        layout.ArrangeButtons(NormalCategories(c.categories), TArrangeMode::Full, kMeasure);
        EXPECT_EQ(layout.ArrowsVisible(), c.arrows);
        EXPECT_EQ(layout.Discount().top, c.discountTop);
        EXPECT_EQ(layout.HelpTop(), c.arrows ? kHelpTopWithArrows : kHelpTop);
    }
}

TEST(ArrangeButtons, PagesTenCategoriesBySevens)
{
    const auto menu = NormalCategories(10);
    const int P = kParkedTop;
    TSaleButtonLayout layout;
    layout.ArrangeButtons(menu, TArrangeMode::Full, kMeasure);
    // Page one shows C1 to C7 and parks the rest together with the discount button.
    EXPECT_EQ(Tops(layout), (std::vector<int>{16, 82, 148, 214, 280, 346, 412, P, P, P}));
    EXPECT_EQ(layout.Discount().top, P);

    EXPECT_TRUE(layout.ScrollDown(menu, kMeasure));
    // The offset is one page of seven 66 px slots, −462. It moves C8 to C10 into the first three
    // slots and the discount button into the fourth, at 214.
    EXPECT_EQ(layout.ScrollOffset(), -462);
    EXPECT_EQ(Tops(layout), (std::vector<int>{P, P, P, P, P, P, P, 16, 82, 148}));
    EXPECT_EQ(layout.Discount().top, 214);
    EXPECT_TRUE(layout.ArrowsVisible()) << "a column-only layout keeps the arrows";

    // No page follows the second, so ScrollDown returns false and leaves the offset and places as
    // they were.
    EXPECT_FALSE(layout.ScrollDown(menu, kMeasure));
    EXPECT_EQ(layout.ScrollOffset(), -462);
    EXPECT_EQ(layout.Discount().top, 214);

    EXPECT_TRUE(layout.ScrollUp(menu, kMeasure));
    EXPECT_EQ(layout.ScrollOffset(), 0);
    EXPECT_EQ(Tops(layout)[6], 412);
    // Already on page one, so ScrollUp returns false.
    EXPECT_FALSE(layout.ScrollUp(menu, kMeasure));
}

TEST(ArrangeButtons, WrapsOnlyInAFullOrCaptionLayoutAndDeArrangeUnwraps)
{
    auto menu = LayoutMenu({{"Hot Drinks Menu", TCategoryKind::Normal}});
    menu[0].items.push_back({2.0, "Fish and Chips", {}, kNoExtras});
    TSaleButtonLayout layout;

    // The column-only mode on a fresh layout neither wraps the captions nor places items, so the
    // item's top stays 0.
    layout.ArrangeButtons(menu, TArrangeMode::CategoryColumnOnly, kMeasure);
    EXPECT_EQ(layout.Categories()[0].caption, "Hot Drinks Menu");
    EXPECT_EQ(layout.Items()[0][0].caption, "Fish and Chips");
    EXPECT_EQ(layout.Items()[0][0].top, 0) << "no items are placed";

    // KeepPositions wraps both the category caption and the item caption but still leaves the item
    // unplaced.
    layout.ArrangeButtons(menu, TArrangeMode::KeepPositions, kMeasure);
    EXPECT_EQ(layout.Items()[0][0].caption, "Fish and\r\nChips");
    EXPECT_EQ(layout.Categories()[0].caption, "Hot\r\nDrinks\r\nMenu");
    EXPECT_EQ(layout.Items()[0][0].top, 0);

    layout.ArrangeButtons(menu, TArrangeMode::Full, kMeasure);
    EXPECT_EQ(layout.Items()[0][0].top, 22);
    layout.ArrangeButtons(menu, TArrangeMode::CategoryColumnOnly, kMeasure);
    EXPECT_EQ(layout.Items()[0][0].caption, "Fish and\r\nChips") << "the column's scroll keeps the captions";

    // DeArrangeButtons puts the unwrapped captions back on both the category and the item.
    layout.DeArrangeButtons();
    EXPECT_EQ(layout.Categories()[0].caption, "Hot Drinks Menu");
    EXPECT_EQ(layout.Items()[0][0].caption, "Fish and Chips");

    // A renamed item shows its new caption at the next layout.
    menu[0].items[0].caption = "Cod";
    layout.ArrangeButtons(menu, TArrangeMode::CategoryColumnOnly, kMeasure);
    EXPECT_EQ(layout.Items()[0][0].caption, "Cod");
}

} // namespace
} // namespace zentova
