// Sales-item materials on the menus: the expansion with its check pass, the references shown to
// the editor, the one-kind-per-list rule and the add dialogs' checks, and a whole editing visit
// that saves or throws away the menu and the remembered lists.
#include "stock/material_expansion.h"
#include "stock/menu_edit_session.h"
#include "stock/stock_dispatch.h"
#include "stock_fixture.h"

#include "sales/menu_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace zentova {
namespace {

using testing::Item;
using testing::Material;
using testing::Quantities;
using testing::TStockFolder;

// A sales-item reference: only the referenced item's caption, with an empty block.
TStringListEntry Reference(const std::string& caption)
{
    return {caption, {}};
}

// Prices default to 1; the discard test expects the meal's edited price to come back to it.
tmymenuitem MenuItem(const std::string& caption, TStringList materials, double price = 1)
{
    return {price, caption, std::move(materials), kNoExtras};
}

// Drops the blocks so lists can be compared by their shown texts alone.
std::vector<std::string> Texts(const TStringList& list)
{
    std::vector<std::string> texts;
    for (const auto& entry : list)
        texts.push_back(entry.text);
    return texts;
}

// Alerts as (text, title).
struct TAlerts {
    // Every alert in the order it was raised.
    std::vector<std::pair<std::string, std::string>> seen;
    // The sink keeps a pointer to this object, so the TAlerts must outlive whatever holds the
    // sink.
    TMaterialAlert Sink()
    {
        return [this](const std::string& text, const std::string& title) { seen.emplace_back(text, title); };
    }
};

// Food: Burger (Bun, Patty), Cola (a bottle); Deals: Meal made of burger and cola.
TCategoryList BurgerMenu(const std::string& burgerReference = "Burger")
{
    // The cola material uses unit 11, shown as "bottles"; burgerReference lets a test spell the
    // meal's first reference differently.
    TCategoryList categories(2);
    categories[0].name = "Food";
    categories[0].items = {MenuItem("Burger", {Material("Bun", 1), Material("Patty", 1)}),
                           MenuItem("Cola", {Material("Cola", 1, 11)})};
    categories[1].name = "Deals";
    categories[1].items = {MenuItem("Meal", {Reference(burgerReference), Reference("Cola")})};
    return categories;
}

// Expanding replaces each reference with the referenced item's materials in list order: Burger's
// two, then Cola's one. Dispatching the meal then takes one from each of those three stock items
// and leaves Fries alone.
TEST(MaterialExpansion, ACombosReferencesExpandInOrderAndSellingItDebitsEachMaterialOnce)
{
    tsmen state;
    state.EditCategories() = BurgerMenu();
    TAlerts alerts;
    ApplyMatSals(state.EditCategories(), TApplyMode::Expand, alerts.Sink());
    EXPECT_TRUE(alerts.seen.empty());
    const TStringList& meal = state.Category(1).items[0].materials;
    EXPECT_EQ(Texts(meal), (std::vector<std::string>{"Bun - 1units", "Patty - 1units", "Cola - 1bottles"}));
    // The blocks go with the texts.
    EXPECT_EQ(meal[2], Material("Cola", 1, 11));

    testing::TStockRecorder recorder;
    TStockTable stock(recorder.Hooks());
    // The hooks are copied, given the menu's material lookup and set back, so the recorder's other
    // hooks stay in place.
    auto hooks = stock.Hooks();
    hooks.salesItemMaterials = SalesStateMaterials(state);
    stock.SetHooks(hooks);
    // Cola is given unit 11 to match its material.
    stock.MutableItems() = {Item("Bun", {10}), Item("Patty", {5}), Item("Cola", {24}, 11), Item("Fries", {3})};
    DetItemArray record;
    // Category 1, item 0 is the meal; the 3 expected back matches its three materials.
    ASSERT_EQ(DispatchItem(stock, 1, 0, TSendUpdate::No, record), 3);
    EXPECT_EQ(Quantities(stock.Item(0)), std::vector<double>{9});
    EXPECT_EQ(Quantities(stock.Item(1)), std::vector<double>{4});
    EXPECT_EQ(Quantities(stock.Item(2)), std::vector<double>{23});
    EXPECT_EQ(Quantities(stock.Item(3)), std::vector<double>{3});
}

TEST(MaterialExpansion, AReferenceIsResolvedIgnoringCase)
{
    TCategoryList categories = BurgerMenu("bURGER");
    ApplyMatSals(categories, TApplyMode::Expand, {});
    EXPECT_EQ(categories[1].items[0].materials.size(), 3u);
}

// The check pass leaves the list unchanged and raises the same alerts as the expansion. Party is
// inserted ahead of Meal, so Meal's list still holds references when Party reaches it: each of
// them is reported as nesting, and Soup, which names no item, as missing.
TEST(MaterialExpansion, TheCheckPassReportsMissingAndNestedReferencesWhichTheExpansionDrops)
{
    TCategoryList categories = BurgerMenu();
    // Party names the meal (itself made of references, not yet expanded when the check runs) and
    // an item that was deleted.
    categories[1].items.insert(categories[1].items.begin(), MenuItem("Party", {Reference("Meal"), Reference("Soup")}));
    // Copied to show the check pass alters nothing.
    const TCategoryList before = categories;

    TAlerts checked;
    ApplyMatSals(categories, TApplyMode::CheckOnly, checked.Sink());
    EXPECT_EQ(categories, before);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Party has a Sales item material, Meal, which uses another Sales item material: Burger.\r\n"
         "This is not allowed -  please correct the error as soon as possible.",
         "User Information"},
        {"Party has a Sales item material, Meal, which uses another Sales item material: Cola.\r\n"
         "This is not allowed -  please correct the error as soon as possible.",
         "User Information"},
        {"Failed to find Sales Item: Soup,\r\nwhich was used as a material in: Party.\r\n"
         "Please correct the error as soon as possible.",
         "User Information"}};
    EXPECT_EQ(checked.seen, expected);

    TAlerts expanded;
    ApplyMatSals(categories, TApplyMode::Expand, expanded.Sink());
    EXPECT_EQ(expanded.seen, expected);
    // Party is visited before Meal: the meal's references are skipped and Soup gives nothing.
    EXPECT_TRUE(categories[1].items[0].materials.empty());
    EXPECT_EQ(categories[1].items[1].materials.size(), 3u);
}

