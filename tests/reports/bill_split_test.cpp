// Bills split at random into parts paid one by one, against the same bills paid at once: the parts
// add up to the bill's total to the cent, every line (with the stock it took) is paid exactly
// once, and the reports of the two shops agree.
#include "reports_fixture.h"

#include "common/number_text.h"
#include "printing/receipt_renderer.h"
#include "sales/bill_split.h"
#include "sales/sale_order.h"
#include "sales/table_moves.h"
#include "sales/vat_rules.h"

#include <numeric>
#include <random>
#include <set>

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

TEST(BillSplitTest, PartsAddUpToTheBillAndEveryLineIsPaidOnce)
{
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

        transrec bill = whole;
        std::vector<transrec> parts;
        std::int64_t paid = 0;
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
            const transrec sale = PartSale(bill, part);
            EXPECT_EQ(ShownCents(totalOf(sale)), part.cents);
            EXPECT_LE(std::count_if(sale.order.lines.begin(), sale.order.lines.end(),
                                    [](const tordlistitem& line) { return line.IsDiscount(); }),
                      1);
            bill.order.lines = part.rest;
            // What stays costs what was not paid: the next part is cut from the same total.
            EXPECT_EQ(HasItemLines(bill.order.lines) ? ShownCents(totalOf(bill)) : 0, before - part.cents);
            paid += part.cents;
            parts.push_back(sale);
        }
        EXPECT_EQ(paid, total);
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
        // Each row as the cash-up shows it, the "Discounts" row and the payment type's, rounded
        // shop or not, also where a row is exactly half a cent (14 % off 4.75).
        std::set<std::string> rows;
        for (const auto& [name, value] : once.cashUp)
            rows.insert(name);
        for (const auto& [name, value] : split.cashUp)
            rows.insert(name);
        for (const std::string& name : rows) {
            const double splitRow = split.cashUp.count(name) ? split.cashUp.at(name) : 0.0;
            const double onceRow = once.cashUp.count(name) ? once.cashUp.at(name) : 0.0;
            EXPECT_EQ(ShownCents(splitRow), ShownCents(onceRow)) << name << ": " << splitRow << " against " << onceRow;
        }
    }
}

} // namespace
} // namespace zentova::testing
