// The sales state's categories: adding items under the name rules, the extras look-up, holding
// "Unused Items" aside, and copies that share until changed.
#include "sales/sales_state.h"

#include "common/exception.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Only the caption and the price are set; every other field keeps its default, and the 1.0 price
// fills tests that never look at it.
tmymenuitem PricedItem(const std::string& caption, double price = 1.0)
{
    tmymenuitem item;
    item.caption = caption;
    item.price = price;
    return item;
}

TEST(AddItem, AppliesTheNameRuleAndDropsCaptionsTakenAnywhereIgnoringCase)
{
    tsmen state;
    const auto mains = state.AddMenu("Mains", TCategoryKind::Normal, 0);
    const auto sides = state.AddMenu("Sides", TCategoryKind::Normal, 1);
    EXPECT_TRUE(state.AddItem(mains, PricedItem("Fish-Chips", 8.5)));
    EXPECT_TRUE(state.AddItem(sides, PricedItem("Chips", 2.0)));
    // Captions are checked against every category, not only the one added to: "chips" is refused
    // in Mains because Sides already holds "Chips".
    EXPECT_FALSE(state.AddItem(mains, PricedItem("chips", 3.0)));
    // The rule applies before the comparison: Fish-Chips is already FishChips.
    EXPECT_FALSE(state.AddItem(sides, PricedItem("FISHCHIPS")));

    ASSERT_EQ(state.Category(mains).items.size(), 1u);
    // The stored caption is the one after the name rule, so the hyphen is gone from what was
    // passed in.
    EXPECT_EQ(state.Category(mains).items[0].caption, "FishChips");
    ASSERT_EQ(state.Category(sides).items.size(), 1u);
    // The first "Chips" at 2.0 stays; the refused "chips" at 3.0 neither replaced it nor added a
    // second line.
    EXPECT_EQ(state.Category(sides).items[0].price, 2.0);
    EXPECT_EQ(state.Category(mains).highlightedItem, kNoIndex);
    // An index past the two categories throws rather than returning false as a taken caption does.
    EXPECT_THROW(state.AddItem(7, PricedItem("Peas")), ERangeError);
}

TEST(AddItem, CutsCaptionsToWhatTheMenuFileCanHold)
{
    tsmen state;
    state.AddMenu("Long", TCategoryKind::Normal, 0);
    // A 300-character caption is still accepted, only cut down to the limit.
    ASSERT_TRUE(state.AddItem(0, PricedItem(std::string(300, 'x'))));
    EXPECT_EQ(state.Category(0).items[0].caption.size(), kMaxCaptionLength);
}

TEST(FindExtraList, FindsTheCategoryOfAnExtrasText)
{
    tsmen state;
    state.AddMenu("Mains", TCategoryKind::Normal, 0);
    state.AddMenu("Sauces", TCategoryKind::Extras, 0);
    state.AddMenu("Toppings for pizza", TCategoryKind::Extras, 0);
    // Each case pairs a text with the index it should find: the " (Extras Category)" suffix and
    // case are ignored, a bare name is found too, and "Mains" is found although it is a Normal
    // category, while unknown, empty and "None" texts give kNoIndex.
    const struct {
        std::string name;
        std::uint8_t expected;
    } cases[] = {
        {"Sauces (Extras Category)", 1},
        {"sauces (extras category)", 1},
        {"SAUCES", 1},
        {"Toppings for pizza (Extras Category)", 2},
        {"Mains", 0},
        {"None", kNoIndex},
        {"", kNoIndex},
        {"Gravy (Extras Category)", kNoIndex},
    };
    for (const auto& c : cases)
        EXPECT_EQ(state.FindExtraList(c.name), c.expected) << c.name;
}

TEST(CheckSwapUnassigned, HoldsUnusedItemsAsideAndPutsItBackLast)
{
    tsmen state;
    state.AddMenu("Drinks", TCategoryKind::Normal, 2);
    state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, 4);
    // Index 1 is the "Unused Items" category, the last one, so the held category carries an item
    // that must come back with it.
    state.AddItem(1, PricedItem("Old Special"));

    // Out takes the last category off the list only when it is named "Unused Items" and keeps it
    // in the holder.
    state.CheckSwapUnassigned(TSwapDirection::Out);
    ASSERT_EQ(state.CategoryCount(), 1u);
    EXPECT_EQ(state.Category(0).name, "Drinks");
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    ASSERT_EQ(state.HeldUnusedItems().items.size(), 1u);

    // Holding again finds nothing to hold: the last category is not "Unused Items".
    state.CheckSwapUnassigned(TSwapDirection::Out);
    EXPECT_EQ(state.CategoryCount(), 1u);

    // In appends the held category as the new last one and empties the holder.
    state.CheckSwapUnassigned(TSwapDirection::In);
    ASSERT_EQ(state.CategoryCount(), 2u);
    EXPECT_EQ(state.Category(1).name, kUnusedItemsName);
    EXPECT_EQ(state.Category(1).items[0].caption, "Old Special");
    EXPECT_TRUE(state.HeldUnusedItems().name.empty());

    // An empty holder adds nothing.
    state.CheckSwapUnassigned(TSwapDirection::In);
    EXPECT_EQ(state.CategoryCount(), 2u);

    state.CheckSwapUnassigned(TSwapDirection::Out);
    // Unloading clears the held category as well as the listed ones.
    state.UnloadMenus();
    EXPECT_EQ(state.CategoryCount(), 0u);
    EXPECT_TRUE(state.HeldUnusedItems().name.empty());
}

TEST(SalesState, ACopySharesUntilEitherSideChanges)
{
    tsmen live;
    live.AddMenu("Mains", TCategoryKind::Normal, 0);
    live.AddItem(0, PricedItem("Steak", 20));
    live.EditTableOrders().resize(3);
    live.currentVersion = 7;

    tsmen aside = live;
    EXPECT_EQ(aside, live);
    // Equal addresses show the copy shares the category and table-order storage instead of
    // duplicating it.
    EXPECT_EQ(&aside.Categories(), &live.Categories());
    EXPECT_EQ(&aside.TableOrders(), &live.TableOrders());

    // Loading another version into the live state leaves the copy as it was.
    live.UnloadMenus();
    live.AddMenu("Starters", TCategoryKind::Normal, 1);
    live.HighlightItem(0, 0);
    // The copy keeps kNoOwner for table 1 below, so changing the live table orders detached them
    // from the copy as well.
    live.EditTableOrders()[1].owner = 4;
    live.currentVersion = 3;
    ASSERT_EQ(aside.CategoryCount(), 1u);
    EXPECT_EQ(aside.Category(0).name, "Mains");
    EXPECT_EQ(aside.Category(0).items[0].caption, "Steak");
    EXPECT_EQ(aside.TableOrders()[1].owner, kNoOwner);

    live = aside;
    EXPECT_EQ(live.currentVersion, 7u);
    EXPECT_EQ(live.Category(0).name, "Mains");
    // Assigning back makes both share one storage again.
    EXPECT_EQ(&aside.Categories(), &live.Categories());
}

} // namespace
} // namespace zentova
