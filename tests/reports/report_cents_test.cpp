// The stock reports to the cent: prices on or near a half cent through the replays, and the
// running total's rounding of ties over a large table.
#include "reports_fixture.h"

#include "common/number_text.h"
#include "stock/stock_receiving.h"

#include <cfenv>
#include <cmath>
#include <random>

namespace zentova::testing {
namespace {

constexpr std::uint8_t kUnits = 6;
const TDateTime kCentsDay = EncodeDate(2026, 3, 5);

TDateTime HourAt(int hour)
{
    return kCentsDay + EncodeTime(hour, 0, 0, 0);
}

// Patty received at 2.525 (shows 2.53), at a hair below that (shows 2.52) and a hair above
// (shows 2.53) through the program's own receiving, which keeps the prices as given in the
// purchase records; a burger of one patty sold from each batch; drinks priced on and near a
// half cent.
class HalfCentPricesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.WriteMenus({{1, kCentsDay - 30,
                             {Category("Mains", {MenuItem("Burger", 2.525, {{"Patty", 1, kUnits}}), MenuItem("Tea", 1.005),
                                                 MenuItem("Cola", 2.5249999999), MenuItem("Juice", 2.5250000001)})}}});
        LoadTransactionFiles(TTerminalRole::Standalone);
        m_live.MutableItems() = {StockItem("Patty", kUnits, {})};
        m_live.RefreshStock();
        TStockPurchases purchases;
        const TFixedClock clock(HourAt(9));
        ASSERT_TRUE(ReceiveGoods(m_live, purchases, "Patty", 4, 2.525, 1));
        ASSERT_TRUE(ReceiveGoods(m_live, purchases, "Patty", 2, 2.5249999999, 1));
        ASSERT_TRUE(ReceiveGoods(m_live, purchases, "Patty", 3, 2.5250000001, 1));
        WriteTransactions("DAT", {Sale(HourAt(12), 1, {Line(0, 0, {{1, 0, 0}}), Line(0, 1), Line(0, 0, {{1, 0, 0}})}),
                                  Sale(HourAt(13), 1, {Line(0, 0, {{0, 1, 0}}), Line(0, 2), Line(0, 3)}),
                                  Sale(HourAt(14), 1, {Line(0, 0, {{0, 0, 1}})})});
    }

    TReadWorkbook Generate(TSummaryKind kind)
    {
        TReportRun run(m_store, kCentsDay + 10, true);
        run.Stock().MutableItems() = m_live.Items();
        return run.Generate(kind, kCentsDay, kCentsDay + EncodeTime(23, 59, 59, 0));
    }

    TReportsStore m_store;
    TStockTable m_live;
};

TEST_F(HalfCentPricesTest, ReceivingPricesBatchesAtTheShownCents)
{
    ASSERT_EQ(m_live.Count(), 1u);
    std::vector<double> prices;
    for (const stockprrec& batch : m_live.Item(0).Batches)
        prices.push_back(batch.UnitPrice);
    EXPECT_EQ(prices, (std::vector<double>{2.53, 2.52, 2.53}));
}

TEST_F(HalfCentPricesTest, EachReportListsThePricesAsShown)
{
    struct TCase {
        TSummaryKind kind;
        std::vector<std::string> rows;
    };
    const TCase cases[] = {
        // Every unit lands in the one batch its price opened: no extra row, no cent lost.
        {TSummaryKind::ProductSales,
         {"3/5/26|Burger|2.53|4.0|10.12", "3/5/26|Tea|1.01|1.0|1.01", "3/5/26|Cola|2.52|1.0|2.52",
          "3/5/26|Juice|2.53|1.0|2.53", "||||", "3/5/26 - 3/5/26|Total Sales|||16.18"}},
        // The purchases at 2.525 and just above share the batch at 2.53, which is worth what was
        // paid for them (4 x 2.525 + 3 x 2.5250000001), as the one at 2.52 is (2 x 2.5249999999).
        {TSummaryKind::StockPurchases,
         {"3/5/26|Patty|2.53|7 units|17.68", "3/5/26|Patty|2.52|2 units|5.05", "||||",
          "3/5/26 - 3/5/26|Total Stock Purchases|||22.73"}},
        // The two batches at 2.53 merge; the one at 2.52 stays apart.
        {TSummaryKind::CostOfSales,
         {"3/5/26|Patty|2.53|3 units|7.59", "3/5/26|Patty|2.52|1 units|2.52", "||||",
          "3/5/26 - 3/5/26|Total Cost Of Sales|||10.11"}},
    };
    for (const TCase& c : cases) {
        const TReadWorkbook book = Generate(c.kind);
        std::vector<std::string> rows;
        for (int row = 7; row <= book.LastRow(); ++row)
            rows.push_back(book.Row(row));
        EXPECT_EQ(rows, c.rows) << SummaryKindText(c.kind);
    }
}

// A stock of quarter-priced batches holding multiples of 1/64: every value times 10,000 is exact,
// and about half of them end in exactly one half. The total adds each value rounded to the even
// neighbour, which a sum rounding every half upwards misses by cents.
TEST(RunningTotalTest, TiesGoToTheEvenNeighbour)
{
    TReportsStore store;
    TReportRun run(store, kCentsDay + 10, true);
    std::mt19937 random(39);
    std::uniform_int_distribution<int> sixtyFourths(1, 6400);
    std::uniform_int_distribution<int> quarters(1, 400);
    std::uniform_int_distribution<int> halfOdd(0, 199);
    stockarray items;
    std::int64_t evenTotal = 0;
    std::int64_t upwardTotal = 0;
    int ties = 0;
    for (int i = 0; i < 2000; ++i) {
        stockprrecarray batches;
        for (int j = 0; j < 3; ++j) {
            int a = sixtyFourths(random);
            int b = quarters(random);
            // Eight times an odd number of 64ths at an odd number of quarters is a value whose
            // ten-thousandths end in one half.
            if (j != 2) {
                a = 8 * (2 * halfOdd(random) + 1);
                b = 2 * halfOdd(random) + 1;
            }
            const double quantity = a / 64.0;
            const double price = b / 4.0;
            const double scaled = quantity * price * 10000;
            if (scaled - std::floor(scaled) == 0.5)
                ++ties;
            evenTotal += static_cast<std::int64_t>(std::nearbyint(scaled));
            upwardTotal += std::llround(scaled);
            batches.push_back({quantity, price, kCentsDay - 1});
        }
        items.push_back(StockItem("Item " + std::to_string(i), kUnits, std::move(batches)));
    }
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    ASSERT_GT(ties, 1000);
    const std::string expected = DoubleToStr(static_cast<double>(evenTotal) / 10000);
    ASSERT_NE(expected, DoubleToStr(static_cast<double>(upwardTotal) / 10000));

    run.Stock().MutableItems() = items;
    const TReadWorkbook book = run.Generate(TSummaryKind::StockOnHand, HourAt(14), HourAt(14));
    const int totalRow = book.LastRow();
    EXPECT_EQ(book.Value("B" + std::to_string(totalRow)), "Total Stock Value");
    EXPECT_EQ(DoubleToStr(std::stod(book.Value("E" + std::to_string(totalRow)))), expected);
}

} // namespace
} // namespace zentova::testing
