#include "sample_shop.h"

#include "common/date_time.h"
#include "sales/category_printers.h"
#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "shell/module_profile.h"
#include "stock/materials.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <initializer_list>
#include <optional>
#include <random>

namespace zentova {
namespace {

// Measure units by their index in kMeasureUnits.
constexpr std::uint8_t kGrams = 0, kKilograms = 1, kLitres = 3, kUnits = 6, kBottles = 11;

struct TSampleStockItem {
    const char* name;
    std::uint8_t unit;
    const char* supplier;
    // Price per unit of the oldest batch; later batches cost a little more.
    double unitPrice;
    // Quantity of each batch; up to three batches.
    std::initializer_list<double> batches;
};

const char* const kGrocer = "Harbour Wholesale";
const char* const kFish = "Quayside Fish";
const char* const kDairy = "Valley Dairy";
const char* const kButcher = "Hill Farm Butchers";
const char* const kDrinks = "Coast Drinks";

const TSampleStockItem kStock[] = {
    {"Flour", kKilograms, kGrocer, 0.9, {25, 10}},
    {"Butter", kKilograms, kDairy, 7.5, {5}},
    {"Eggs", kUnits, kDairy, 0.25, {120, 60}},
    {"Milk", kLitres, kDairy, 1.1, {20, 12, 6}},
    {"Cream", kLitres, kDairy, 4.2, {6}},
    {"Sugar", kKilograms, kGrocer, 1.2, {10, 5}},
    {"Potatoes", kKilograms, kGrocer, 0.8, {50, 25, 25}},
    {"Onions", kKilograms, kGrocer, 1.0, {15}},
    {"Tomatoes", kKilograms, kGrocer, 2.6, {10, 6}},
    {"Lettuce", kUnits, kGrocer, 0.9, {24}},
    {"Beef mince", kKilograms, kButcher, 9.5, {12, 8}},
    {"Chicken breast", kKilograms, kButcher, 8.0, {10, 10, 5}},
    {"Cod fillet", kKilograms, kFish, 16.0, {8}},
    {"Salmon fillet", kKilograms, kFish, 19.5, {6, 4}},
    {"Prawns", kKilograms, kFish, 22.0, {4}},
    {"Lamb shank", kUnits, kButcher, 5.5, {20}},
    {"Sirloin steak", kUnits, kButcher, 8.5, {16, 12}},
    {"Burger buns", kUnits, kGrocer, 0.35, {96, 48}},
    {"Cheddar", kKilograms, kDairy, 11.0, {5, 3}},
    {"Mozzarella", kKilograms, kDairy, 10.0, {4}},
    {"Bacon", kKilograms, kButcher, 12.0, {5}},
    {"Rice", kKilograms, kGrocer, 1.8, {20}},
    {"Pasta", kKilograms, kGrocer, 1.6, {15, 10}},
    {"Mushrooms", kKilograms, kGrocer, 6.0, {5}},
    {"Garlic", kGrams, kGrocer, 0.012, {1000}},
    {"Olive oil", kLitres, kGrocer, 8.0, {10, 5}},
    {"Frying oil", kLitres, kGrocer, 2.5, {40, 20}},
    {"Chocolate", kKilograms, kGrocer, 14.0, {3}},
    {"Vanilla ice cream", kLitres, kDairy, 6.5, {12, 8}},
    {"Strawberries", kKilograms, kGrocer, 9.0, {4}},
    {"Coffee beans", kKilograms, kDrinks, 24.0, {6, 4}},
    {"Tea bags", kUnits, kDrinks, 0.06, {500}},
    {"Cola", kBottles, kDrinks, 0.9, {96, 48, 48}},
    {"Lemonade", kBottles, kDrinks, 0.85, {48}},
    {"Orange juice", kLitres, kDrinks, 2.4, {20, 10}},
    {"Sparkling water", kBottles, kDrinks, 0.7, {72}},
    {"Lager", kBottles, kDrinks, 1.4, {120, 96}},
    {"House red wine", kBottles, kDrinks, 6.5, {24, 12}},
    {"House white wine", kBottles, kDrinks, 6.0, {24, 12}},
    {"Mayonnaise", kKilograms, kGrocer, 5.0, {4}},
    {"Ketchup", kKilograms, kGrocer, 4.0, {5, 5}},
};

struct TSampleMaterial {
    const char* stockName;
    double quantity;
};

struct TSampleItem {
    const char* caption;
    double price;
    std::initializer_list<TSampleMaterial> materials;
    // The extras category offered after the item is sold; null for none.
    const char* extras = nullptr;
};

struct TSampleCategory {
    const char* name;
    TCategoryKind kind;
    // An index into the category printer choices built by SamplePrinters.
    std::uint8_t printer;
    std::initializer_list<TSampleItem> items;
};

// Category printer choices: 0 Kitchen A, 1 Kitchen B, 2 Bar A, 3 Bar B, 4 No Printing.
constexpr std::uint8_t kKitchenChoice = 0, kBarChoice = 2;
const char* const kSauces = "Sauces";
const char* const kSides = "Sides";

const TSampleCategory kMenu[] = {
    {"Starters", TCategoryKind::Normal, kKitchenChoice,
     {{"Soup of the Day", 5.5, {{"Tomatoes", 0.2}, {"Onions", 0.05}, {"Cream", 0.05}}},
      {"Garlic Mushrooms", 6.5, {{"Mushrooms", 0.15}, {"Garlic", 10}, {"Butter", 0.02}}},
      {"Prawn Cocktail", 7.95, {{"Prawns", 0.1}, {"Lettuce", 0.25}, {"Mayonnaise", 0.03}}},
      {"Chicken Wings", 6.95, {{"Chicken breast", 0.2}, {"Frying oil", 0.05}}, kSauces},
      {"Bruschetta", 5.95, {{"Tomatoes", 0.1}, {"Garlic", 5}, {"Olive oil", 0.02}, {"Flour", 0.1}}},
      {"Salmon Pate", 7.5, {{"Salmon fillet", 0.08}, {"Cream", 0.03}}},
      {"Garlic Bread", 4.5, {{"Flour", 0.15}, {"Butter", 0.03}, {"Garlic", 8}}}}},
    {"Mains", TCategoryKind::Normal, kKitchenChoice,
     {{"Fish and Chips", 14.5, {{"Cod fillet", 0.2}, {"Potatoes", 0.3}, {"Flour", 0.05}, {"Frying oil", 0.1}}, kSauces},
      {"Sirloin Steak", 22.0, {{"Sirloin steak", 1}, {"Mushrooms", 0.05}}, kSides},
      {"Roast Chicken", 15.5, {{"Chicken breast", 0.3}, {"Potatoes", 0.2}}, kSides},
      {"Lamb Shank", 18.95, {{"Lamb shank", 1}, {"Potatoes", 0.25}, {"Onions", 0.05}}},
      {"Grilled Salmon", 17.5, {{"Salmon fillet", 0.2}, {"Olive oil", 0.02}}, kSides},
      {"Chicken Curry", 13.95, {{"Chicken breast", 0.2}, {"Rice", 0.12}, {"Onions", 0.05}, {"Cream", 0.05}}},
      {"Spaghetti Bolognese", 12.5, {{"Pasta", 0.15}, {"Beef mince", 0.15}, {"Tomatoes", 0.15}}},
      {"Mushroom Risotto", 12.95, {{"Rice", 0.12}, {"Mushrooms", 0.15}, {"Butter", 0.03}}},
      {"Seafood Pasta", 16.5, {{"Pasta", 0.15}, {"Prawns", 0.1}, {"Cream", 0.05}}},
      {"Margherita Pizza", 11.0, {{"Flour", 0.25}, {"Tomatoes", 0.1}, {"Mozzarella", 0.12}}}}},
    {"Burgers", TCategoryKind::Normal, kKitchenChoice,
     {{"Classic Burger", 12.5, {{"Beef mince", 0.18}, {"Burger buns", 1}, {"Lettuce", 0.1}, {"Tomatoes", 0.03}}, kSauces},
      {"Cheeseburger", 13.5, {{"Beef mince", 0.18}, {"Burger buns", 1}, {"Cheddar", 0.03}}, kSauces},
      {"Bacon Burger", 14.0, {{"Beef mince", 0.18}, {"Burger buns", 1}, {"Bacon", 0.05}}, kSauces},
      {"Chicken Burger", 12.95, {{"Chicken breast", 0.18}, {"Burger buns", 1}, {"Lettuce", 0.1}}, kSauces},
      {"Fish Burger", 12.95, {{"Cod fillet", 0.15}, {"Burger buns", 1}, {"Flour", 0.03}}, kSauces},
      {"Mushroom Burger", 11.95, {{"Mushrooms", 0.2}, {"Burger buns", 1}, {"Cheddar", 0.03}}, kSauces},
      {"Double Burger", 16.5, {{"Beef mince", 0.36}, {"Burger buns", 1}, {"Cheddar", 0.06}}, kSauces}}},
    {"Desserts", TCategoryKind::Normal, kKitchenChoice,
     {{"Chocolate Brownie", 6.5, {{"Chocolate", 0.06}, {"Flour", 0.04}, {"Eggs", 1}, {"Sugar", 0.04}}},
      {"Strawberry Pavlova", 6.95, {{"Eggs", 2}, {"Sugar", 0.06}, {"Strawberries", 0.08}, {"Cream", 0.05}}},
      {"Ice Cream Sundae", 5.95, {{"Vanilla ice cream", 0.2}, {"Chocolate", 0.02}}},
      {"Cheesecake", 6.5, {{"Cream", 0.06}, {"Sugar", 0.03}, {"Butter", 0.02}}},
      {"Apple Crumble", 6.25, {{"Flour", 0.06}, {"Butter", 0.03}, {"Sugar", 0.04}}},
      {"Creme Brulee", 6.75, {{"Cream", 0.1}, {"Eggs", 2}, {"Sugar", 0.03}}},
      {"Cheese Board", 8.95, {{"Cheddar", 0.1}, {"Butter", 0.02}}}}},
    {"Hot Drinks", TCategoryKind::Normal, kBarChoice,
     {{"Espresso", 2.2, {{"Coffee beans", 0.008}}},
      {"Double Espresso", 2.9, {{"Coffee beans", 0.016}}},
      {"Americano", 2.8, {{"Coffee beans", 0.016}}},
      {"Cappuccino", 3.2, {{"Coffee beans", 0.016}, {"Milk", 0.15}}},
      {"Latte", 3.3, {{"Coffee beans", 0.016}, {"Milk", 0.2}}},
      {"Flat White", 3.2, {{"Coffee beans", 0.016}, {"Milk", 0.12}}},
      {"Hot Chocolate", 3.5, {{"Chocolate", 0.03}, {"Milk", 0.25}}},
      {"Pot of Tea", 2.6, {{"Tea bags", 2}, {"Milk", 0.05}}}}},
    {"Cold Drinks", TCategoryKind::Normal, kBarChoice,
     {{"Cola", 2.9, {{"Cola", 1}}},
      {"Lemonade", 2.8, {{"Lemonade", 1}}},
      {"Orange Juice", 3.2, {{"Orange juice", 0.25}}},
      {"Sparkling Water", 2.5, {{"Sparkling water", 1}}},
      {"Milkshake", 4.5, {{"Milk", 0.25}, {"Vanilla ice cream", 0.1}}},
      {"Strawberry Smoothie", 4.95, {{"Strawberries", 0.12}, {"Milk", 0.15}}},
      {"Lager", 4.8, {{"Lager", 1}}},
      {"Shandy", 4.2, {{"Lager", 0.5}, {"Lemonade", 0.5}}},
      {"Glass of Red Wine", 6.5, {{"House red wine", 0.25}}},
      {"Glass of White Wine", 6.2, {{"House white wine", 0.25}}},
      {"Bottle of Red Wine", 22.0, {{"House red wine", 1}}}}},
    {kSauces, TCategoryKind::Extras, kKitchenChoice,
     {{"Ketchup", 0.0, {{"Ketchup", 0.02}}},
      {"Mayonnaise", 0.0, {{"Mayonnaise", 0.02}}},
      {"Garlic Mayo", 0.5, {{"Mayonnaise", 0.02}, {"Garlic", 3}}},
      {"Peppercorn Sauce", 1.95, {{"Cream", 0.05}, {"Butter", 0.01}}},
      {"Cheese Sauce", 1.5, {{"Cheddar", 0.03}, {"Milk", 0.05}}}}},
    {kSides, TCategoryKind::Extras, kKitchenChoice,
     {{"Chips", 3.5, {{"Potatoes", 0.25}, {"Frying oil", 0.05}}},
      {"Mashed Potato", 3.5, {{"Potatoes", 0.25}, {"Butter", 0.02}, {"Milk", 0.03}}},
      {"Side Salad", 3.25, {{"Lettuce", 0.25}, {"Tomatoes", 0.05}}},
      {"Onion Rings", 3.75, {{"Onions", 0.15}, {"Flour", 0.04}, {"Frying oil", 0.05}}},
      {"Garlic Rice", 3.0, {{"Rice", 0.1}, {"Garlic", 5}}}}},
};

const TSamplePerson kPeople[] = {
    {"Anna", 123, false}, {"Ben", 234, false},  {"Chloe", 345, false},
    {"David", 456, false}, {"Maria", 789, true}, {"Tom", 918, true},
};

std::vector<TPrinterListEntry> SamplePrinters()
{
    return {{"Kitchen A", "Kitchen"}, {"Kitchen B", kNoPrinting}, {"Bar A", "Bar"},
            {"Bar B", kNoPrinting},   {"Order", kNoPrinting},     {"Receipt", "Receipt"}};
}

void WriteProfile()
{
    TModuleProfile profile;
    profile.Enabled.fill(true);
    WriteModuleProfile(DynCompat("BLD"), profile);
}

void FillSettings(TSettingsRecord& record)
{
    record.receiptHeader = "The Harbour Kitchen\r\n14 Quay Street, Harbourside\r\n";
    record.numberOfTables = 24;
    record.vatRate = 15;
    record.pricesIncludeVat = true;
    record.registeredForVat = true;
    record.Printer(TPrinterRole::KitchenA).printerName = "Kitchen";
    record.Printer(TPrinterRole::BarA).printerName = "Bar";
    record.Printer(TPrinterRole::Receipt).printerName = "Receipt";
}

void WritePeople()
{
    // The managers file holds the same records as the users file.
    TUsers users;
    TUsers managers;
    for (const TSamplePerson& person : kPeople) {
        TUsers& list = person.manager ? managers : users;
        list.AddProvisionalUser();
        list.SetSelectedName(person.name);
        list.SetSelectedPassword(person.pin);
    }
    users.SaveUsers("USR");
    managers.SaveUsers("MSR");
}

void WriteStock(TStockTable& stock)
{
    const TDateTime today = Date();
    for (const TSampleStockItem& sample : kStock) {
        const std::size_t index = stock.AppendItem(sample.name);
        stock.SetUnitIndex(index, sample.unit);
        stock.MutableItems()[index].Supplier = sample.supplier;
        int batch = 0;
        const int batchCount = static_cast<int>(sample.batches.size());
        for (double quantity : sample.batches) {
            // Oldest batch first, received a week apart, the newest a day ago.
            const double price = sample.unitPrice * (1 + 0.05 * batch);
            stock.AppendBatch(index, {quantity, price, today - 1 - 7 * (batchCount - 1 - batch)});
            ++batch;
        }
    }
    stock.SaveStock("SCN");
}

TStringList Materials(const TStockTable& stock, const TSampleItem& sample)
{
    TStringList materials;
    for (const TSampleMaterial& material : sample.materials) {
        const std::size_t index = stock.FindStock(material.stockName).value();
        materials.push_back(InventoryMaterial(stock.Item(index).Name, static_cast<std::uint16_t>(index),
                                              material.quantity, stock.Item(index).UnitIndex));
    }
    return materials;
}

void WriteMenu(TSettings& settings, const TStockTable& stock, tsmen& state)
{
    TCategoryPrinters printers;
    printers.Rebuild(SamplePrinters());
    TMenuVersions versions(state, printers);
    versions.SetSettingsSaver([&settings](std::uint32_t version) {
        settings.Record().menuVersion = static_cast<std::int32_t>(version);
        settings.SaveCfg();
    });
    TDateTime savedAt = kNoDateTime;
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);

