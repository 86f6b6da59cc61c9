// The "Sales Items Master File" in the running terminal: a manager builds a menu with an extras
// list and a combo on the real screen, saves it as a new version and sells from it; the stored
// menu is kept by "Don't Save" and by leaving without changes; the sample shop opens unchanged.
#include "payment_steps.h"
#include "recording_printer.h"
#include "sales_road.h"
#include "sample_shop_road.h"

#include "common/ui/typed_change_box.h"
#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "sales/sales_state.h"
#include "sales/ui/menu_editor_screen.h"
#include "store/data_store.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace zentova {
namespace {

using testing::DrivePayment;
using testing::Keypad;
using testing::SignInToTables;
using testing::TRecordingPrinter;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;
using enum TKeypadPicture;

// Row captions in order, so a list's whole contents can be compared in one expectation.
std::vector<std::string> Texts(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list->count(); ++row)
        texts.push_back(list->item(row)->text().toStdString());
    return texts;
}

// The text of each entry in order, so stored materials can be compared as plain strings.
std::vector<std::string> Texts(const TStringList& list)
{
    std::vector<std::string> texts;
    for (const auto& entry : list)
        texts.push_back(entry.text);
    return texts;
}

// Chooses entry `choice` of the dialog's first field and types `quantity` into the second. Of the
// test's stock, only the cola (third) is counted in bottles.
std::function<void(QWidget*)> Choose(int choice, const QString& quantity = {})
{
    // The lambda is handed to terminal.Answer for the "Use" dialog. Setting the combo's index
    // alone picks the entry. An empty quantity leaves the second field untouched, which
    // AddSalesItem relies on.
    return [choice, quantity](QWidget* dialog) {
        auto* item = dialog->findChild<QComboBox*>("frmfield1box");
        ASSERT_NE(item, nullptr);
        item->setCurrentIndex(choice);
        if (quantity.isEmpty())
            return;
        auto* box = dialog->findChild<QLineEdit*>("frmfield2box");
        ASSERT_NE(box, nullptr);
        QTest::keyClicks(box, quantity);
        // The quantity's caption names the chosen item's unit.
        const QString unit = choice == 2 ? "bottles" : "units";
        EXPECT_EQ(dialog->findChild<QLabel*>("frmfield2lab")->text(), "Quantity (" + unit + ")");
    };
}

