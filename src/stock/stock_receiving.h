// Goods coming into stock: the editor commit that makes sure an item has a batch at a price, the
// receiving of goods into a new batch, and the stock purchase records with their counter.
#pragma once

#include "common/date_time.h"
#include "sales/transaction.h"
#include "stock/stock_table.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zentova {

// The transaction file that keeps one record per receipt of goods.
inline constexpr const char* kStockPurchaseFile = "SPT";

// Whether the editor commit reuses the first batch at the price (the summary replay) or always
// opens a new one.
enum class TBatchChoice { OpenNew, ReuseSamePrice };

struct TEditorCommit {
    std::size_t item = 0;
    std::size_t batch = 0;
    // The date of the batch the commit opened; kNoDateTime when it reused one.
    TDateTime opened = kNoDateTime;
};

// The editor commit: makes sure an item named `name` exists (a new one is listed, without
// batches) and has a batch at the price read from `priceText` (the same price by SamePrice; a new
// batch is priced BatchPrice of it, holds nothing and is dated now), gives the item the unit `unitIndex` and selects it.
TEditorCommit bedboxExit(TStockTable& stock, const std::string& name, const std::string& priceText,
                         std::uint8_t unitIndex, TBatchChoice choice);

// The stock purchase records and their counter, which starts as the last number in the file.
class TStockPurchases {
public:
    // Appends `record` to the transaction file `code` and stores `counter` as the file's counter.
    using TAppend = std::function<void(const transrec& record, const std::string& code, std::uint32_t counter)>;

    // Appends to the transaction file itself unless told otherwise.
    TStockPurchases();
    explicit TStockPurchases(TAppend append) : m_append(std::move(append)) {}

    void SetAppend(TAppend append) { m_append = std::move(append); }
    std::uint32_t Counter() const { return m_counter; }
    void SetCounter(std::uint32_t counter) { m_counter = counter; }

    // Numbers the record counter + 1 and appends it with that number as the file's counter; the
    // counter is raised once the record is stored.
    void Record(transrec record);

private:
    TAppend m_append;
    std::uint32_t m_counter = 0;
};

// Receives goods for the item named `name` (empty: the selected item): a new batch at the price
// rounded to cents, dated now, gets the quantity (after any batch below zero is filled), a
// purchase record keeps the exact price, and the stock file "SCN" is saved. Returns false, having
// done nothing, when no listed item is selected.
bool ReceiveGoods(TStockTable& stock, TStockPurchases& purchases, const std::string& name, double quantity,
                  double unitPrice, std::uint32_t menuVersion);

} // namespace zentova