    TMatSalTable remembered;
    for (const TSampleCategory& sample : kMenu) {
        const std::size_t category = state.AddMenu(sample.name, sample.kind, sample.printer);
        for (const TSampleItem& item : sample.items) {
            TStringList materials = Materials(stock, item);
            remembered.UpdateMatSal(item.caption, materials);
            const std::string extras = item.extras ? ExtrasChoiceText(item.extras) : kNoExtras;
            state.AddItem(category, {item.price, item.caption, std::move(materials), extras});
        }
    }
    state.CheckSwapUnassigned(TSwapDirection::In);
    remembered.SaveMatSals("MSD");
    versions.SaveMenus(TListVersions::No, Now());
    // Selling sees the menu as loaded, with "Unused Items" held aside.
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);
}

// A delivery of every material of a sales item that ran out: the quantity of 100 units of the
// item goes into each material's last batch at its price.
void Restock(TStockTable& stock, const tmymenuitem& item, TDateTime when)
{
    for (const TStringListEntry& material : item.materials) {
        const auto index = stock.FindStock(material.text);
        if (!index)
            continue;
        const stockrec& stocked = stock.Item(*index);
        const double price = stocked.Batches.empty() ? 1 : stocked.Batches.back().UnitPrice;
        stock.CreditStock(stocked.Name, TCreditTarget::LastBatch, price, 100 * MaterialQuantity(material),
                          TSendUpdate::No, kNoBatch, when);
    }
}

