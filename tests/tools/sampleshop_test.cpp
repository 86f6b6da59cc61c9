// The sample shop tool: what it writes loads back through the program's own readers as a
// complete restaurant, and a folder that already holds a shop is left alone.
#include "../store/scratch_folder.h"
#include "sales/category_printers.h"
#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "sales/payment_types.h"
#include "sales/transaction_file.h"
#include "shell/module_profile.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TScratchFolder;

// Runs the built sampleshop program on a scratch data folder and reads its files back through the
// program's own classes, using the store made current here.
class SampleShop : public ::testing::Test {
protected:
    SampleShop() { TDataStore::SetCurrent(&store); }
    ~SampleShop() override { TDataStore::SetCurrent(nullptr); }

    // The tool's exit code for this program folder's data folder.
    int RunTool(const std::string& options = {}) const
    {
        const std::string command = "'" + std::string(ZENTOVA_DIST_DIR) + "/sampleshop' " + options + " '" +
                                    store.DynamicDir() +
                                    "' > '" + folder.Path() + "out.txt' 2>&1";
        const int status = std::system(command.c_str());
        // std::system gives a wait status here; an exit by signal or other abnormal end returns -1
        // instead of an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const { return ReadFileBytes(folder.Path() + "out.txt"); }

    TScratchFolder folder;
    // Declared after folder, so the scratch path exists when the store is built.
    TDataStore store{folder.Path() + "program/", folder.Path() + "tmp/"};
};

// Three digits with no 0: 317 fits, 307 and 31 do not.
bool PinFitsTheSignInPad(int pin)
{
    const std::string digits = std::to_string(pin);
    return digits.size() == 3 && digits.find('0') == std::string::npos;
}

TEST_F(SampleShop, WritesARestaurantThatLoadsBack)
{
    ASSERT_EQ(RunTool(), 0) << Output();

    // The BLD profile must exist and enable all kModuleCount modules.
    const auto profile = ReadModuleProfile(DynCompat("BLD"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->EnabledCount(), kModuleCount);

    TSettings settings;
    settings.LoadCfg();
    const TSettingsRecord& record = settings.Record();
    // Only the first 21 characters are compared, the 19-character name plus the CR LF that ends
    // its line.
    EXPECT_EQ(record.receiptHeader.substr(0, 21), "The Harbour Kitchen\r\n");
    EXPECT_EQ(record.numberOfTables, 24);
    EXPECT_EQ(record.vatRate, 15);
    EXPECT_TRUE(record.pricesIncludeVat && record.registeredForVat);
    EXPECT_EQ(record.Printer(TPrinterRole::KitchenA).printerName, "Kitchen");
    EXPECT_EQ(record.Printer(TPrinterRole::BarA).printerName, "Bar");
    EXPECT_EQ(record.Printer(TPrinterRole::Receipt).printerName, "Receipt");

    TPaymentTypes paymentTypes;
    paymentTypes.LoadPaymentTypes();
    EXPECT_EQ(paymentTypes.Names(), (std::vector<std::string>{"Cash", "Card", "Voucher"}));

    // Every PIN the tool prints signs its person in, and fits the pad (three digits, no 0).
    TUsers users;
    users.LoadUsers();
    users.LoadMUsers();
    // Four users and two managers make six people, and all six PINs must differ across both lists.
    ASSERT_EQ(users.Users().size(), 4u);
    ASSERT_EQ(users.Managers().size(), 2u);
    std::set<int> pins;
    for (const TUserList* list : {&users.Users(), &users.Managers()}) {
        for (const TUserRecord& person : *list) {
            EXPECT_TRUE(PinFitsTheSignInPad(person.password)) << person.name;
            pins.insert(person.password);
            // The tool prints each person as "name: PIN", which is how each stored PIN is matched
            // to the output.
            EXPECT_NE(Output().find(person.name + ": " + std::to_string(person.password)), std::string::npos)
                << Output();
        }
    }
    EXPECT_EQ(pins.size(), 6u) << "PINs are distinct";
    // Looking up the first manager's password must find that manager at index 0.
    EXPECT_EQ(users.FindManagerByPassword(users.FirstManagerPassword()), 0);

    TStockTable stock;
    stock.LoadStock("SCN");
    // At least 35 stock items, each with one to three batches of positive quantity and unit price.
    EXPECT_GE(stock.Count(), 35u);
    for (const stockrec& item : stock.Items()) {
        EXPECT_GE(item.Batches.size(), 1u) << item.Name;
        EXPECT_LE(item.Batches.size(), 3u) << item.Name;
        for (const stockprrec& batch : item.Batches)
            EXPECT_TRUE(IsPositiveQuantity(batch.Quantity) && batch.UnitPrice > 0) << item.Name;
    }

    TCategoryPrinters printers;
    tsmen state;
    TMenuVersions versions(state, printers);
    TDateTime savedAt = kNoDateTime;
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);
    // The current menu version must be the menuVersion the tool wrote into the settings.
    EXPECT_EQ(static_cast<std::int64_t>(state.currentVersion), record.menuVersion);
    EXPECT_EQ(state.HeldUnusedItems().name, kUnusedItemsName);
    // MSD holds a materials record per item caption; each item needs one with as many materials,
    // and the record count must equal the item count.
    TMatSalTable remembered;
    remembered.LoadMatSals("MSD");

    std::size_t items = 0, extrasCategories = 0, itemsWithExtras = 0;
    for (const tmenu& category : state.Categories()) {
        extrasCategories += category.IsExtras();
        for (const tmymenuitem& item : category.items) {
            ++items;
            // Extras may cost 0, which passes the -0.001 bound, while other items must cost more
            // than 0.
            EXPECT_GT(item.price, category.IsExtras() ? -0.001 : 0.0) << item.caption;
            if (item.extrasCategory != kNoExtras) {
                ++itemsWithExtras;
                const std::uint8_t extras = state.FindExtraList(item.extrasCategory);
                ASSERT_NE(extras, kNoIndex) << item.caption;
                EXPECT_TRUE(state.Category(extras).IsExtras()) << item.caption;
            }
            // Selling debits these: each names a stock item and a quantity per unit.
            ASSERT_FALSE(item.materials.empty()) << item.caption;
            for (const TStringListEntry& material : item.materials) {
                ASSERT_TRUE(IsInventoryMaterial(material.text)) << material.text;
                const auto found = stock.FindStock(material.text);
                ASSERT_TRUE(found) << material.text;
                // The stock index stored in the material must be the one found by its name.
                EXPECT_EQ(MaterialStockIndex(material), *found) << material.text;
                EXPECT_GT(MaterialQuantity(material), 0) << material.text;
            }
            const int saved = remembered.FindMatSal(item.caption);
            ASSERT_GE(saved, 0) << item.caption;
            EXPECT_EQ(remembered.Records()[saved].materials.size(), item.materials.size()) << item.caption;
        }
    }
    EXPECT_GE(state.CategoryCount(), 8u);
    EXPECT_EQ(extrasCategories, 2u);
    EXPECT_GT(itemsWithExtras, 0u);
    EXPECT_GE(items, 55u);
    EXPECT_EQ(remembered.Records().size(), items);
}

TEST_F(SampleShop, WritesPastSalesThroughTheSalesFileAndTheStock)
{
    // 120 sales over the 7 days before today.
    ASSERT_EQ(RunTool("--sales 120 --days 7"), 0) << Output();

    TCategoryPrinters printers;
    tsmen state;
    TMenuVersions versions(state, printers);
    TDateTime savedAt = kNoDateTime;
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);
    TUsers users;
    users.LoadUsers();

    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 120u);
    // The counter matches the count, and sale numbers run 1 to 120 in file order.
    EXPECT_EQ(sales.Counter(), 120u);
    const TDateTime today = Date();
    std::set<std::string> paymentTypes;
    for (std::size_t i = 0; i < sales.size(); ++i) {
        const transrec& sale = sales[i];
        EXPECT_EQ(sale.number, i + 1);
        EXPECT_EQ(sale.menuVersion, state.currentVersion);
        // Each sale falls in the range from today - 7 up to but not including today, and no sale
        // is earlier than the one before it.
        EXPECT_GE(sale.dateTime, today - 7);
        EXPECT_LT(sale.dateTime, today);
        if (i > 0) {
            EXPECT_GE(sale.dateTime, sales[i - 1].dateTime);
        }
        EXPECT_TRUE(std::any_of(users.Users().begin(), users.Users().end(),
                                [&sale](const TUserRecord& user) { return user.name == sale.user; }))
            << sale.user;
        paymentTypes.insert(sale.paymentType);
        // Tables go round the 24 in turn: sale 0 at table 0, sale 25 at table 1.
        EXPECT_EQ(sale.table, (i % 24));
        // Every sale shares the first sale's VAT rules, which must be non-zero.
        EXPECT_EQ(sale.VatRules(), sales[0].VatRules());
        ASSERT_FALSE(sale.order.lines.empty());
        // total adds each line's menu price once, with no quantity factor, and bounds the cash
        // tendered below.
        double total = 0;
        for (const tordlistitem& line : sale.order.lines) {
            ASSERT_TRUE(line.IsItem());
            const tmymenuitem* item = state.FindItem(line.category, line.item);
            ASSERT_NE(item, nullptr);
            total += item->price;
            // What each material gave, batch by batch, adds up to its quantity per unit.
            ASSERT_EQ(line.details.size(), item->materials.size()) << item->caption;
            // details holds, for each material of the item, what was taken from each batch; the
            // sum must match the quantity per unit within 1e-9.
            for (std::size_t material = 0; material < line.details.size(); ++material) {
                double taken = 0;
                for (double quantity : line.details[material])
                    taken += quantity;
                EXPECT_NEAR(taken, MaterialQuantity(item->materials[material]), 1e-9) << item->caption;
            }
        }
        // Cash comes in notes that cover the bill; only card payments leave a tip.
        if (sale.paymentType == "Cash") {
            // For a total of 23.50, tendered must be at least 23.50 and below 33.50.
            EXPECT_GE(sale.tendered, total - 1e-9);
            EXPECT_LT(sale.tendered, total + 10);
        } else {
            EXPECT_EQ(sale.tendered, kNotEntered);
        }
        // Only non-card sales are checked, and they must have no gratuity; card sales may have one
        // or not.
        if (sale.paymentType != "Card") {
            EXPECT_EQ(sale.gratuity, kNotEntered);
        }
    }
    // All three payment types turn up among the 120 sales.
    EXPECT_EQ(paymentTypes, (std::set<std::string>{"Card", "Cash", "Voucher"}));
    EXPECT_NE(sales[0].VatRules(), 0u);

}

