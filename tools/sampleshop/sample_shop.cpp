/*
 * Builds a complete sample restaurant by running the program's own writers in a fixed order:
 * module profile, settings, users and managers, payment types, stock, menu and, when asked, past
 * sales. Static tables describe the stock items with their batches and the menu categories with
 * their items, and each item names the stock items it uses. WriteStock must run before WriteMenu,
 * because Materials looks each of those names up in the filled stock table. WriteMenu fills the
 * tsmen state that WriteSales sells from, and the sales change the same TStockTable, which is then
 * saved again. A fixed-seed generator picks the waiters, items, extras and payments.
 */
#include "sample_shop.h"

#include "common/date_time.h"
#include "common/rounding.h"
#include "sales/category_printers.h"
#include "sales/menu_file.h"
#include "sales/menu_versions.h"
#include "sales/payment_types.h"
#include "sales/sale_order.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "shell/module_profile.h"
#include "stock/materials.h"
#include "stock/sale_dispatch.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_table.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/users.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <random>

namespace zentova {
namespace {

// Measure units by their index in kMeasureUnits.
constexpr std::uint8_t kGrams = 0, kKilograms = 1, kLitres = 3, kUnits = 6, kBottles = 11;

// One stock item to create. unit is an index into kMeasureUnits, and each entry of batches becomes
// one batch: Milk with {20, 12, 6} gets batches of 20, 12 and 6 litres.
struct TSampleStockItem {
    const char* name;
    std::uint8_t unit;
    const char* supplier;
    // Price per unit of the oldest batch; later batches cost a little more.
    double unitPrice;
    // Quantity of each batch; up to three batches.
    std::initializer_list<double> batches;
};

// Supplier names written into each stock item's Supplier field; the pantry goods use kGrocer as
// well.
const char* const kGrocer = "Harbour Wholesale";
const char* const kFish = "Quayside Fish";
const char* const kDairy = "Valley Dairy";
const char* const kButcher = "Hill Farm Butchers";
const char* const kDrinks = "Coast Drinks";

// Appended in this order, so an item's position here is its stock index. Every stockName in kMenu
// must match one of these names exactly, or the lookup in Materials fails. Garlic is counted in
// grams, so its price is per gram and a menu quantity of 10 means 10 grams.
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

// How much of the named stock item one sale of a menu item uses, in that stock item's unit: 0.2 of
// Cod fillet is 0.2 kg, and 1 of Burger buns is one bun.
struct TSampleMaterial {
    const char* stockName;
    double quantity;
};

// A menu item with its list price and the stock it uses; extras, when set, names one of the Extras
// categories in kMenu.
struct TSampleItem {
    const char* caption;
    double price;
    std::initializer_list<TSampleMaterial> materials;
    // The extras category offered after the item is sold; null for none.
    const char* extras = nullptr;
};

// A menu category. kind marks Extras categories, which the seller never opens a line with.
struct TSampleCategory {
    const char* name;
    TCategoryKind kind;
    // An index into the category printer choices built by SamplePrinters.
    std::uint8_t printer;
    // Added to the category in this order.
    std::initializer_list<TSampleItem> items;
};

// Category printer choices: 0 Kitchen A, 1 Kitchen B, 2 Bar A, 3 Bar B, 4 No Printing.
constexpr std::uint8_t kKitchenChoice = 0, kBarChoice = 2;
// Used both as the names of the two Extras categories and as the items' extras fields, so an
// item's extras always spells a category that kMenu defines.
const char* const kSauces = "Sauces";
const char* const kSides = "Sides";

// Categories are added to the menu state in this order. The two Extras categories come last and
// are reached only through an item's extras.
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

// The seller keeps the indices of the non-managers as its waiters and reads their names back from
// this array, so reordering changes who rings up which sale.
const TSamplePerson kPeople[] = {
    {"Anna", 123, false}, {"Ben", 234, false},  {"Chloe", 345, false},
    {"David", 456, false}, {"Maria", 789, true}, {"Tom", 918, true},
};

// Each choice is paired with the printer it sends to. Kitchen A and Bar A name the same printers
// that FillSettings gives those roles; entries with kNoPrinting send nothing.
std::vector<TPrinterListEntry> SamplePrinters()
{
    return {{"Kitchen A", "Kitchen"}, {"Kitchen B", kNoPrinting}, {"Bar A", "Bar"},
            {"Bar B", kNoPrinting},   {"Order", kNoPrinting},     {"Receipt", "Receipt"}};
}

// Every module, unless the installation has chosen its modules already.
void WriteProfile()
{
    // When a profile can already be read, it is kept, so a new run never overrides the modules an
    // installation has chosen.
    if (ReadModuleProfile(DynCompat("BLD")))
        return;
    // Otherwise a profile with every module enabled is written.
    TModuleProfile profile;
    profile.Enabled.fill(true);
    WriteModuleProfile(DynCompat("BLD"), profile);
}

// The receipt header lines end in CR LF. A VAT rate of 15 applies to prices that already include
// VAT. The 24 tables also size the seller's table list.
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
    // Each person becomes a provisional user in one of the two lists, chosen by the manager flag;
    // the name and PIN are set right after the user is added.
    TUsers managers;
    for (const TSamplePerson& person : kPeople) {
        TUsers& list = person.manager ? managers : users;
        list.AddProvisionalUser();
        list.SetSelectedName(person.name);
        list.SetSelectedPassword(person.pin);
    }
    // Waiters go to USR and managers to MSR.
    users.SaveUsers("USR");
    managers.SaveUsers("MSR");
}

// Pantry goods that no sales item uses, to make the stock as large as a shop's.
void AppendPantryItems(TStockTable& stock, std::size_t stockItems, TDateTime today)
{
    // Chosen by number % 6, so the kinds take turns.
    const char* const kKinds[] = {"Spice", "Tinned goods", "Dried herbs", "Cleaning supplies", "Napkins", "Sauce"};
    // Runs until the table holds stockItems items in all, the restaurant's own included, so a
    // stockItems at or below kStock's size adds nothing. The four-digit counter keeps names apart:
    // number 7 is kKinds[1], giving "Tinned goods 0007".
    for (std::size_t number = 1; stock.Count() < stockItems; ++number) {
        char name[64];
        std::snprintf(name, sizeof name, "%s %04zu", kKinds[number % std::size(kKinds)], number);
        const std::size_t index = stock.AppendItem(name);
        stock.SetUnitIndex(index, kUnits);
        stock.MutableItems()[index].Supplier = kGrocer;
        // One to three batches, each of 10 + number % 40 units at 0.5 + 0.01 * (number % 300),
        // received a week apart, the newest yesterday. Number 7 gets two batches of 17 at 0.57,
        // received 8 days ago and yesterday.
        const std::size_t batches = 1 + number % 3;
        for (std::size_t batch = 0; batch < batches; ++batch)
            stock.AppendBatch(index, {10.0 + static_cast<double>(number % 40), 0.5 + 0.01 * static_cast<double>(number % 300),
                                      today - 1 - 7 * static_cast<double>(batches - 1 - batch)});
    }
}

void WriteStock(TStockTable& stock, std::size_t stockItems)
{
    // One date for all batches, so every batch date is counted back from the same day.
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
            // Prices rise 5% a batch from the oldest. Milk's three batches cost 1.1, 1.155 and
            // 1.21 and were received 15, 8 and 1 days ago.
            stock.AppendBatch(index, {quantity, price, today - 1 - 7 * (batchCount - 1 - batch)});
            ++batch;
        }
    }
    // The pantry goods come after the restaurant's own items, so the indices that kStock fixes
    // stay unchanged.
    AppendPantryItems(stock, stockItems, today);
    // Written here, and again by WriteSales once the sales have drawn on it.
    stock.SaveStock("SCN");
}