// The third category is visited after Meal is expanded, so each Meal reference brings in three
// materials: 2 × 3 = 6.
TEST(MaterialExpansion, AnItemNamingAnExpandedItemTakesOverItsExpandedMaterials)
{
    TCategoryList categories = BurgerMenu();
    categories.push_back({});
    categories[2].name = "Party";
    // Two meals: duplicates stay separate entries.
    categories[2].items = {MenuItem("Party Box", {Reference("Meal"), Reference("Meal")})};
    ApplyMatSals(categories, TApplyMode::Expand, {});
    EXPECT_EQ(categories[2].items[0].materials.size(), 6u);
}

// A remembered record that starts with a reference replaces the live list in the editor, so Meal
// shows Burger and Cola. Burger's record starts with an inventory material, so its expanded list
// stays, still with one Bun and not the remembered two.
TEST(MaterialExpansion, TheEditorSeesRememberedReferencesOnlyWhenTheyStartTheRecord)
{
    TMatSalTable remembered;
    remembered.UpdateMatSal("Meal", {Reference("Burger"), Reference("Cola")});
    remembered.UpdateMatSal("Burger", {Material("Bun", 2)});
    tsmen state;
    TCategoryList categories = BurgerMenu();
    ApplyMatSals(categories, TApplyMode::Expand, {});
    state.EditCategories() = categories;

    PreApplyMatSals(state, remembered);
    EXPECT_EQ(Texts(state.Category(1).items[0].materials), (std::vector<std::string>{"Burger", "Cola"}));
    // The burger's record starts with an inventory material: the live list stays.
    EXPECT_EQ(Texts(state.Category(0).items[0].materials), (std::vector<std::string>{"Bun - 1units", "Patty - 1units"}));
}

