// Saving a paid sale: the transaction of the current order, the stock it takes, the append to the
// sales file and the receipt. The screens' part (captions, the order list, leaving the sale screen,
// printing) reaches the caller through hooks.
#pragma once

#include "sales/tables.h"
#include "stock/stock_dispatch.h"
#include "stock/stock_table.h"
#include "store/settings_record.h"

#include <functional>
#include <string>

namespace zentova {

// The sales file the paid sales are appended to.
inline constexpr const char* kSalesFileCode = "DAT";

struct TSaleDispatchHooks {
    // Takes the display line breaks out of the captions.
    std::function<void()> removeCaptionBreaks;
    // The sales menu stays disabled until the out-of-stock alert closes.
    std::function<void()> disableSalesMenu;
    std::function<void()> redrawOrderList;
    std::function<void()> saveStock;
    // The sale is saved: leaving the sale screen clears the order and frees the table.
    std::function<void()> markSaved;
    // Leaves the sale screen as "Confirm Changes" does, without touching the stock.
    std::function<void()> leaveSaleScreen;
    // Prints the receipt of the transaction under the document title.
    std::function<void(const transrec& record, const std::string& title)> printReceipt;
    std::function<void()> restoreButtons;
    std::function<void()> loadDefaultMenu;
};

// "Receipt " followed by the transaction's number as printed (number + 1); a bill, without a
// number, is "Receipt 0".
std::string ReceiptTitle(std::uint32_t number);

// Saves the current order of `tables` as a paid sale numbered by the transaction counter. When
// the stock cannot serve the new lines, the counter goes back down, the first line of the order
// is selected and nothing is written; returns false.
bool DispatchGo(TTables& tables, TStockTable& stock, const TSettingsRecord& settings, TOrderTransInput input,
                const TReversedItems& reversed, const TSaleDispatchHooks& hooks);

} // namespace zentova