// Turns an item's materials into InventoryMaterial entries that carry the stock name, the stock
// index narrowed to 16 bits, the quantity and the unit. value() needs every name to be found in
// the stock.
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

// Loads the menu versions, making a default when none exist, then adds each kMenu category and
// item to state. Each item's materials are recorded in a TMatSalTable saved as MSD, and the menu
// is saved and loaded again. The saver passed to versions stores the version number it gets in the
// settings and saves CFG.
void WriteMenu(TSettings& settings, const TStockTable& stock, tsmen& state)
{
    TCategoryPrinters printers;
    printers.Rebuild(SamplePrinters());
    TMenuVersions versions(state, printers);
    versions.SetSettingsSaver([&settings](std::uint32_t version) {
        settings.Record().menuVersion = static_cast<std::int32_t>(version);
        settings.SaveCfg();
    });
    // Passed to both loads.
    TDateTime savedAt = kNoDateTime;
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);

    TMatSalTable remembered;
    for (const TSampleCategory& sample : kMenu) {
        // The returned index is where this category's items are added.
        const std::size_t category = state.AddMenu(sample.name, sample.kind, sample.printer);
        for (const TSampleItem& item : sample.items) {
            TStringList materials = Materials(stock, item);
            remembered.UpdateMatSal(item.caption, materials);
            // An item without extras stores kNoExtras.
            const std::string extras = item.extras ? ExtrasChoiceText(item.extras) : kNoExtras;
            state.AddItem(category, {item.price, item.caption, std::move(materials), extras});
        }
    }
    state.CheckSwapUnassigned(TSwapDirection::In);
    // MSD is written before the menu is saved with the current time.
    remembered.SaveMatSals("MSD");
    versions.SaveMenus(TListVersions::No, Now());
    // Selling sees the menu as loaded, with "Unused Items" held aside.
    versions.LoadMenus(savedAt, kMenuFileCode, kLatestVersion, TMakeDefault::Yes, TListVersions::No);
}

