// The stock reports: day windows, the replay of sales and purchases onto the scratch table,
// merging, stock on hand and the totals rows, read back from the written workbooks.
#include "reports_fixture.h"

namespace zentova::testing {
namespace {

constexpr std::uint8_t kKilo = 1;
constexpr std::uint8_t kPieces = 6;
const TDateTime kStart = EncodeDate(2026, 3, 5);
const TDateTime kToday = EncodeDate(2026, 3, 20);

TDateTime DayAt(TDateTime day, int hour, int minute = 0)
{
    return day + EncodeTime(hour, minute, 0, 0);
}

// A pie of 0.2 kg flour and 0.05 kg butter, a soup of 0.5 l stock; flour in batches at 1.00,
// 1.20 and 1.00 again, butter at 4.00.
class SummaryGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.WriteMenus({{1, kStart - 30,
                             {Category("Mains", {MenuItem("Pie", 5, {{"Flour", 0.2, kKilo}, {"Butter", 0.05, kKilo}}),
                                                 MenuItem("Soup", 3, {{"Stock", 0.5, 3}})})}}});
    }
    void LiveStock(TStockTable& stock) const
    {
        stock.MutableItems() = {StockItem("Flour", kKilo, {{10, 1.00, kStart - 20}, {10, 1.20, kStart - 10}, {10, 1.00, kStart - 5}}),
                                StockItem("Butter", kKilo, {{5, 4.00, kStart - 20}}),
                                StockItem("Stock", 3, {{4, 0.50, kStart - 20}})};
    }
    std::unique_ptr<TReportRun> Run()
    {
        auto run = std::make_unique<TReportRun>(m_store, kToday, true);
        LiveStock(run->Stock());
        return run;
    }
    TReportsStore m_store;
};

// Two pies, the second taking flour from the batch at 1.20 as well: the flour is valued at both
// prices; the batches at 1.00 merge into one row; one window covers 00:00:00 to 23:59:59.
TEST_F(SummaryGeneratorTest, CostOfSalesValuesEachBatchAtItsPrice)
{
    WriteTransactions("DAT", {Sale(DayAt(kStart, 12), 1, {Line(0, 0, {{0.2, 0, 0}, {0.05}})}),
                              Sale(DayAt(kStart, 18), 1, {Line(0, 0, {{0, 0.1, 0.1}, {0.05}})}),
                              Sale(DayAt(kStart + 1, 9), 1, {Line(0, 1, {{0.5}})})});
    auto run = Run();
    TSummaryGen generator = run->Generator();
    std::vector<std::size_t> windows;
    generator.SetProgress([&](std::size_t done, std::size_t) { windows.push_back(done); });
    run->Writer().ResetCounters();
    generator.Generate(TSummaryKind::CostOfSales, "DATA.TXT", kStart, DayAt(kStart, 23, 59) + EncodeTime(0, 0, 59, 0));
    EXPECT_EQ(windows, std::vector<std::size_t>{1});

    const TReadWorkbook book = ReadXlsx(run->LastSaved(TSummaryKind::CostOfSales));
    EXPECT_EQ(book.Value("A1"), "Cost of Sales Report");
    EXPECT_EQ(book.Row(5), "Date|Name|Cost Per Unit|Quantity Unit(s)|Value Unit(s)");
    EXPECT_EQ(book.Row(7), "3/5/26|Flour|1.0|0.3 kg|0.3");
    EXPECT_EQ(book.Row(8), "3/5/26|Flour|1.2|0.1 kg|0.12");
    EXPECT_EQ(book.Row(9), "3/5/26|Butter|4.0|0.1 kg|0.4");
    EXPECT_EQ(book.Row(10), "||||");
    EXPECT_EQ(book.Row(11), "3/5/26 - 3/5/26|Total Cost Of Sales|||0.82");
    EXPECT_EQ(book.LastRow(), 11);
    // The live table is as it was.
    TStockTable expected;
    LiveStock(expected);
    EXPECT_EQ(run->Stock().Items(), expected.Items());
}