class TMenuEditorScreenTest : public ::testing::Test {
protected:
    TMenuEditorScreenTest() : terminal(TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}})))
    {
        Tmfrm& main = terminal.Main();
        main.Settings().ApplyNumberOfTables(4);
        main.Settings().Record().gratuityPromptCashUpNow = false;
        // Each stock item gets one batch holding the given quantity; Stock() reads only that first
        // batch.
        const auto item = [](const char* name, std::uint8_t unit, double quantity) {
            stockrec stocked;
            stocked.Name = name;
            stocked.UnitIndex = unit;
            stocked.Batches = {{quantity, 0.5, 1}};
            return stocked;
        };
        // This order (Bun, Patty, Cola, Ketchup) is the order the "Use" dialog offers inventory
        // entries and the order Stock() returns figures, so entry 2 is the cola.
        main.Stock().MutableItems() = {item("Bun", 6, 10), item("Patty", 6, 10), item("Cola", 11, 24),
                                       item("Ketchup", 6, 5)};
        main.SetDocumentPrinter(&printer);
    }
    // Detaches the printer in the destructor body, before any member is destroyed, so the terminal
    // holds no pointer to it while it is torn down.
    ~TMenuEditorScreenTest() override { terminal.Main().SetDocumentPrinter(nullptr); }

    // bmlab6area leads to the Config screen, and cnfmedxpt leads from there to the editor. A
    // failed ASSERT returns only from this helper.
    void OpenEditor()
    {
        terminal.Press("bmlab6area");
        ASSERT_EQ(terminal.Screen(), TScreenCode::Config);
        terminal.Press("cnfmedxpt");
        ASSERT_EQ(terminal.Screen(), TScreenCode::MEdit);
    }
    // Uses EXPECT rather than ASSERT so the helper can return a value; a missing control records a
    // failure and returns null.
    template <class T>
    T* Control(const char* name)
    {
        auto* control = terminal.Find<T>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void Type(const char* box, const std::string& text) { SetBoxVal(Control<QLineEdit>(box), text); }
    void ChooseCategory(int row) { Control<QListWidget>("medcatlistbox")->setCurrentRow(row); }
    // A new category of this name, selected.
    void NewCategory(const std::string& name)
    {
        terminal.Press("mednewcatbtn");
        Type("medcatnamebox", name);
    }
    // A new item of the current category with this name and price, selected.
    void NewItem(const std::string& name, const std::string& price)
    {
        terminal.Press("mednewitembtn");
        Type("meditemnamebox", name);
        Type("medpricebox", price);
    }
    // The answer must be queued before the press, because the press opens the "Use" dialog modally
    // and waits on it.
    void AddInventory(int listed, const QString& quantity)
    {
        terminal.Answer("Use", Choose(listed, quantity));
        terminal.Press("medaddinvbtn");
    }
    void AddSalesItem(int choice)
    {
        terminal.Answer("Use", Choose(choice));
        terminal.Press("medaddsalbtn");
    }
    // The first batch's quantity of each stock item, in stock order, for checking debits.
    std::vector<double> Stock() const
    {
        std::vector<double> quantities;
        for (const stockrec& item : terminal.Main().Stock().Items())
            quantities.push_back(item.Batches.at(0).Quantity);
        return quantities;
    }

    // Declared before terminal, so the printer is built first and destroyed after the terminal.
    TRecordingPrinter printer;
    TTerminalFixture terminal;
};

