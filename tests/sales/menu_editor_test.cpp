// Editing the sales menu in memory: new names, the limits on categories and items, "Unused
// Items" kept last, extras lists, deleting and moving items, and the version a change takes.
#include "sales/menu_editor.h"
#include "menu_store.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TMenuStore;

// Each test starts from an opened editor over a menu that was saved and then loaded again. It
// holds "Starters" with Soup and Salad, the extras list "Sauces" with Ketchup, and "Unused Items"
// set to the No Printing choice.
class MenuEditor : public ::testing::Test {
protected:
    MenuEditor()
    {
        printers.Rebuild({{"Kitchen A", "K1"}, {"Kitchen B", "K2"}, {"Bar A", "B1"}, {"Bar B", "B2"}, {"Order", "O"},
                          {"Receipt", "R"}});
        state.AddMenu("Starters", TCategoryKind::Normal, 0);
        state.AddMenu("Sauces", TCategoryKind::Extras, 0);
        state.AddItem(0, {3.5, "Soup", {}, kNoExtras});
        state.AddItem(0, {4, "Salad", {}, kNoExtras});
        state.AddItem(1, {0.5, "Ketchup", {}, kNoExtras});
        state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, printers.NoPrintingIndex());
        // Saving and loading before Open passes the menu through the file, so tests start at
        // version 1 with nothing modified.
        versions.SaveMenus(TListVersions::No, 46000);
        TDateTime savedAt = kNoDateTime;
        versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);
        editor.Open();
    }

    std::vector<std::string> Captions(std::size_t category) const
    {
        std::vector<std::string> captions;
        for (const auto& item : state.Category(category).items)
            captions.push_back(item.caption);
        return captions;
    }

    // Members are built in the order declared. The store comes first, so its data store is current
    // for the fixture's whole life. versions and editor are built from state and printers, so they
    // must follow them.
    TMenuStore store;
    tsmen state;
    TCategoryPrinters printers;
    TMenuVersions versions{state, printers};
    TMenuEditor editor{state, versions, printers};
};