TEST_F(SampleShop, FillsTheStockUpToTheSizeAsked)
{
    // --stock 300 gives exactly 300 items, past the restaurant's own ones.
    ASSERT_EQ(RunTool("--stock 300"), 0) << Output();
    TStockTable stock;
    stock.LoadStock("SCN");
    ASSERT_EQ(stock.Count(), 300u);
    std::set<std::string> names;
    for (const stockrec& item : stock.Items()) {
        names.insert(item.Name);
        EXPECT_GE(item.Batches.size(), 1u) << item.Name;
        EXPECT_LE(item.Batches.size(), 3u) << item.Name;
    }
    EXPECT_EQ(names.size(), 300u) << "names are unique";
    // The restaurant's own items come first, as the menu's materials name them.
    EXPECT_EQ(stock.Item(0).Name, "Flour");
}

TEST_F(SampleShop, LeavesAFolderThatHoldsAShopAlone)
{
    // The first run writes a shop and CFG and SET are kept; the second must exit with 1 and leave
    // both files byte for byte unchanged.
    ASSERT_EQ(RunTool(), 0) << Output();
    const std::string cfg = ReadFileBytes(DynCompat("CFG"));
    const std::string set = ReadFileBytes(DynCompat("SET"));
    EXPECT_EQ(RunTool(), 1);
    EXPECT_EQ(ReadFileBytes(DynCompat("CFG")), cfg);
    EXPECT_EQ(ReadFileBytes(DynCompat("SET")), set);
}

} // namespace
} // namespace zentova