TEST_F(TMenuEditorScreenTest, AManagerBuildsAComboWithExtrasSavesItAndSellingDebitsTheExpandedMaterials)
{
    OpenEditor();
    auto* categories = Control<QListWidget>("medcatlistbox");
    EXPECT_EQ(Texts(categories), std::vector<std::string>{"Unused Items"});
    EXPECT_TRUE(Control<QLineEdit>("medcatnamebox")->isReadOnly());
    EXPECT_FALSE(Control<QPushButton>("meddelcatbtn")->isEnabled());
    EXPECT_FALSE(Control<QComboBox>("medprinterbox")->isEnabled());
    EXPECT_EQ(Control<QComboBox>("medprinterbox")->currentText(), "No Printing");

    NewCategory("Burgers");
    NewCategory("Sauces");
    Control<QCheckBox>("medextrasbox")->click();
    // The extras box marks the selected category, Sauces. The list shows it with a suffix, and
    // Unused Items stays last.
    EXPECT_EQ(Texts(categories), (std::vector<std::string>{"Burgers", "Sauces (Extras Category)", "Unused Items"}));
    NewItem("Ket-chup", "0.50");
    // Entry 3 is Ketchup, one unit.
    AddInventory(3, "1");
    EXPECT_EQ(Texts(Control<QListWidget>("meditemlistbox")), std::vector<std::string>{"Ketchup"});
    // Within an extras list an item opens no further extras.
    EXPECT_FALSE(Control<QComboBox>("medextraschoicebox")->isEnabled());

    ChooseCategory(0);
    NewItem("Burger", "4.50");
    // Entries 0 and 1 are Bun and Patty, one unit each.
    AddInventory(0, "1");
    AddInventory(1, "1");
    auto* extras = Control<QComboBox>("medextraschoicebox");
    ASSERT_EQ(extras->count(), 2);
    EXPECT_EQ(extras->itemText(1), "Sauces (Extras Category)");
    extras->setCurrentIndex(1);
    // setCurrentIndex emits no activated signal, so it is emitted by hand, as a user's choice
    // would.
    emit extras->activated(1);
    NewItem("Cola", "2");
    // Entry 2 is Cola, one bottle.
    AddInventory(2, "1");
    NewItem("Meal", "6");
    // The sales items offered: every one but the meal, in menu order.
    AddSalesItem(0);
    // Entry 0 is Burger and entry 1 is Cola, both in the first category, ahead of the extras
    // category's Ketchup.
    AddSalesItem(1);
    EXPECT_EQ(Texts(Control<QListWidget>("medmatlistbox")), (std::vector<std::string>{"Burger", "Cola"}));
    // A list of sales items takes no inventory material.
    terminal.Press("medaddinvbtn");
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "Request Failed");
    EXPECT_EQ(terminal.Dialogs().back().Text, "You may have either Inventory, OR Sales items as materials - NOT both.\r\n"
                                              "Please delete all Sales items.");
    EXPECT_EQ(Control<QLabel>("medverlab")->text(), "Menu Version 1 (not saved)");

    terminal.Press("medsavearea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Config);
    // The menu file holds the expanded lists, the materials file the references.
    tsmen stored;
    TCategoryPrinters printers;
    TMenuVersions versions(stored, printers);
    TDateTime savedAt = kNoDateTime;
    // Reads the saved menu back into fresh objects, apart from the running terminal's copy.
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::No, TListVersions::No);
    EXPECT_EQ(stored.currentVersion, 1u);
    ASSERT_EQ(stored.CategoryCount(), 2u);
    ASSERT_EQ(stored.Category(0).items.size(), 3u);
    // The meal's stored materials are its parts' inventory lines: Burger's Bun and Patty, then
    // Cola's bottle.
    EXPECT_EQ(Texts(stored.Category(0).items[2].materials),
              (std::vector<std::string>{"Bun - 1units", "Patty - 1units", "Cola - 1bottles"}));
    EXPECT_EQ(stored.Category(0).items[2].price, 6);
    TMatSalTable remembered;
    remembered.LoadMatSals("MSD");
    // The materials file keeps the meal's sales-item names rather than the expanded lines.
    EXPECT_EQ(remembered.Records().at(remembered.FindMatSal("Meal")).materials,
              (std::vector<std::string>{"Burger", "Cola"}));
    EXPECT_EQ(terminal.Main().Sales().currentVersion, 1u);

    // A meal and a burger with ketchup, paid at once.
    ASSERT_TRUE(SignInToTables(terminal, 0));
    terminal.Press("tabtable1btn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    // The extras list has no button of its own.
    const auto* sauces = terminal.Find<QPushButton>("Sauces");
    EXPECT_TRUE(sauces == nullptr || !sauces->isVisible());
    terminal.Press("Meal");
    terminal.Press("Burger");
    terminal.Press("Ketchup");
    // Tenders 20 on the keypad, then confirms the cash-up.
    ASSERT_TRUE(DrivePayment(terminal, terminal.Main().Payment(),
                             {Keypad(AmountTendered, {"2", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})},
                             [&] { terminal.Press("salcashnowbtn"); }));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    // Meal and Burger each take a Bun and a Patty, the meal a Cola, and the extra one Ketchup. So
    // Bun 10-2=8, Patty 10-2=8, Cola 24-1=23, Ketchup 5-1=4.
    EXPECT_EQ(Stock(), (std::vector<double>{8, 8, 23, 4}));
    TStockTable saved{TStockHooks{}};
    saved.LoadStock("SCN");
    // The stock file read back equals memory, so the debits were saved.
    EXPECT_EQ(saved.Items(), terminal.Main().Stock().Items());
}