// The line's record is given back as recorded, whatever the item's materials say per unit; a
// material the record does not cover gets its quantity per unit into the last batch.
TEST_F(SummaryGeneratorTest, SoldLinesGiveBackTheirRecordedBatchQuantities)
{
    WriteTransactions("DAT", {Sale(DayAt(kStart, 12), 1, {Line(0, 0, {{0.15, 0.0125}})})});
    auto run = Run();
    TSummaryGen generator = run->Generator();
    const stockarray& items = generator.getscn(false, false, kStart, DayAt(kStart, 23, 59));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Batches, (stockprrecarray{{0.15, 1.00, DayAt(kStart, 12)}, {0.0125, 1.20, DayAt(kStart, 12)}}));
    EXPECT_EQ(items[1].Batches, (stockprrecarray{{0.05, 4.00, DayAt(kStart, 12)}}));
    EXPECT_TRUE(items[2].Batches.empty());
}

TEST_F(SummaryGeneratorTest, MergingJoinsEveryBatchOfAPrice)
{
    stockarray items = {StockItem("Flour", kKilo, {{1, 1.00, 1}, {2, 1.20, 2}, {3, 1.00, 3}, {4, 1.00, 4}, {5, 1.20, 5}}),
                        StockItem("Salt", kKilo, {{1, 0.30, 1}})};
    TSummaryGen::MergeEqualPrices(items);
    double total = 0;
    std::map<double, double> byPrice;
    for (const stockprrec& batch : items[0].Batches) {
        byPrice[batch.UnitPrice] += batch.Quantity;
        total += batch.Quantity;
    }
    EXPECT_EQ(items[0].Batches.size(), 2u);
    EXPECT_EQ(byPrice, (std::map<double, double>{{1.00, 8}, {1.20, 7}}));
    EXPECT_EQ(items[1].Batches.size(), 1u);
}

TEST_F(SummaryGeneratorTest, ProductSalesCountUnitsAtTheSellingPrice)
{
    WriteTransactions("DAT", {Sale(DayAt(kStart, 12), 1, {Line(0, 0), Line(0, 1), Line(0, 0), AmountDiscount(-1)}),
                              Sale(DayAt(kStart, 13), 1, {Line(0, 0), Line(0, 9)})});
    auto run = Run();
    const TReadWorkbook book = run->Generate(TSummaryKind::ProductSales, kStart, DayAt(kStart, 23, 59));
    EXPECT_EQ(book.Value("A1"), "Product Sales Report");
    EXPECT_EQ(book.Value("C5"), "Unit Selling Price");
    EXPECT_EQ(book.Row(7), "3/5/26|Pie|5.0|3.0|15.0");
    EXPECT_EQ(book.Row(8), "3/5/26|Soup|3.0|1.0|3.0");
    EXPECT_EQ(book.Row(10), "3/5/26 - 3/5/26|Total Sales|||18.0");
    EXPECT_EQ(book.LastRow(), 10);
}

// Purchases at prices equal to the cent share a batch (a live batch at that price is reused);
// an item not in the stock is added for the report. A row shows the batch's price as the staff
// see it and is worth what was paid: 12 at 2.525 are 30.30, not 12 x 2.53.
TEST_F(SummaryGeneratorTest, StockPurchasesListWhatWasBoughtPerPrice)
{
    WriteTransactions("SPT", {Purchase(DayAt(kStart, 9), "Flour", 1.00, 10, kKilo), Purchase(DayAt(kStart, 10), "Sugar", 2.5, 3, kKilo),
                              Purchase(DayAt(kStart, 11), "Flour", 1.004, 5, kKilo),
                              Purchase(DayAt(kStart, 12), "Sugar", 2.525, 12, kKilo),
                              Purchase(DayAt(kStart + 1, 9), "Flour", 9.99, 1, kKilo)});
    auto run = Run();
    const TReadWorkbook book = run->Generate(TSummaryKind::StockPurchases, kStart, DayAt(kStart, 23, 59));
    EXPECT_EQ(book.Value("A1"), "Stock Purchases Report");
    EXPECT_EQ(book.Row(7), "3/5/26|Flour|1.0|15 kg|15.02");
    EXPECT_EQ(book.Row(8), "3/5/26|Sugar|2.5|3 kg|7.5");
    EXPECT_EQ(book.Row(9), "3/5/26|Sugar|2.53|12 kg|30.3");
    EXPECT_EQ(book.Row(11), "3/5/26 - 3/5/26|Total Stock Purchases|||52.82");
    EXPECT_EQ(book.LastRow(), 11);
}

