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
    // Whether each sale writes the stock file with it (on a terminal that keeps the file); a
    // tool that rings up many sales at once writes it once at its end instead.
    bool saveStockFile = true;
    // Takes the display line breaks out of the captions.
    std::function<void()> removeCaptionBreaks;
    // The sales menu stays disabled until the out-of-stock alert closes.
    std::function<void()> disableSalesMenu;
    std::function<void()> redrawOrderList;
    // Written just before the sale's files (a part payment's journal); raising fails the sale as
    // a failed write does.
    std::function<void(const transrec& record)> beforeSaleFiles;
    // The sale is saved: leaving the sale screen clears the order and frees the table.
    std::function<void()> markSaved;
    // Leaves the sale screen as "Confirm Changes" does, without touching the stock.
    std::function<void()> leaveSaleScreen;
    // Prints the receipt of the transaction under the document title.
    std::function<void(const transrec& record, const std::string& title)> printReceipt;
    std::function<void()> restoreButtons;
    std::function<void()> loadDefaultMenu;
    // The sale could not be saved (the text says why, for the staff): nothing of it was
    // recorded, the stock and the counter are as before, the order is open to be paid again.
    std::function<void(const std::string& text)> saveFailed;
};

inline constexpr const char* kSaleNotSavedTitle = "Sale Not Saved";
// What the staff are told when a payment ended on a file that could not be read or written;
// `reason` is the failure's own text.
std::string SaleNotSavedText(const std::string& reason);

// A sale is recorded in two files: the sales file ("DAT") and, on a terminal that keeps it, the
// stock file ("SCN"). The stock as the sale leaves it is written first beside the stock file,
// under the sale's number ("SCN.dynamic.sale-<number>"); then the sale is appended; then that
// file replaces the stock file. A start after a crash in between completes the sale when the
// sales file holds it (its record is whole there, counted by the header or settled so first) and
// otherwise drops the stock file written for it. Every failure leaves neither file changed and
// raises.
void SaveSaleFiles(const TStockTable& stock, const transrec& record, bool saveStockFile = true);
// The start-up's half of it, before the stock file is read (never on a network client).
void SettleInterruptedSale();

// "Receipt " followed by the transaction's number as printed (number + 1); a bill, without a
// number, is "Receipt 0".
std::string ReceiptTitle(std::uint32_t number);

// Saves the current order of `tables` as a paid sale numbered by the transaction counter. When
// the stock cannot serve the new lines, the counter goes back down, the first line of the order
// is selected and nothing is written; returns false. When the files cannot be written, the stock
// taken is given back (on a network client also to the server), the order's lines are as they
// were, the counter goes back down and `saveFailed` tells why; returns false.
bool DispatchGo(TTables& tables, TStockTable& stock, const TSettingsRecord& settings, TOrderTransInput input,
                const TReversedItems& reversed, const TSaleDispatchHooks& hooks);

} // namespace zentova