// An empty list takes either kind, and a list takes more of its own kind; adding the other kind is
// refused with a text naming the kind to delete.
TEST(MaterialExpansion, AListTakesOneKindOfMaterialOnly)
{
    const TStringList inventory{Material("Bun", 1)};
    const TStringList salesItems{Reference("Burger")};
    const std::string start = "You may have either Inventory, OR Sales items as materials - NOT both.\r\n";
    struct TCase {
        TStringList list;
        TMaterialKind adding;
        std::optional<std::string> refusal;
    };
    const std::vector<TCase> cases{
        {{}, TMaterialKind::Inventory, std::nullopt},
        {{}, TMaterialKind::SalesItem, std::nullopt},
        {inventory, TMaterialKind::Inventory, std::nullopt},
        {salesItems, TMaterialKind::SalesItem, std::nullopt},
        {inventory, TMaterialKind::SalesItem, start + "Please delete all Inventory items."},
        {salesItems, TMaterialKind::Inventory, start + "Please delete all Sales items."},
    };
    for (const auto& test : cases) {
        const auto refusal = MaterialKindCheck(test.list, test.adding);
        ASSERT_EQ(refusal.has_value(), test.refusal.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->text, *test.refusal);
            EXPECT_EQ(refusal->title, "Request Failed");
        }
    }
}

// The inventory dialog checks its choice (index -1 means none, field 0) before its quantity (field
// 1); the sales-item dialog has only the choice.
TEST(MaterialExpansion, TheAddDialogsNeedAChoiceAndAQuantity)
{
    EXPECT_EQ(InventoryMaterialCheck(-1, "2"), (TFormCheck{0, "Please enter a value for field 'Inventory Item'.", "Form Error"}));
    EXPECT_EQ(InventoryMaterialCheck(0, ""), (TFormCheck{1, "Please enter a value for field 'Quantity'.", "Form Error"}));
    EXPECT_TRUE(InventoryMaterialCheck(0, "0.2").Accepted());
    EXPECT_EQ(SalesItemMaterialCheck(-1), (TFormCheck{0, "Please enter a value for field 'Sales Item'.", "Form Error"}));
    EXPECT_TRUE(SalesItemMaterialCheck(2).Accepted());
}

// BuildSalesItemList walks all categories and leaves out category 0, item 1 (Cola), the item being
// edited. CheckSalesItems succeeds when another item exists; a menu of one item raises one alert
// under the given title and fails.
TEST(MaterialExpansion, TheSalesItemChoiceLeavesOutTheItemBeingEdited)
{
    const TCategoryList categories = BurgerMenu();
    EXPECT_EQ(BuildSalesItemList(categories, 0, 1), (std::vector<std::string>{"Burger", "Meal"}));
    TAlerts alerts;
    EXPECT_TRUE(CheckSalesItems(categories, "Cannot Add Material", alerts.Sink()));
    TCategoryList single(1);
    single[0].items = {MenuItem("Soup", {})};
    EXPECT_FALSE(CheckSalesItems(single, "Cannot Add Material", alerts.Sink()));
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_EQ(alerts.seen[0], std::make_pair(std::string("There are no other sales items"), std::string("Cannot Add Material")));
}

// With three entries left, the selection at 1 stays; at 2 with two left, it moves to the last, 1;
// with none left, it is -1.
TEST(MaterialExpansion, TheSelectionAfterRemovingStaysInPlaceOrMovesToTheLast)
{
    EXPECT_EQ(SelectionAfterRemove(1, 3), 1);
    EXPECT_EQ(SelectionAfterRemove(2, 2), 1);
    EXPECT_EQ(SelectionAfterRemove(0, 0), -1);
}

// A visit of the editor on a menu file holding one saved version of the burger menu.
class MenuEditSession : public ::testing::Test {
protected:
    // The items' unexpanded materials are saved to "MSD" before the expansion, so Meal's
    // remembered record holds references. The expanded menu is then saved as the first version and
    // reloaded, and the bytes of both files are kept to compare with later.
    MenuEditSession()
    {
        state.EditCategories() = BurgerMenu();
        // Adds the unused-items category, which an open session shows and leaving holds aside
        // again.
        state.AddMenu(kUnusedItemsName, TCategoryKind::Normal, printers.NoPrintingIndex());
        TMatSalTable remembered;
        for (const auto& category : state.Categories())
            for (const auto& item : category.items)
                remembered.UpdateMatSal(item.caption, item.materials);
        remembered.SaveMatSals("MSD");
        ApplyMatSals(state.EditCategories(), TApplyMode::Expand, {});
        versions.SaveMenus(TListVersions::No, 46000);
        Reload();
        savedMenu = folder.Bytes("SET");
        savedMaterials = folder.Bytes("MSD");
    }