TEST_F(SummaryGeneratorTest, StockOnHandLeavesOutEmptyAndNegativeBatches)
{
    auto run = Run();
    run->Stock().MutableItems() = {StockItem("Flour", kKilo, {{2.5, 1.00, kStart - 20}, {0, 1.20, kStart - 10}, {-2, 1.30, kStart - 5}}),
                                  StockItem("Butter", kKilo, {{0.0000001, 4.00, kStart - 20}}),
                                  StockItem("Cola", kPieces, {{12, 0.45, kStart - 3}})};
    const TReadWorkbook book = run->Generate(TSummaryKind::StockOnHand, DayAt(kStart, 14), DayAt(kStart, 14));
    EXPECT_EQ(book.Value("A1"), "Stock On Hand Report");
    EXPECT_EQ(book.Value("A5"), "Purchase Date");
    EXPECT_EQ(book.Row(7), "2/13/26|Flour|1.0|2.5 kg|2.5");
    EXPECT_EQ(book.Row(8), "3/2/26|Cola|0.45|12 units|5.4");
    EXPECT_EQ(book.Row(10), "3/5/26 - 3/5/26|Total Stock Value|||7.9");
    EXPECT_EQ(book.LastRow(), 10);
}

// Windows from 08:00 to 07:59:59.999: the window ending on the last date in the morning writes
// a totals row, the last window another, and the last window's rows stay level.
TEST_F(SummaryGeneratorTest, WindowsStartAtTheStartTimeAndTotalTwice)
{
    WriteTransactions("DAT", {Sale(DayAt(kStart + 1, 7), 1, {Line(0, 0, {{0.2}, {0.05}})}),
                              Sale(DayAt(kStart + 1, 8), 1, {Line(0, 1, {{0.5}})}),
                              Sale(DayAt(kStart + 2, 9), 1, {Line(0, 1, {{0.5}})})});
    auto run = Run();
    const TReadWorkbook book = run->Generate(TSummaryKind::CostOfSales, DayAt(kStart, 8), DayAt(kStart + 2, 20));
    EXPECT_EQ(book.Value("A2"), "Period : 3/5/26 8:00:00 AM to 3/7/26 8:00:00 PM");
    EXPECT_EQ(book.Row(7), "3/6/26|Flour|1.0|0.2 kg|0.2");
    EXPECT_EQ(book.Row(8), "3/6/26|Butter|4.0|0.05 kg|0.2");
    EXPECT_EQ(book.Row(9), "3/6/26|Stock|0.5|0.5 l|0.25");
    EXPECT_EQ(book.Row(10), "||||");
    EXPECT_EQ(book.Row(11), "3/5/26 - 3/7/26|Total Cost Of Sales|||0.65");
    EXPECT_EQ(book.Row(12), "||||");
    EXPECT_EQ(book.Row(13), "3/7/26|Stock|0.5|0.5 l|0.25");
    EXPECT_EQ(book.Row(15), "3/5/26 - 3/7/26|Total Cost Of Sales|||0.9");
    EXPECT_EQ(book.LastRow(), 15);
}