// A delivery of what a sales item uses: 100 units' worth of each material goes into the
// material's last batch at its price.
void Restock(TStockTable& stock, const tmymenuitem& item, TDateTime when)
{
    // Materials whose name matches no stock item are skipped, and an item with no batches is
    // credited at price 1. For Fish and Chips, 0.2 kg of cod per portion becomes a credit of 20
    // kg.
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

// The payment types in the order of the PAY file, and how often each pays (out of 20).
struct TSamplePayment {
    // The name must match a payment type's name; weight counts the rolls out of 20 that pick it.
    const char* name;
    std::size_t weight;
};
// The weights add up to 20, the range PaymentType rolls in: rolls 0–7 are Cash, 8–18 Card and 19
// Voucher.
const TSamplePayment kPayments[] = {{"Cash", 8}, {"Card", 11}, {"Voucher", 1}};

void WritePaymentTypes()
{
    // Loads the existing list and adds every sample type except the one named kDefaultPaymentType.
    TPaymentTypes types;
    types.LoadPaymentTypes();
    for (const TSamplePayment& payment : kPayments)
        if (payment.name != std::string(kDefaultPaymentType))
            types.Add(payment.name);
    types.SavePaymentTypes();
}

// Past sales rung up as a waiter does: open a table, touch items (and sometimes an extra), cash
// up; the sale is saved by DispatchGo, the terminal's own saving of a paid sale.
class TSampleSeller {
public:
    // m_state is a copy of the given state, and m_tables is built over that copy, so m_state must
    // stay declared before m_tables.
    TSampleSeller(const TSettings& settings, const tsmen& state, TStockTable& stock)
        : m_settings(settings), m_state(state), m_tables(m_state), m_stock(stock)
    {
        // The stock learns each sales item's materials from the seller's own copy of the menu.
        TStockHooks hooks;
        hooks.salesItemMaterials = SalesStateMaterials(m_state);
        m_stock.SetHooks(std::move(hooks));
        // One table for each table in the settings, 24 for the sample.
        m_tables.InitOrds(static_cast<std::size_t>(settings.Record().numberOfTables));
        // The start-up reading of the sales files, which also makes the markers of the current form.
        m_tables.SetTransactionCounter(LoadTransactionFiles(TTerminalRole::Standalone).sales);
        // Only non-empty, non-extras categories can start a line. Their indices are narrowed to 8
        // bits, and Pick needs at least one of them.
        for (std::size_t category = 0; category < m_state.CategoryCount(); ++category)
            if (!m_state.Category(category).IsExtras() && !m_state.Category(category).items.empty())
                m_saleCategories.push_back(static_cast<std::uint8_t>(category));
        // The indices of the non-managers in kPeople; their names are read back when a sale is
        // paid.
        for (std::size_t person = 0; person < std::size(kPeople); ++person)
            if (!kPeople[person].manager)
                m_waiters.push_back(static_cast<std::int16_t>(person));
        // The terminal saves the stock file after every sale; its last state is the same when
        // it is saved once at the end.
        m_hooks.leaveSaleScreen = [this] { m_tables.EditCurrentOrder().Clear(); };
        // The stock file is written once, after the last sale.
        m_hooks.saveStockFile = false;
    }

    // sale % table count chooses the table, so sale 30 with 24 tables opens table 6. The order
    // gets one to six lines, each a random item from a sale category. When the item names an
    // extras category, there is an even chance that one random extra is added too.
    void Sell(std::uint32_t sale, TDateTime when)
    {
        const std::int16_t waiter = m_waiters[Pick(m_waiters.size())];
        m_tables.OpenTable(sale % m_tables.Count(), waiter);
        ordlisttype& order = m_tables.EditCurrentOrder();
        BeginSale(m_state, order);
        const std::size_t lineCount = 1 + Pick(6);
        // Sum of the list prices, used only for the tip and the cash handed over.
        double total = 0;
        for (std::size_t i = 0; i < lineCount; ++i) {
            const std::uint8_t category = m_saleCategories[Pick(m_saleCategories.size())];
            const tmenu& menu = m_state.Category(category);
            const auto item = static_cast<std::uint8_t>(Pick(menu.items.size()));
            AddItemLine(order, category, item);
            total += menu.items[item].price;
            const std::uint8_t extras = m_state.FindExtraList(menu.items[item].extrasCategory);
            // FindExtraList gives kNoIndex when the item has no extras category.
            if (extras != kNoIndex && Pick(2) == 0) {
                const auto extra = static_cast<std::uint8_t>(Pick(m_state.Category(extras).items.size()));
                AddItemLine(order, extras, extra);
                total += m_state.Category(extras).items[extra].price;
            }
        }

        TOrderTransInput input;
        input.now = when;
        input.userName = kPeople[static_cast<std::size_t>(waiter)].name;
        // The tip is 10% of the total, for one card payment in four.
        input.paymentType = PaymentType();
        // Card payments sometimes carry a tip; cash is handed over in notes of ten.
        if (input.paymentType == "Card" && Pick(4) == 0)
            input.gratuity = RoundTo(-2, total * 0.1);
        // Rounds up to the next ten: 23.40 tenders 30. The 1e-9 keeps a total of exactly 20 at 20,
        // even when division leaves it a hair above 2.
        if (input.paymentType == "Cash")
            input.tendered = 10 * std::ceil(total / 10 - 1e-9);
        // Out of stock: a delivery of the order's materials, then the payment again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The payment holds the next number while it runs.
            m_tables.ChangeTmax(m_tables.TransactionCounter() + 1);
            // True means the sale was paid and saved. Otherwise the order's materials are
            // delivered and payment is tried once more.
            if (DispatchGo(m_tables, m_stock, m_settings.Record(), input, {}, m_hooks))
                return;
            // Lines whose item cannot be found bring no delivery.
            for (const tordlistitem& line : order.lines)
                if (const tmymenuitem* item = m_state.FindItem(line.category, line.item))
                    Restock(m_stock, *item, when);
        }
        // Reached only when both attempts fail; the sale is dropped, and the order is cleared so
        // the table starts empty next time.
        order.Clear();
    }

private:
    // Uniform over 0 to count - 1; count must be at least 1.
    std::size_t Pick(std::size_t count)
    {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random);
    }
    // Subtracts each weight in turn: roll 12 is not below Cash's 8, leaves 4, and 4 is below
    // Card's 11, so Card. The final return is reached only if the weights add up to less than 20.
    std::string PaymentType()
    {
        std::size_t roll = Pick(20);
        for (const TSamplePayment& payment : kPayments) {
            if (roll < payment.weight)
                return payment.name;
            roll -= payment.weight;
        }
        return kDefaultPaymentType;
    }

    const TSettings& m_settings;
    // A copy of the menu, which the tables and the stock hooks refer to.
    tsmen m_state;
    TTables m_tables;
    TStockTable& m_stock;
    // Shared by every DispatchGo call.
    TSaleDispatchHooks m_hooks;
    std::vector<std::uint8_t> m_saleCategories;
    std::vector<std::int16_t> m_waiters;
    // The same shop for the same arguments.
    std::mt19937 m_random{20260101};
};