    void Reload()
    {
        // The load takes this local; it is not looked at afterwards.
        TDateTime savedAt = kNoDateTime;
        versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::Yes);
    }

    // Members are built in declaration order, so the folder exists before anything touches files,
    // and state, versions, printers and alerts exist before the session that refers to them.
    TStockFolder folder;
    tsmen state;
    TCategoryPrinters printers;
    TMenuVersions versions{state, printers};
    TAlerts alerts;
    TMenuEditSession session{state, versions, printers, alerts.Sink()};
    std::string savedMenu;
    std::string savedMaterials;
};

// Opening shows the unused-items category and, for Meal, the remembered references rather than the
// expansion.
TEST_F(MenuEditSession, SavingAppendsTheNextVersionWithExpandedListsAndRemembersTheReferences)
{
    session.Open();
    ASSERT_EQ(state.CategoryCount(), 3u);  // "Unused Items" is back
    EXPECT_EQ(Texts(session.ShownMaterials(1, 0)), (std::vector<std::string>{"Burger", "Cola"}));
    // The meal loses its cola; the burger gets cheese.
    session.ApplyItemFields(1, 0, "Meal", 6.5, {Reference("burger")});
    session.ApplyItemFields(0, 0, "Burger", 4, {Material("Bun", 1), Material("Patty", 1), Material("Cheese", 1)});
    EXPECT_TRUE(session.Editor().IsModified());
    // Leaving with Save appends version 2, holds the unused-items category aside, expands the
    // lists and records Meal's single lower-case reference in "MSD".
    session.Leave(TMenuLeave::Save, 46001);

    const std::string bytes = folder.Bytes("SET");
    // The first version stays as it was; the header names the new one.
    EXPECT_EQ(bytes.substr(4, savedMenu.size() - 4), savedMenu.substr(4));
    // The header now holds 2, least significant byte first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x02\0\0\0", 4));
    EXPECT_EQ(versions.HighestVersion(), 2u);
    EXPECT_EQ(state.currentVersion, 2u);
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    ASSERT_EQ(state.CategoryCount(), 2u);
    // Selling sees the expansion; the file holds no reference.
    EXPECT_EQ(Texts(state.Category(1).items[0].materials),
              (std::vector<std::string>{"Bun - 1units", "Patty - 1units", "Cheese - 1units"}));
    // The search is for a byte of 6 ahead of the six letters of "burger".
    EXPECT_EQ(bytes.find(std::string("\x06") + "burger"), std::string::npos);
    TMatSalTable remembered;
    remembered.LoadMatSals("MSD");
    EXPECT_EQ(remembered.Records()[remembered.FindMatSal("Meal")].materials, std::vector<std::string>{"burger"});
    EXPECT_TRUE(alerts.seen.empty());
}

// Discarding rewrites neither file and reloads the stored menu: version 1, price 1 and the three
// expanded materials.
TEST_F(MenuEditSession, ThrowingAwayLeavesTheFilesAsTheyWereAndShowsTheStoredMenu)
{
    session.Open();
    session.ApplyItemFields(1, 0, "Meal", 9, {Reference("Cola")});
    ASSERT_EQ(session.Editor().NewCategory(), std::nullopt);
    session.Leave(TMenuLeave::Discard, 46001);
    EXPECT_EQ(folder.Bytes("SET"), savedMenu);
    EXPECT_EQ(folder.Bytes("MSD"), savedMaterials);
    EXPECT_EQ(state.currentVersion, 1u);
    EXPECT_FALSE(versions.IsModified());
    ASSERT_EQ(state.CategoryCount(), 2u);
    EXPECT_EQ(state.Category(1).items[0].price, 1);
    EXPECT_EQ(state.Category(1).items[0].materials.size(), 3u);
    // Nothing changed: leaving saves nothing and the lists are expanded again.
    session.Open();
    session.Leave(TMenuLeave::Save, 46002);
    EXPECT_EQ(folder.Bytes("SET"), savedMenu);
    EXPECT_EQ(state.Category(1).items[0].materials.size(), 3u);
}

