// The chain's reports from the central database against each shop's own reports from its data
// folder: three sample shops with thousands of sales each, shipped at once.
#include "chain_database.h"

#include "chain/central_reports.h"
#include "chain/record_shipper.h"
#include "common/text_utils.h"
#include "reports/summary_history.h"
#include "sales/transaction_file.h"
#include "stock/stock_table.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <thread>

namespace zentova::testing {
namespace {

const QLocale kReportLocale(QLocale::English, QLocale::UnitedStates);

// Runs the sample shop tool into the shop's data folder; false when the build has no such tool.
bool WriteSampleShop(const TShopFolder& shop, std::uint32_t sales, std::uint32_t days)
{
    const std::string program = std::string(ZentovaDistDir()) + "/sampleshop";
    if (!std::filesystem::exists(program))
        return false;
    const std::string command = program + " --sales " + std::to_string(sales) + " --days " + std::to_string(days) +
                                " " + shop.DataFolder() + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

TWorkbook ShopsOwnCashUp(TShopFolder& shop, TDateTime start, TDateTime end)
{
    shop.Use();
    const TSummaryHistory history = PreLoadSummary(Now(), 400);
    const TStockTable live;
    TWorksheetWriter writer(TWorksheetPlaces{}, kReportLocale);
    TSummaryGen generator(history, live, writer, LoadShopMenus(shop.DataFolder()).vat);
    generator.LoadSummaryCU("DATA.TXT", start, end);
    return *writer.OpenWorkbook();
}

TWorkbook CentralCashUpBook(TPgConnection& connection, const TShopChoice& shops, TDateTime start, TDateTime end)
{
    TWorksheetWriter writer(TWorksheetPlaces{}, kReportLocale);
    CentralCashUp(connection, shops, writer, "DATA.TXT", start, end);
    return *writer.OpenWorkbook();
}

// The text of column C on the row whose column B says `name`.
std::string TotalOf(const TWorkbook& book, const std::string& name)
{
    for (const auto& [address, cell] : book.sheet.Cells())
        if (address.column == 1 && cell.text == name)
            if (const TWorkbookCell* total = book.sheet.Find(2, address.row))
                return total->text;
    return {};
}

long long Cents(double amount)
{
    return std::llround(amount * 100);
}

TEST(CentralReports, EachShopsCashUpIsItsOwnAndTheChainsIsTheirSum)
{
    ZENTOVA_NEED_CHAIN_DATABASE();
    TChainDatabase database;
    struct TShopPlan {
        const char* id;
        std::uint32_t sales;
        std::uint32_t days;
    };
    const TShopPlan plans[] = {{"harbour", 2000, 12}, {"market", 3000, 20}, {"station", 2500, 9}};
    const std::uint32_t added[] = {0, 60, 0};
    std::vector<std::unique_ptr<TShopFolder>> shops;
    for (const TShopPlan& plan : plans) {
        shops.push_back(std::make_unique<TShopFolder>(database, plan.id));
        if (!WriteSampleShop(*shops.back(), plan.sales, plan.days))
            GTEST_SKIP() << "This build has no sampleshop tool.";
    }
    // Sales with discounts (an amount and a percentage) besides the sample's, paid with a
    // payment type spelled as another shop spells it, and a sale of a menu version the shop
    // does not have (the terminal's report leaves it out).
    {
        TShopFolder& market = *shops[1];
        market.Use();
        const TTransArray sales = ReadTransArray("DAT");
        std::uint32_t counter = sales.Counter();
        for (std::size_t i = 0; i < 60 && i < sales.size(); ++i) {
            transrec sale = sales[i * 7 % sales.size()];
            tordlistitem discount;
            discount.category = 254;
            discount.item = i % 2 == 0 ? 254 : 0;
            discount.value = i % 2 == 0 ? -1.35 : -12.5;
            sale.order.lines.push_back(discount);
            sale.paymentType = i % 3 == 0 ? "CASH" : sale.paymentType;
            sale.menuVersion = i == 5 ? 99 : sale.menuVersion;
            sale.dateTime += 0.001;
            AddTransDirect(sale, "DAT", ++counter);
        }
    }
    // The three shippers at once, each with its own connection.
    std::vector<std::thread> shippers;
    std::vector<std::uint64_t> shipped(shops.size());
    for (std::size_t i = 0; i < shops.size(); ++i)
        shippers.emplace_back([&, i] {
            TPgConnection connection(shops[i]->Settings().connection);
            TRecordShipper shipper(shops[i]->Settings());
            shipped[i] = shipper.ShipPass(connection).shipped;
        });
    for (std::thread& shipper : shippers)
        shipper.join();
    for (std::size_t i = 0; i < shops.size(); ++i)
        EXPECT_EQ(shipped[i], plans[i].sales + added[i]) << plans[i].id;

    TFixedClock clock(Now());
    const TSummaryPeriod period = SummaryPeriod(DateOf(Now()) - 21, 0, DateOf(Now()), EncodeTime(23, 59, 0, 0));
    TPgConnection office(database.HeadOfficeSettings());
    double shopsTotal = 0;
    for (std::size_t i = 0; i < shops.size(); ++i) {
        const TWorkbook own = ShopsOwnCashUp(*shops[i], period.start, period.end);
        const TWorkbook central = CentralCashUpBook(office, {plans[i].id}, period.start, period.end);
        EXPECT_EQ(central.caption, own.caption);
        EXPECT_EQ(central.sheet.Merges(), own.sheet.Merges());
        ASSERT_EQ(central.sheet.Cells().size(), own.sheet.Cells().size()) << plans[i].id;
        for (const auto& [address, cell] : own.sheet.Cells()) {
            const TWorkbookCell* other = central.sheet.Find(address.column, address.row);
            ASSERT_NE(other, nullptr) << ColumnLetter(address.column) << address.row;
            EXPECT_EQ(*other, cell) << plans[i].id << " " << ColumnLetter(address.column) << address.row << ": "
                                    << other->text << " / " << cell.text;
        }
        const std::string total = TotalOf(own, "Cash Up Total");
        ASSERT_FALSE(total.empty());
        shopsTotal += std::stod(total);
    }

    // The chain: every window's every payment type is the sum of the shops', to the cent, and so
    // is the report's total.
    for (TDateTime day = period.start; day <= period.end; day += 1) {
        const TDateTime dayEnd = std::min(day + 1 - 1.0 / 86400000, period.end);
        std::map<std::string, double> sum;
        for (const TShopPlan& plan : plans)
            for (const TPaymentTotal& entry : CentralPaymentTotals(office, {plan.id}, day, dayEnd))
                sum[LowerCase(entry.name)] += entry.total;
        const std::vector<TPaymentTotal> chain = CentralPaymentTotals(office, {}, day, dayEnd);
        EXPECT_EQ(chain.size(), sum.size());
        for (const TPaymentTotal& entry : chain)
            EXPECT_EQ(Cents(entry.total), Cents(sum[LowerCase(entry.name)])) << entry.name;
    }
    const TWorkbook chain = CentralCashUpBook(office, {}, period.start, period.end);
    EXPECT_EQ(Cents(std::stod(TotalOf(chain, "Cash Up Total"))), Cents(shopsTotal));
}

} // namespace
} // namespace zentova::testing