// One order line of (category, item) with the stock it took; none when the stock cannot serve
// it even after a delivery.
std::optional<tordlistitem> SellLine(TStockTable& stock, const tsmen& state, std::uint8_t category,
                                     std::uint8_t item, TDateTime when)
{
    tordlistitem line{category, item, 0, {}};
    if (DispatchItem(stock, category, item, TSendUpdate::No, line.details) >= 0)
        return line;
    Restock(stock, state.Category(category).items[item], when);
    line.details.clear();
    if (DispatchItem(stock, category, item, TSendUpdate::No, line.details) >= 0)
        return line;
    return std::nullopt;
}

// The payment types in the order of how often they are used.
const char* const kPaymentTypes[] = {"Card", "Cash", "Voucher"};

void WriteSales(const TSampleSales& sales, const TSettings& settings, const tsmen& state, TStockTable& stock)
{
    TStockHooks hooks;
    hooks.salesItemMaterials = SalesStateMaterials(state);
    stock.SetHooks(std::move(hooks));

    tsmen selling = state;
    TTables tables(selling);
    tables.InitOrds(settings.Record().numberOfTables);
    // The start-up reading of the sales files, which also makes the markers of the current form.
    tables.SetTransactionCounter(LoadTransactionFiles(TTerminalRole::Standalone).sales);

    std::vector<std::uint8_t> saleCategories;
    for (std::size_t category = 0; category < state.CategoryCount(); ++category)
        if (!state.Category(category).IsExtras() && !state.Category(category).items.empty())
            saleCategories.push_back(static_cast<std::uint8_t>(category));
    std::vector<std::string> waiters;
    for (const TSamplePerson& person : kPeople)
        if (!person.manager)
            waiters.push_back(person.name);

    // The same shop for the same arguments.
    std::mt19937 random(20260101);
    auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    const TDateTime firstDay = Date() - sales.days;
    constexpr double kOpening = 11.0 / 24, kOpenHours = 11.0 / 24;
    for (std::uint32_t sale = 0; sale < sales.count; ++sale) {
        // Even spread over the days and, within a day, over the opening hours.
        const double position = (sale + 0.5) * sales.days / sales.count;
        const double day = static_cast<double>(static_cast<std::uint32_t>(position));
        const TDateTime when = firstDay + day + kOpening + (position - day) * kOpenHours;

        TOrderLines lines;
        const std::size_t lineCount = 1 + pick(6);
        for (std::size_t i = 0; i < lineCount; ++i) {
            const std::uint8_t category = saleCategories[pick(saleCategories.size())];
            const tmenu& menu = state.Category(category);
            const auto item = static_cast<std::uint8_t>(pick(menu.items.size()));
            if (auto line = SellLine(stock, state, category, item, when))
                lines.push_back(std::move(*line));
            const std::uint8_t extras = state.FindExtraList(menu.items[item].extrasCategory);
            if (extras != kNoIndex && pick(2) == 0) {
                const auto extra = static_cast<std::uint8_t>(pick(state.Category(extras).items.size()));
                if (auto line = SellLine(stock, state, extras, extra, when))
                    lines.push_back(std::move(*line));
            }
        }
        if (lines.empty())
            continue;

        const std::size_t waiter = pick(waiters.size());
        tables.OpenTable(sale % tables.Count(), static_cast<std::int16_t>(waiter));
        tables.EditCurrentOrder().lines = std::move(lines);
        TOrderTransInput input;
        input.now = when;
        input.userName = waiters[waiter];
        const std::size_t payment = pick(20);
        input.paymentType = kPaymentTypes[payment < 11 ? 0 : payment < 19 ? 1 : 2];
        input.paymentInProgress = true;
        // Numbers count from 1; the file's counter is the last number given out.
        const std::uint32_t number = tables.TransactionCounter() + 1;
        tables.SetTransactionCounter(number);
        AddTransDirect(*tables.CurrentTrans(settings.Record(), input), "DAT", number);
        tables.EditCurrentOrder().Clear();
    }
    stock.SaveStock("SCN");
}

} // namespace

std::vector<TSamplePerson> WriteSampleShop(const TSampleSales& sales)
{
    WriteProfile();
    TSettings settings;
    FillSettings(settings.Record());
    settings.SaveCfg();
    WritePeople();
    TStockTable stock;
    WriteStock(stock);
    tsmen state;
    WriteMenu(settings, stock, state);
    if (sales.count > 0)
        WriteSales(sales, settings, state, stock);
    return {std::begin(kPeople), std::end(kPeople)};
}

} // namespace zentova
