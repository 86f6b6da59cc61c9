// The chain's reports computed in SQL on the central database, written through the same summary
// generator and worksheet writer as a shop's own, so that one shop's report from the central
// database is the shop's own report cell for cell.
#pragma once

#include "chain/pg_connection.h"
#include "reports/summary_generator.h"
#include "reports/worksheet_writer.h"

#include <string>
#include <vector>

namespace zentova {

// Which shops a report covers: one shop, or the whole chain (empty).
struct TShopChoice {
    std::string shopId;
    bool AllShops() const { return shopId.empty(); }
};

// The cash-up's payment totals of one window from the central database: sales from `start` to
// `end` (both included) that the shop's file still holds, each payment type's takings (the
// receipt's total less its discounts), the gratuities and the discounts, in the order the names
// are first met (sales in the order of their numbers; with all shops, shop by shop). Names are
// compared as the terminal compares them (ignoring the case of letters, accented ones too).
std::vector<TPaymentTotal> CentralPaymentTotals(TPgConnection& connection, const TShopChoice& shops,
                                                TDateTime start, TDateTime end);

// The shops of the chain the login may read, by name.
std::vector<std::string> CentralShops(TPgConnection& connection);

// Writes the "Cash Up Totals" report for start..end into `writer`'s open workbook, as the summary
// screen does for one shop's own folder.
void CentralCashUp(TPgConnection& connection, const TShopChoice& shops, TWorksheetWriter& writer,
                   const std::string& outputName, TDateTime start, TDateTime end);

} // namespace zentova