// A last day that ends before the windows' time of day has no window of its own: the report is
// still finished and saved.
TEST_F(SummaryGeneratorTest, PeriodEndingBeforeTheStartTimeIsStillSaved)
{
    WriteTransactions("DAT", {Sale(DayAt(kStart + 1, 9), 1, {Line(0, 1, {{0.5}})})});
    auto run = Run();
    const TReadWorkbook book = run->Generate(TSummaryKind::CostOfSales, DayAt(kStart, 20), DayAt(kStart + 1, 10));
    EXPECT_EQ(book.Row(7), "3/6/26|Stock|0.5|0.5 l|0.25");
    EXPECT_EQ(book.Row(9), "3/5/26 - 3/6/26|Total Cost Of Sales|||0.25");
}

TEST_F(SummaryGeneratorTest, PeriodEndingBeforeItStartsWritesNothing)
{
    auto run = Run();
    run->Writer().HeaderBlock({"Earlier Report", {"Name", "", "", "", "Date"}}, kStart, kStart);
    run->Writer().SetOptions({true, true});
    run->Generator().Generate(TSummaryKind::CostOfSales, "DATA.TXT", DayAt(kStart, 12), DayAt(kStart, 11));
    ASSERT_NE(run->Writer().OpenWorkbook(), nullptr);
    EXPECT_EQ(run->Writer().OpenWorkbook()->caption, "Earlier Report for 3-5-26");
    EXPECT_FALSE(std::filesystem::exists(run->Writer().SumPath("Cost Of Sales") + "Earlier Report for 3-5-26.xlsx"));
}

// Sales of a menu version that was not loaded are left out; the version in use on the look-back
// date is loaded, so its sales within the period count.
TEST_F(SummaryGeneratorTest, SalesNeedTheirMenuVersion)
{
    m_store.WriteMenus({{1, kStart - 30, {Category("Mains", {MenuItem("Soup", 3, {{"Stock", 0.5, 3}})})}},
                        {2, kStart - 20, {Category("Mains", {MenuItem("Soup", 3, {{"Stock", 0.25, 3}})})}},
                        {3, kStart + 1, {Category("Mains", {MenuItem("Soup", 3, {{"Stock", 1, 3}})})}}});
    WriteTransactions("DAT", {Sale(DayAt(kStart, 9), 1, {Line(0, 0)}), Sale(DayAt(kStart, 10), 2, {Line(0, 0)}),
                              Sale(DayAt(kStart + 1, 10), 3, {Line(0, 0)})});
    TReportRun run(m_store, kStart + 10, true, 12);
    LiveStock(run.Stock());
    EXPECT_EQ(run.History().versions.size(), 2u);
    const TReadWorkbook book = run.Generate(TSummaryKind::CostOfSales, kStart, DayAt(kStart + 1, 23, 59));
    EXPECT_EQ(book.Row(7), "3/5/26|Stock|0.5|0.25 l|0.13");
    EXPECT_EQ(book.Row(8), "3/6/26|Stock|0.5|1 l|0.5");
    EXPECT_EQ(book.Row(10), "3/5/26 - 3/6/26|Total Cost Of Sales|||0.63");
}

// An end time in the last minute of the day covers the day up to its last millisecond.
TEST(SummaryPeriodTest, EndTimesNearMidnightReachTheDaysEnd)
{
    struct TCase {
        int hour, minute, second;
        TDateTime end;
    };
    const TDateTime lastMoment = kStart + 2 - 1.0 / 86400000.0;
    for (const TCase& c : {TCase{23, 59, 0, lastMoment}, TCase{23, 59, 59, lastMoment},
                           TCase{23, 58, 59, kStart + 1 + EncodeTime(23, 58, 59, 0)},
                           TCase{12, 0, 0, kStart + 1 + EncodeTime(12, 0, 0, 0)}}) {
        const TSummaryPeriod period =
            SummaryPeriod(kStart + 0.7, EncodeTime(8, 30, 0, 0), kStart + 1, EncodeTime(c.hour, c.minute, c.second, 0));
        EXPECT_DOUBLE_EQ(period.start, DayAt(kStart, 8, 30)) << c.hour << ":" << c.minute;
        EXPECT_DOUBLE_EQ(period.end, c.end) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

} // namespace
} // namespace zentova::testing