// The "Tickets:" box sets where the tickets of the chosen printer's role go, kept for the role.
TEST_F(TMenuEditorScreenTest, TheTicketsBoxSetsWhetherTheChosenPrintersRoleIsPrintedOrDisplayed)
{
    terminal.Main().CategoryPrinters().Rebuild(
        {{"Kitchen A", "Cooker"}, {"Bar A", "Counter"}, {"Order", "No Printing"}, {"Receipt", "Till"}});
    OpenEditor();
    auto* tickets = Control<QComboBox>("medkitchenbox");
    // The initially selected Unused Items category has no printer, so the box is disabled.
    EXPECT_FALSE(tickets->isEnabled()) << "the unused items print nowhere";
    NewCategory("Mains");
    auto* printer = Control<QComboBox>("medprinterbox");
    // Emits activated by hand, since setCurrentIndex alone does not.
    const auto choosePrinter = [&](int index) {
        printer->setCurrentIndex(index);
        emit printer->activated(index);
    };
    // Index 0 is Kitchen A; its role starts out printed.
    choosePrinter(0);
    ASSERT_TRUE(tickets->isEnabled());
    EXPECT_EQ(tickets->currentText(), "Printed");
    tickets->setCurrentIndex(1);
    emit tickets->activated(1);
    // Choosing "Displayed" writes the modes file at once; a fresh object read from that file sees
    // it.
    EXPECT_EQ(TKitchenDisplayModes(DynCompat(kKitchenDisplayModesFile)).Output("Kitchen A"), TKitchenOutput::Displayed);
    EXPECT_GT(terminal.Main().KitchenPagesPort(), 0) << "the pages come with the displayed role";
    choosePrinter(1);
    EXPECT_EQ(tickets->currentText(), "Printed");
    choosePrinter(0);
    // Back on Kitchen A the box reads "Displayed" again, so it shows the stored output of the
    // chosen printer's role.
    EXPECT_EQ(tickets->currentText(), "Displayed");
    // The last printer entry is No Printing. Choosing it disables the box and leaves Kitchen A's
    // stored mode as it was.
    choosePrinter(printer->count() - 1);
    EXPECT_FALSE(tickets->isEnabled()) << "No Printing has no role";
    EXPECT_EQ(terminal.Main().KitchenDisplayModes().Output("Kitchen A"), TKitchenOutput::Displayed);
}