// Sales go on every day in turn, the last of them yesterday, since positions stay below days.
void WriteSales(const TSampleSales& sales, const TSettings& settings, const tsmen& state, TStockTable& stock)
{
    TSampleSeller seller(settings, state, stock);
    const TDateTime firstDay = Date() - sales.days;
    // Shop opens at 11:00 for 11 hours. With 60 sales over 30 days, sale 0 has position 0.25 and
    // is timed at 11:00 + 0.25 × 11 h = 13:45 on the first day; sale 1 has position 0.75 and is
    // timed at 19:15.
    constexpr double kOpening = 11.0 / 24, kOpenHours = 11.0 / 24;
    for (std::uint32_t sale = 0; sale < sales.count; ++sale) {
        // Even spread over the days and, within a day, over the opening hours.
        const double position = (sale + 0.5) * sales.days / sales.count;
        // The whole days of position; the remainder places the sale within the opening hours.
        const double day = static_cast<double>(static_cast<std::uint32_t>(position));
        seller.Sell(sale, firstDay + day + kOpening + (position - day) * kOpenHours);
    }
    // Saved once, after all sales.
    stock.SaveStock("SCN");
}

} // namespace

// CFG is saved before WriteMenu, because the menu's saver updates and saves it again. The stock is
// written before the menu, because materials refer to stock indices. Sales come last, because they
// need both. Returns a copy of kPeople.
std::vector<TSamplePerson> WriteSampleShop(const TSampleSales& sales, std::size_t stockItems)
{
    WriteProfile();
    TSettings settings;
    FillSettings(settings.Record());
    settings.SaveCfg();
    WritePeople();
    WritePaymentTypes();
    TStockTable stock;
    WriteStock(stock, stockItems);
    tsmen state;
    WriteMenu(settings, stock, state);
    if (sales.count > 0)
        WriteSales(sales, settings, state, stock);
    return {std::begin(kPeople), std::end(kPeople)};
}

} // namespace zentova
