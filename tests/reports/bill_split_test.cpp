// Bills split at random into parts paid one by one in random payment types, against the same bills
// paid at once: the parts add up to the bill's total to the cent, every line (with the stock it
// took) is paid exactly once, and the reports of the two shops agree; each payment type's row of
// the cash-up holds what was paid in it, less those parts' share of the bill's discount.
#include "reports_fixture.h"

#include "common/number_text.h"
#include "printing/receipt_renderer.h"
#include "sales/bill_split.h"
#include "sales/sale_order.h"
#include "sales/table_moves.h"
#include "sales/vat_rules.h"

#include <numeric>
#include <random>
#include <cmath>
#include <map>

namespace zentova::testing {
namespace {

const TDateTime kDay = EncodeDate(2026, 6, 1);
constexpr std::uint8_t kKg = 1;

TCategoryList SplitMenu()
{
    tmymenuitem burger = MenuItem("Burger", 9.5, {{"Flour", 0.15, kKg}});
    burger.extrasCategory = "Toppings (Extras Category)";
    TCategoryList menu = {Category("Mains", {MenuItem("Pie", 5, {{"Flour", 0.2, kKg}, {"Butter", 0.05, kKg}}),
                                             MenuItem("Soup", 3.35, {{"Flour", 0.1, kKg}}),
                                             MenuItem("Steak", 17.95, {{"Butter", 0.1, kKg}}), burger}),
                          Category("Toppings", {MenuItem("Cheese", 0.55, {{"Butter", 0.02, kKg}}), MenuItem("Bacon", 1.1)})};
    menu[1].isExtrasList = true;
    return menu;
}

void LiveStock(TStockTable& stock)
{
    stock.MutableItems() = {StockItem("Flour", kKg, {{10, 1.00, kDay - 20}, {10, 1.20, kDay - 10}}),
                            StockItem("Butter", kKg, {{5, 4.00, kDay - 20}, {5, 4.40, kDay - 2}})};
}

// A random table's confirmed lines under random settings.
transrec RandomBill(std::mt19937& random, const TCategoryList& menu)
{
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    transrec bill = Sale(kDay + 0.5, 1, {});
    const int units = pick(1, 8);
    for (int unit = 0; unit < units; ++unit) {
        const auto item = static_cast<std::uint8_t>(pick(0, 3));
        auto sold = [&](std::uint8_t category, std::uint8_t index) {
            // One list per material, the batch quantities the line took.
            DetItemArray details;
            for (std::size_t material = 0; material < menu[category].items[index].materials.size(); ++material)
                details.push_back({0.01 * pick(1, 20), 0.01 * pick(0, 5)});
            bill.order.lines.push_back(Line(category, index, details));
        };
        sold(0, item);
        if (item == 3)
            for (int extra = pick(0, 2); extra > 0; --extra)
                sold(1, static_cast<std::uint8_t>(pick(0, 1)));
    }
    switch (pick(0, 2)) {
    case 1:
        bill.order.lines.push_back(AmountDiscount(-0.01 * pick(50, 800)));
        break;
    case 2:
        bill.order.lines.push_back({kDiscountCategory, 0, -static_cast<double>(pick(5, 30)), {}});
        break;
    default:
        break;
    }
    const TVatSettings vats[] = {{15, true, false}, {15, true, true}, {15, false, true}, {17.5, false, true}};
    const TVatSettings vat = vats[pick(0, 3)];
    bill.registeredForVat = vat.registered;
    bill.SetVatRules(CurrentVATRules(vat));
    bill.rounding = static_cast<std::uint8_t>(pick(0, 2));
    bill.alwaysRoundDown = pick(0, 1) == 1;
    return bill;
}

// The item lines of some sales, in one order, to compare as a whole.
TOrderLines ItemLines(const std::vector<transrec>& sales)
{
    TOrderLines lines;
    for (const transrec& sale : sales)
        for (const tordlistitem& line : sale.order.lines)
            if (line.IsItem())
                lines.push_back(line);
    std::sort(lines.begin(), lines.end(), [](const tordlistitem& a, const tordlistitem& b) {
        return std::tie(a.category, a.item, a.details) < std::tie(b.category, b.item, b.details);
    });
    return lines;
}

// What the reports of a shop that made `sales` say: quantity of each product, value of each
// material used, and the cash-up rows.
struct TShopReports {
    std::map<std::string, double> products;
    std::map<std::string, double> costs;
    std::map<std::string, double> cashUp;
};

TShopReports Reports(const std::vector<transrec>& sales, const TCategoryList& menu)
{
    TReportsStore store;
    store.WriteMenus({{1, kDay - 30, menu}});
    WriteTransactions("DAT", sales);
    TReportRun run(store, kDay + 5, true);
    LiveStock(run.Stock());
    TSummaryGen generator = run.Generator();
    TShopReports reports;
    for (const stockrec& item : generator.getscn(false, true, kDay, kDay + 1))
        for (const stockprrec& batch : item.Batches)
            reports.products[item.Name] += batch.Quantity;
    for (const stockrec& item : generator.getscn(false, false, kDay, kDay + 1))
        for (const stockprrec& batch : item.Batches)
            reports.costs[item.Name] += batch.Quantity * batch.UnitPrice;
    for (const TPaymentTotal& row : generator.PaymentTotals(kDay, kDay + 1))
        reports.cashUp[row.name] += row.total;
    return reports;
}

// The discount a sale's receipt adds up (before VAT), and whether any of its discount lines
// raises the price.
struct TSaleDiscount {
    double total = 0;
    bool raises = false;
};

TSaleDiscount DiscountOfSale(const transrec& sale, const TCategoryList& menu)
{
    const TReceiptTotals totals = ReceiptTotals(sale, {&menu, TVatSettings{}});
    TSaleDiscount discount{totals.discountTotal, false};
    for (const tordlistitem& line : sale.order.lines)
        if (line.IsDiscount() && line.item == kAmountDiscount && line.value > 0)
            discount.raises = true;
    return discount;
}

TEST(BillSplitTest, PartsAddUpToTheBillAndEveryLineIsPaidOnce)
{
    const char* const kTypes[] = {"Cash", "Card", "Voucher"};
    const TCategoryList menu = SplitMenu();
    const TReceiptTotalOf totalOf = [&menu](const transrec& sale) {
        return ReceiptTotals(sale, {&menu, TVatSettings{}}).total;
    };
    // The first 400 random bills, and one whose "Discounts" row is exactly half a cent (-0.665)
    // and came out a cent apart when the parts were added up in the order of the sales.
    std::vector<unsigned> seeds(400);
    std::iota(seeds.begin(), seeds.end(), 1u);
    seeds.push_back(3747);
    for (const unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        const transrec whole = RandomBill(random, menu);
        const std::int64_t total = ShownCents(totalOf(whole));

        const TSaleDiscount wholeDiscount = DiscountOfSale(whole, menu);

        transrec bill = whole;
        std::vector<transrec> parts;
        std::int64_t paid = 0;
        // What each payment type took, and what it takes less its parts' share of the discount.
        std::map<std::string, std::int64_t> taken;
        std::map<std::string, double> expected;
        double discounts = 0;
        for (int round = 0; HasItemLines(bill.order.lines); ++round) {
            const std::int64_t before = ShownCents(totalOf(bill));
            TBillPart part;
            if (round < 6 && pick(0, 1) == 0) {
                std::vector<std::size_t> chosen;
                const std::size_t units = ConfirmedUnits(bill.order.lines, menu).size();
                for (std::size_t unit = 0; unit < units; ++unit)
                    if (pick(0, 2) == 0)
                        chosen.push_back(unit);
                part = CutChosen(bill, chosen, menu, totalOf);
            } else {
                const int shares = round < 6 ? pick(1, 4) : 1;
                part = CutShare(bill, static_cast<std::size_t>(shares), menu, totalOf);
                if (HasItemLines(part.rest)) {
                    // Even shares: within one rounding step of each other.
                    const std::int64_t step = RoundingStepCents(bill);
                    EXPECT_LT(std::abs(part.cents * shares - before), step * shares) << shares << " shares of " << before;
                }
            }
            transrec sale = PartSale(bill, part);
            sale.paymentType = kTypes[pick(0, 2)];
            EXPECT_EQ(ShownCents(totalOf(sale)), part.cents);
            // The part's discount is its share of the bill's: never one that raises its price, and,
            // where the bill costs something and the part some of it, in proportion to what it pays.
            const TSaleDiscount discount = DiscountOfSale(sale, menu);
            EXPECT_FALSE(discount.raises);
            EXPECT_LE(std::fabs(discount.total), std::fabs(wholeDiscount.total) + 1e-9);
            if (total > 0 && part.cents >= 0 && part.cents <= before && HasItemLines(part.rest)) {
                EXPECT_NEAR(discount.total, wholeDiscount.total * static_cast<double>(part.cents) / total, 1e-6);
            }
            taken[sale.paymentType] += part.cents;
            expected[sale.paymentType] += totalOf(sale) - discount.total;
            discounts += discount.total;
            for (const auto kind : {kDiscountCategory, kShareCategory})
                EXPECT_LE(std::count_if(sale.order.lines.begin(), sale.order.lines.end(),
                                        [kind](const tordlistitem& line) { return line.category == kind; }),
                          1);
            bill.order.lines = part.rest;
            // What stays costs what was not paid: the next part is cut from the same total.
            EXPECT_EQ(HasItemLines(bill.order.lines) ? ShownCents(totalOf(bill)) : 0, before - part.cents);
            paid += part.cents;
            parts.push_back(sale);
        }
        EXPECT_EQ(paid, total);
        EXPECT_NEAR(discounts, wholeDiscount.total, 1e-9);
        EXPECT_EQ(ItemLines(parts), ItemLines({whole}));

        const TShopReports split = Reports(parts, menu);
        const TShopReports once = Reports({whole}, menu);
        EXPECT_FALSE(once.products.empty());
        EXPECT_FALSE(once.costs.empty());
        EXPECT_EQ(split.products, once.products);
        ASSERT_EQ(split.costs.size(), once.costs.size());
        for (const auto& [name, value] : once.costs)
            EXPECT_NEAR(split.costs.at(name), value, 1e-9) << name;
        double splitTotal = 0;
        for (const auto& [name, value] : split.cashUp)
            splitTotal += value;
        EXPECT_EQ(ShownCents(splitTotal), total);
        // The rows the bill paid at once shows besides its payment type's, as the cash-up shows
        // them, rounded shop or not, also where a row is exactly half a cent (14 % off 4.75).
        const auto row = [](const TShopReports& shop, const std::string& name) {
            return shop.cashUp.count(name) ? shop.cashUp.at(name) : 0.0;
        };
        for (const char* name : {"Discounts", "Gratuity"})
            EXPECT_EQ(ShownCents(row(split, name)), ShownCents(row(once, name)))
                << name << ": " << row(split, name) << " against " << row(once, name);
        // Each payment type's row: what its parts paid, less their share of the discount; without
        // a discount, exactly the money taken in it.
        for (const char* type : kTypes) {
            EXPECT_EQ(ShownCents(row(split, type)), ShownCents(expected[type])) << type;
            if (wholeDiscount.total == 0) {
                EXPECT_EQ(ShownCents(row(split, type)), taken[type]) << type;
            }
        }
    }
}

} // namespace
} // namespace zentova::testing