// The number is one more than the largest number ending a name that starts with the given text,
// compared without case. Names with another start ("Drinks 9") and endings that are no number
// ("x", nothing, a trailing space) count for nothing. So 2 and 7 give 8, 12 gives 13, and no
// numbers give 1.
TEST(MenuEditorNames, ANewNameFollowsTheLargestNumberEndingANameOfThatKind)
{
    struct TCase {
        std::vector<std::string> names;
        std::string expected;
    };
    const std::vector<TCase> cases{
        {{}, "New Sales Category 1"},
        {{"New Sales Category 2", "New Sales Category 7", "Drinks 9"}, "New Sales Category 8"},
        {{"NEW SALES CATEGORY 12", "new sales category x"}, "New Sales Category 13"},
        {{"New Sales Category ", "New Sales Category"}, "New Sales Category 1"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(NextNewName(kNewCategoryName, test.names), test.expected);
}

TEST_F(MenuEditor, OpeningPutsUnusedItemsLastWithItsFieldsLockedAndSelectsTheFirstItem)
{
    ASSERT_EQ(editor.CategoryCount(), 3u);
    // Extras lists show with " (Extras Category)" added, and the extras choices are "None"
    // followed by each extras list in category order.
    EXPECT_EQ(editor.CategoryTexts(),
              (std::vector<std::string>{"Starters", "Sauces (Extras Category)", "Unused Items"}));
    EXPECT_EQ(editor.ExtrasChoices(), (std::vector<std::string>{"None", "Sauces (Extras Category)"}));
    EXPECT_EQ(editor.SelectedItem(), 0u);
    EXPECT_TRUE(editor.IsUnusedItems(2));
    EXPECT_FALSE(editor.CanDeleteCategory(2));
    EXPECT_TRUE(editor.CanDeleteCategory(1));
    // Fields applied to "Unused Items" are ignored: its name stays, and the editor stays
    // unmodified.
    editor.ApplyCategoryFields(2, "Old Stuff", 0);
    EXPECT_EQ(state.Category(2).name, kUnusedItemsName);
    EXPECT_FALSE(editor.IsModified());
    // Matching ignores case, and a name that matches no choice falls back to index 0, "None".
    EXPECT_EQ(editor.ExtrasChoiceIndex("sauces (extras category)"), 1u);
    EXPECT_EQ(editor.ExtrasChoiceIndex("Gone (Extras Category)"), 0u);
}

TEST_F(MenuEditor, NewCategoriesGoBeforeUnusedItemsUpToTwoHundredAndFifty)
{
    // After these renames the largest number is 7, so the new category is numbered 8.
    editor.ApplyCategoryFields(0, "New Sales Category 2", 1);
    editor.ApplyCategoryFields(1, "New Sales Category 7", 1);
    ASSERT_EQ(editor.NewCategory(), std::nullopt);
    ASSERT_EQ(editor.CategoryCount(), 4u);
    // It goes in at index 2, ahead of "Unused Items", as a normal category that prints nowhere,
    // and it becomes the current one.
    EXPECT_EQ(state.Category(2).name, "New Sales Category 8");
    EXPECT_FALSE(state.Category(2).IsExtras());
    EXPECT_EQ(state.Category(2).printer, printers.NoPrintingIndex());
    EXPECT_EQ(editor.CurrentCategory(), 2u);
    EXPECT_EQ(state.Category(3).name, kUnusedItemsName);

    // kMaxCategories counts "Unused Items" too, so at the limit that category is still last, at
    // index 249.
    while (editor.CategoryCount() < kMaxCategories)
        ASSERT_EQ(editor.NewCategory(), std::nullopt);
    EXPECT_EQ(editor.NewCategory(), (TMenuRefusal{"No more than 250 categories are allowed.", "Cannot Create"}));
    EXPECT_EQ(editor.CategoryCount(), kMaxCategories);
    EXPECT_EQ(state.Category(kMaxCategories - 1).name, kUnusedItemsName);
}

TEST_F(MenuEditor, NewItemsAreNumberedOverAllCategoriesUpToThirtyTwo)
{
    // No item in any category yet carries a number from the naming rule, so this first new item,
    // added to the selected "Sauces", is "New Sales Item 1".
    editor.SelectCategory(1);
    ASSERT_EQ(editor.NewItem(), std::nullopt);
    editor.SelectCategory(0);
    // Salad is renamed in lower case and keeps that case. Its 5 still counts, so the next new item
    // in "Starters" is number 6, one above every category's largest.
    editor.ApplyItemFields(0, 1, "new sales item 5", 4, {});
    ASSERT_EQ(editor.NewItem(), std::nullopt);
    EXPECT_EQ(Captions(1), (std::vector<std::string>{"Ketchup", "New Sales Item 1"}));
    EXPECT_EQ(Captions(0), (std::vector<std::string>{"Soup", "new sales item 5", "New Sales Item 6"}));
    EXPECT_EQ(editor.SelectedItem(), 2u);
    // A new item costs 0, has no materials and no extras list, and goes at the end of the
    // category, where it becomes selected.
    EXPECT_EQ(state.Category(0).items[2], (tmymenuitem{0, "New Sales Item 6", {}, kNoExtras}));

    while (state.Category(0).items.size() < kMaxItemsPerCategory)
        ASSERT_EQ(editor.NewItem(), std::nullopt);
    EXPECT_EQ(editor.NewItem(),
              (TMenuRefusal{"No more than 32 sales items are allowed per category.", "Cannot Create"}));
    EXPECT_EQ(state.Category(0).items.size(), kMaxItemsPerCategory);
}

TEST_F(MenuEditor, ItemFieldsFollowTheNameRuleAndAnyChangeNumbersTheNextVersion)
{
    EXPECT_EQ(state.currentVersion, 1u);
    // The "-" is dropped from the caption under the naming rule, while the price and the one
    // material are kept as given.
    editor.ApplyItemFields(0, 0, "Fish-Chips", 7.25, {{"Cod - 1units", {}}});
    EXPECT_EQ(state.Category(0).items[0].caption, "FishChips");
    EXPECT_EQ(state.Category(0).items[0].price, 7.25);
    EXPECT_EQ(state.Category(0).items[0].materials.size(), 1u);
    EXPECT_TRUE(editor.IsModified());
    // The first change after loading version 1 moves both the current version and the default
    // version to 2.
    EXPECT_EQ(state.currentVersion, 2u);
    EXPECT_EQ(versions.DefaultVersion(), 2u);
    // A second change keeps the number.
    editor.SetItemExtras(0, 0, "Sauces (Extras Category)");
    EXPECT_EQ(state.currentVersion, 2u);
    EXPECT_EQ(state.Category(0).items[0].extrasCategory, "Sauces (Extras Category)");
}

TEST_F(MenuEditor, AnExtrasListBecomesAnExtrasChoice)
{
    editor.SetExtrasList(0, true);
    EXPECT_TRUE(state.Category(0).IsExtras());
    EXPECT_EQ(editor.CategoryTexts()[0], "Starters (Extras Category)");
    EXPECT_EQ(editor.ExtrasChoices(),
              (std::vector<std::string>{"None", "Starters (Extras Category)", "Sauces (Extras Category)"}));
    // Index 2 is "Unused Items", which cannot become an extras list.
    editor.SetExtrasList(2, true);
    EXPECT_FALSE(state.Category(2).IsExtras());
}

TEST_F(MenuEditor, DeletingKeepsTheSelectionInPlace)
{
    // Salad, item 1, is deleted, so the selection falls back to Soup at 0; deleting Soup too
    // leaves nothing selected.
    editor.SelectItem(1);
    editor.DeleteItem();
    EXPECT_EQ(Captions(0), std::vector<std::string>{"Soup"});
    EXPECT_EQ(editor.SelectedItem(), 0u);
    editor.DeleteItem();
    EXPECT_EQ(editor.SelectedItem(), std::nullopt);

    // DeleteCategory removes the current category, "Starters", so "Sauces" moves up to index 0 and
    // becomes current.
    editor.DeleteCategory();
    ASSERT_EQ(editor.CategoryCount(), 2u);
    EXPECT_EQ(state.Category(0).name, "Sauces");
    EXPECT_EQ(editor.CurrentCategory(), 0u);
    editor.SelectCategory(1);
    editor.DeleteCategory();  // "Unused Items" stays
    EXPECT_EQ(editor.CategoryCount(), 2u);
}

TEST_F(MenuEditor, AMovedItemGoesToTheEndOfItsNewCategoryWithItsMaterials)
{
    editor.ApplyItemFields(0, 0, "Soup", 3.5, {{"Stock - 0.3l", {}}});
    // Moves item 0 of "Starters" into category 2, "Unused Items", which then becomes current with
    // the moved item selected.
    ASSERT_EQ(editor.MoveItem(0, 0, 2), std::nullopt);
    EXPECT_EQ(Captions(0), std::vector<std::string>{"Salad"});
    ASSERT_EQ(Captions(2), std::vector<std::string>{"Soup"});
    EXPECT_EQ(state.Category(2).items[0].materials.size(), 1u);
    EXPECT_EQ(editor.CurrentCategory(), 2u);
    EXPECT_EQ(editor.SelectedItem(), 0u);

    // A full category takes no more.
    while (state.Category(2).items.size() < kMaxItemsPerCategory)
        ASSERT_EQ(editor.NewItem(), std::nullopt);
    // Category 2 now holds kMaxItemsPerCategory items, so moving Salad is refused and Salad stays
    // in "Starters".
    EXPECT_TRUE(editor.MoveItem(0, 0, 2).has_value());
    EXPECT_EQ(Captions(0), std::vector<std::string>{"Salad"});
}

} // namespace
} // namespace zentova