TEST_F(TMenuEditorScreenTest, DontSaveKeepsTheStoredMenuAndSaveAppendsTheNextVersion)
{
    OpenEditor();
    NewCategory("Drinks");
    NewItem("Water", "1.20");
    terminal.Press("medsavearea");
    // The menu file's bytes after the first save, used below to show that later saves keep them.
    const std::string first = terminal.ReadData("SET");
    const std::string materials = terminal.ReadData("MSD");

    terminal.Press("cnfmedxpt");
    Type("medpricebox", "1.50");
    NewCategory("Wine");
    // Changes made and then dropped by "Don't Save" leave both files, and the sales menu in
    // memory, as they were.
    terminal.Press("meddontsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Config);
    EXPECT_EQ(terminal.ReadData("SET"), first);
    EXPECT_EQ(terminal.ReadData("MSD"), materials);
    ASSERT_EQ(terminal.Main().Sales().CategoryCount(), 1u);
    EXPECT_EQ(terminal.Main().Sales().Category(0).items.at(0).price, 1.2);

    // Opening again shows the stored menu; "Save" appends version 2 after the first, untouched.
    terminal.Press("cnfmedxpt");
    EXPECT_EQ(Texts(Control<QListWidget>("medcatlistbox")), (std::vector<std::string>{"Drinks", "Unused Items"}));
    EXPECT_EQ(Control<QLineEdit>("medpricebox")->text(), "1.20");
    Type("medpricebox", "1.50");
    terminal.Press("medsavearea");
    const std::string second = terminal.ReadData("SET");
    EXPECT_EQ(second.substr(0, 4), std::string("\x02\0\0\0", 4));
    // The first four bytes differ from the first save; the rest of that first file follows them
    // unchanged, so the new version comes after it.
    EXPECT_EQ(second.substr(4, first.size() - 4), first.substr(4));
    EXPECT_EQ(terminal.Main().Sales().currentVersion, 2u);
    EXPECT_EQ(terminal.Main().Sales().Category(0).items.at(0).price, 1.5);

    // Leaving for the main menu with changes asks; declining throws them away.
    terminal.Press("cnfmedxpt");
    Type("medpricebox", "9");
    // Queued before the press, since leaving with changes asks modally.
    terminal.Answer("Don't Save");
    terminal.Press("medsalexpt");  // "Make A Sale": by way of the main menu
    EXPECT_EQ(terminal.Dialogs().back().Title, "Save Sales Items Master File?");
    EXPECT_EQ(terminal.ReadData("SET"), second);
    EXPECT_EQ(terminal.Main().Sales().Category(0).items.at(0).price, 1.5);
    EXPECT_NE(terminal.Screen(), TScreenCode::MEdit);
}

TEST_F(TMenuEditorScreenTest, AnItemDraggedOverACategorySelectsItAndMovesThereWhenDropped)
{
    OpenEditor();
    NewCategory("Food");
    NewItem("Soup", "3");
    NewItem("Bread", "1");
    // Selects the soup, the item the drag below carries.
    Control<QListWidget>("meditemlistbox")->setCurrentRow(0);
    auto* list = Control<QListWidget>("medcatlistbox");
    // Lays the list out so visualItemRect gives a real rectangle before the widget has painted.
    list->doItemsLayout();
    const QRect unused = list->visualItemRect(list->item(1));
    ASSERT_FALSE(unused.isEmpty());
    // The soup, as a drag out of the items list carries it, over "Unused Items".
    QMimeData data;
    data.setData(kMenuItemMimeType, "0,0");
    QDragEnterEvent enter(unused.center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(unused.center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &move);
    // Hovering alone selects Unused Items (row 1), but the items list still shows Food's items.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Texts(Control<QListWidget>("meditemlistbox")), (std::vector<std::string>{"Soup", "Bread"}));
    QDropEvent drop(unused.center(), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    // After the drop, the items list shows Unused Items with the soup selected, and Food in the
    // sales menu keeps only Bread.
    EXPECT_EQ(Texts(Control<QListWidget>("meditemlistbox")), std::vector<std::string>{"Soup"});
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Control<QLineEdit>("meditemnamebox")->text(), "Soup");
    ASSERT_EQ(terminal.Main().Sales().Category(0).items.size(), 1u);
    EXPECT_EQ(terminal.Main().Sales().Category(0).items[0].caption, "Bread");
}

TEST_F(TMenuEditorScreenTest, LimitsAndBrokenReferencesAreToldAndRemoveKeepsTheSelectionInPlace)
{
    OpenEditor();
    NewCategory("Food");
    NewItem("Soup", "3");
    AddInventory(0, "1");
    AddInventory(1, "2");
    AddInventory(2, "0.5");
    auto* materials = Control<QListWidget>("medmatlistbox");
    // The entry just added is selected.
    EXPECT_EQ(materials->currentRow(), 2);
    // Removing the middle entry keeps row 1 selected, which now holds the cola.
    materials->setCurrentRow(1);
    terminal.Press("medremovebtn");
    EXPECT_EQ(Texts(materials), (std::vector<std::string>{"Bun - 1units", "Cola - 0.5bottles"}));
    EXPECT_EQ(materials->currentRow(), 1);
    terminal.Press("medremovebtn");
    terminal.Press("medremovebtn");
    EXPECT_TRUE(Texts(materials).empty());
    // With the list empty, Remove is disabled.
    EXPECT_FALSE(Control<QPushButton>("medremovebtn")->isEnabled());
    EXPECT_TRUE(terminal.Main().Sales().Category(0).items[0].materials.empty());

    // The only item has no other to pick.
    terminal.Press("medaddsalbtn");
    EXPECT_EQ(terminal.Dialogs().back().Title, "Cannot Add Material");
    EXPECT_EQ(terminal.Dialogs().back().Text, "There are no other sales items");

    // A combo whose part is renamed afterwards: saving tells of it and the part is dropped.
    NewItem("Soup Deal", "4");
    AddSalesItem(0);
    Control<QListWidget>("meditemlistbox")->setCurrentRow(0);
    // Renaming Soup after Soup Deal has listed it leaves Soup Deal's material naming an item that
    // no longer exists.
    Type("meditemnamebox", "Broth");
    // New items are added until the category holds 32; one more press is then refused.
    while (terminal.Main().Sales().Category(0).items.size() < 32)
        terminal.Press("mednewitembtn");
    terminal.Press("mednewitembtn");
    EXPECT_EQ(terminal.Dialogs().back().Title, "Cannot Create");
    EXPECT_EQ(terminal.Dialogs().back().Text, "No more than 32 sales items are allowed per category.");
    EXPECT_EQ(terminal.Main().Sales().Category(0).items.size(), 32u);

    terminal.Press("medsavearea");
    EXPECT_EQ(terminal.Dialogs().back().Title, "User Information");
    EXPECT_EQ(terminal.Dialogs().back().Text, "Failed to find Sales Item: Soup,\r\nwhich was used as a material in: "
                                              "Soup Deal.\r\nPlease correct the error as soon as possible.");
    // Saving reports the broken reference and clears Soup Deal's materials; Soup Deal is item 1.
    EXPECT_TRUE(terminal.Main().Sales().Category(0).items.at(1).materials.empty());
}

TEST_F(TMenuEditorScreenTest, ADamagedMaterialsFileIsToldAndCopiedAsideWhenTheEditorOpens)
{
    // A record count of one, then the name field cut short.
    const std::string damaged = std::string("\x01\0\0\0\x04Meal", 9);
    // Written before the editor opens, so the read on opening meets the damaged file.
    terminal.WriteData("MSD", damaged);
    OpenEditor();
    ASSERT_FALSE(terminal.Dialogs().empty());
    EXPECT_EQ(terminal.Dialogs().back().Title, "User Information");
    // rfind from position 0 returning 0 checks that the text starts with this prefix.
    EXPECT_EQ(terminal.Dialogs().back().Text.rfind("The materials file could not be read whole: ", 0), 0u);
    EXPECT_NE(terminal.Dialogs().back().Text.find("MSD.dynamic.damaged."), std::string::npos);
    // The copy set aside keeps the damaged bytes exactly.
    EXPECT_EQ(terminal.ReadData("MSD.dynamic.damaged"), damaged);
    // The editor goes on with what it could read: nothing.
    EXPECT_EQ(terminal.Screen(), TScreenCode::MEdit);
}

TEST(MenuEditorSampleShop, TheSampleShopOpensUnchangedAndIsSavedBackByteForByte)
{
    TTerminalFixture terminal(testing::SampleShopSetup());
    const std::string menu = terminal.ReadData("SET");
    const std::string materials = terminal.ReadData("MSD");
    const TCategoryList before = terminal.Main().Sales().Categories();
    terminal.Press("bmlab6area");
    terminal.Press("cnfmedxpt");
    ASSERT_EQ(terminal.Screen(), TScreenCode::MEdit);
    auto* categories = terminal.Find<QListWidget>("medcatlistbox");
    // One row more than the menu has categories, for Unused Items, which comes last.
    ASSERT_EQ(categories->count(), static_cast<int>(before.size()) + 1);
    EXPECT_EQ(categories->item(categories->count() - 1)->text(), "Unused Items");
    terminal.Press("medsavearea");
    // Saving with no changes writes the same bytes to both files.
    EXPECT_EQ(terminal.ReadData("SET"), menu);
    EXPECT_EQ(terminal.ReadData("MSD"), materials);
    // Selling sees the same menu (which item is drawn in blue is the screen's own).
    const TCategoryList& after = terminal.Main().Sales().Categories();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t category = 0; category < before.size(); ++category) {
        EXPECT_EQ(after[category].name, before[category].name);
        EXPECT_EQ(after[category].isExtrasList, before[category].isExtrasList);
        EXPECT_EQ(after[category].printer, before[category].printer);
        // Compares every field of the items the equality operator covers; the category's name is
        // added to the failure message.
        EXPECT_EQ(after[category].items, before[category].items) << before[category].name;
    }
}

} // namespace
} // namespace zentova
