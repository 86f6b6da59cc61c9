// A stored sale as rows of the central database: its key, and its rows in COPY's text format for
// the tables sale, sale_line and sale_line_stock.
#pragma once

#include "printing/receipt_renderer.h"
#include "sales/sales_menu.h"
#include "sales/transaction.h"
#include "sales/vat_rules.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace zentova {

// The identity of a sale, the same on every computer and in every build: a hash of its number,
// moment, menu version, table, user, gratuity, tendered amount and lines. A sale written twice
// is one sale.
std::int64_t ChainSaleKey(const transrec& sale);

// Rows waiting to be sent, one COPY text per table.
struct TSaleRows {
    std::string sales;
    std::string lines;
    std::string stock;
    std::size_t count = 0;

    void Clear() { *this = TSaleRows{}; }
};

// The menu versions a shop's sales were made with, and the VAT settings of records that carry
// no VAT rules: what the receipt totals need.
struct TShopMenus {
    std::map<std::uint32_t, TCategoryList> versions;
    TVatSettings vat;

    // The receipt's totals as the till prints them; none when the version is unknown.
    std::optional<TReceiptTotals> Totals(const transrec& sale) const;
};

// Reads every menu version of the shop's menu file and the VAT settings of its settings file,
// only reading both.
TShopMenus LoadShopMenus(const std::string& dataFolder);

// A stock purchase or goods-received record as rows of stock_record, stock_record_line and
// stock_record_detail (in the three texts of `rows`).
void AppendStockRecordRows(TSaleRows& rows, const std::string& shopId, const std::string& fileCode, std::int64_t key,
                           const transrec& record, std::uint64_t generation);

void AppendSaleRows(TSaleRows& rows, const std::string& shopId, std::int64_t key, const transrec& sale,
                    const std::optional<TReceiptTotals>& totals, std::uint64_t generation);

} // namespace zentova
