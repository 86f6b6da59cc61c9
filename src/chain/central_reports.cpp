// The chain's reports: each window's sums made by the central database.
#include "chain/central_reports.h"

#include "stock/stock_table.h"

#include <charconv>
#include <cstdlib>

namespace zentova {

namespace {

// The letters the terminal folds to small ones when it compares names: A-Z and the accented
// capitals of Latin-1 (not the multiplication sign). The query's text travels as Latin-1.
std::string FoldedLetters(bool capitals)
{
    std::string letters;
    for (int c = 'A'; c <= 'Z'; ++c)
        letters += static_cast<char>(capitals ? c : c + 0x20);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            letters += static_cast<char>(capitals ? c : c + 0x20);
    return letters;
}

std::string PaymentTotalsQuery(bool allShops)
{
    // Amounts become numeric through their shortest exact text, so that the sum is exact; it is
    // rounded to nine decimals as the terminal's own sum is.
    return "WITH s AS (SELECT shop_id, number, payment_type, gratuity, receipt_total, discount_total FROM sale "
           "WHERE sold_at >= $1::float8 AND sold_at <= $2::float8 AND removed_at IS NULL AND receipt_total IS NOT "
           "NULL" +
           std::string(allShops ? "" : " AND shop_id = $3") +
           "), e AS (SELECT shop_id, number, 0 AS position, CASE WHEN payment_type = '' THEN 'Unknown' ELSE "
           "payment_type END AS name, receipt_total - discount_total AS amount FROM s "
           "UNION ALL SELECT shop_id, number, 1, 'Gratuity', greatest(gratuity, 0) FROM s "
           "UNION ALL SELECT shop_id, number, 2, 'Discounts', discount_total FROM s), "
           "o AS (SELECT name, amount, row_number() OVER (ORDER BY shop_id, number, position) AS ordinal FROM e) "
           "SELECT (array_agg(name ORDER BY ordinal))[1], round(sum(amount::text::numeric), 9)::text FROM o "
           "GROUP BY translate(name, '" +
           FoldedLetters(true) + "', '" + FoldedLetters(false) + "') ORDER BY min(ordinal)";
}

} // namespace

std::vector<TPaymentTotal> CentralPaymentTotals(TPgConnection& connection, const TShopChoice& shops,
                                                TDateTime start, TDateTime end)
{
    TPgParams params = {ExactDoubleText(start), ExactDoubleText(end)};
    if (!shops.AllShops())
        params.push_back(shops.shopId);
    const TPgResult result = connection.Exec(PaymentTotalsQuery(shops.AllShops()), params);
    std::vector<TPaymentTotal> totals;
    for (int row = 0; row < result.Rows(); ++row)
        totals.push_back({result.Text(row, 0), std::strtod(result.Text(row, 1).c_str(), nullptr)});
    return totals;
}

std::vector<std::string> CentralShops(TPgConnection& connection)
{
    const TPgResult result = connection.Exec("SELECT shop_id FROM chain_shop ORDER BY shop_id");
    std::vector<std::string> shops;
    for (int row = 0; row < result.Rows(); ++row)
        shops.push_back(result.Text(row, 0));
    return shops;
}

void CentralCashUp(TPgConnection& connection, const TShopChoice& shops, TWorksheetWriter& writer,
                   const std::string& outputName, TDateTime start, TDateTime end)
{
    // The generator needs no history of its own: every window's sums come from the database.
    const TSummaryHistory none;
    const TStockTable noStock;
    TSummaryGen generator(none, noStock, writer, TVatSettings{});
    generator.SetPaymentTotalsSource([&](TDateTime windowStart, TDateTime windowEnd) {
        return CentralPaymentTotals(connection, shops, windowStart, windowEnd);
    });
    generator.LoadSummaryCU(outputName, start, end);
}

} // namespace zentova