// Records are Burger, Cola and Meal in menu order; cola is where Cola's record starts, 4 + 256 + 4
// + 512 = 776. The reported offset is the start of the record that failed: cutting ten bytes
// spoils Meal, which starts after Cola's one material at 1292, and a huge count in Cola is
// reported at 776 while Meal after it is still read.
TEST_F(MenuEditSession, ADamagedMaterialsFileIsCopiedAsideAndEveryIntactRecordIsKept)
{
    // Records: Burger (two materials), Cola (one), Meal (two); each a 256-byte name, a count and
    // 256 bytes per material, after the file's count.
    const std::size_t cola = 4 + 256 + 4 + 2 * 256;
    std::string hugeCount = savedMaterials;
    // Overwrites Cola's material count, which follows its 256-byte name.
    hugeCount.replace(cola + 256, 4, std::string("\xFF\xFF\xFF\xFF", 4));
    const struct {
        const char* name;
        std::string bytes;
        std::uint64_t offset;
        std::vector<std::string> kept;
    } cases[] = {
        {"the last record cut", savedMaterials.substr(0, savedMaterials.size() - 10), cola + 256 + 4 + 256,
         {"Burger", "Cola"}},
        {"a material count of 4294967295 in record 2", hugeCount, cola, {"Burger", "Meal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.seen.clear();
        // Removes the previous case's copy so this case's copy is checked on its own.
        std::filesystem::remove(DynCompat("MSD") + ".damaged");
        folder.Put("MSD", c.bytes);
        session.Open();
        ASSERT_EQ(alerts.seen.size(), 1u);
        const std::string kept = DynCompat("MSD") + ".damaged";
        EXPECT_EQ(alerts.seen[0].second, "User Information");
        // rfind from position 0 finding a match at 0 means the message starts with this text.
        EXPECT_EQ(alerts.seen[0].first.rfind("The materials file could not be read whole: the data file \"" +
                                                 DynCompat("MSD") + "\" is damaged at byte " +
                                                 std::to_string(c.offset) + ".",
                                             0),
                  0u)
            << alerts.seen[0].first;
        EXPECT_NE(alerts.seen[0].first.find("A copy of it was kept as " + kept + "."), std::string::npos);
        EXPECT_EQ(testing::ReadFileBytes(kept), c.bytes);
        std::vector<std::string> names;
        for (const TMatSalRec& record : session.Remembered().Records())
            names.push_back(record.name);
        EXPECT_EQ(names, c.kept);

        // The save keeps every record that read, with the edit.
        session.ApplyItemFields(0, 1, "Cola", 2, {Material("Cola", 1, 11)});
        session.Leave(TMenuLeave::Save, 46001);
        TMatSalTable remembered;
        EXPECT_EQ(remembered.LoadMatSals("MSD"), std::nullopt);
        for (const std::string& name : c.kept)
            EXPECT_GE(remembered.FindMatSal(name), 0) << name;
        EXPECT_GE(remembered.FindMatSal("Cola"), 0);
        // Puts back the single saved version and reloads it, so the next case starts from the
        // fixture's menu.
        folder.Put("SET", savedMenu);
        Reload();
    }
}

// The session warns once and leaves "MSD" untouched, while the menu itself is still saved as
// version 2.
TEST_F(MenuEditSession, AMaterialsFileThatCannotBeReadIsNeverSavedOver)
{
    // A file without read permission; the administrator reads any file, so there a folder in its
    // place stands for one.
    const std::string path = DynCompat("MSD");
    // An effective user id of 0 is the administrator.
    const bool administrator = ::geteuid() == 0;
    if (administrator) {
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
    } else {
        std::filesystem::permissions(path, std::filesystem::perms::none);
    }
    session.Open();
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_NE(alerts.seen[0].first.find("It could not be copied aside: "), std::string::npos) << alerts.seen[0].first;
    EXPECT_NE(alerts.seen[0].first.find("The file is left as it is: saving the menu does not write it."),
              std::string::npos);
    session.ApplyItemFields(0, 1, "Cola", 2, {Material("Cola", 1, 11)});
    session.Leave(TMenuLeave::Save, 46001);
    EXPECT_EQ(versions.HighestVersion(), 2u) << "the menu itself is saved";
    if (administrator) {
        EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
        // Read and write are given back so the bytes can be compared.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_EQ(folder.Bytes("MSD"), savedMaterials);
    }
}

// Unused Items sits at index 2 while editing; after leaving it is held aside, so only two
// categories remain and the current one drops to 1.
TEST_F(MenuEditSession, TheCurrentCategoryStaysWithinTheListAfterLeaving)
{
    session.Open();
    session.Editor().SelectCategory(2);  // "Unused Items"
    session.Leave(TMenuLeave::Save, 46001);
    EXPECT_EQ(state.currentCategory, 1u);
}

} // namespace
} // namespace zentova
