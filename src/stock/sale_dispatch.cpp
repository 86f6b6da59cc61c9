// Saving a paid sale, in the order that keeps the sales file, the stock and the counter in step.
#include "stock/sale_dispatch.h"

#include "common/exception.h"
#include "common/test_stop.h"
#include "sales/transaction_file.h"
#include "stock/stock_file.h"
#include "stock/stock_snapshot.h"
#include "store/data_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace zentova {

namespace {

void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

constexpr const char* kStockCode = "SCN";
constexpr const char* kPendingMark = ".sale-";

std::string PendingStockPath(std::uint32_t number)
{
    return DynCompat(kStockCode) + kPendingMark + std::to_string(number);
}

// Renames `from` over `to` and makes the rename durable.
void ReplaceFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw EInOutError("Cannot replace the file (file \"" + to + "\"): " + std::strerror(errno));
    const std::string folder = std::filesystem::path(to).parent_path().string();
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

void RemoveQuietly(const std::string& path) noexcept
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

std::string SaleNotSavedText(const std::string& reason)
{
    const auto says = [&reason](const char* text) { return reason.find(text) != std::string::npos; };
    std::string what = "a data file could not be written";
    if (says("is missing"))
        what = "a data file is missing";
    else if (says("Cannot read") || says("Cannot open the file for reading") || says("did not read") ||
             says("Read beyond end"))
        what = "a data file could not be read";
    else if (says(std::strerror(ENOSPC)))
        what = "the disk is full";
    else if (reason.find(std::strerror(EACCES)) != std::string::npos || reason.find(std::strerror(EROFS)) != std::string::npos)
        what = "the data files cannot be written to";
    return "The sale could not be saved: " + what + ".\r\nNothing of it was recorded and the stock is as it was. The "
           "order is still open: pay it again once the fault is mended.\r\n(" + reason + ")";
}

void SaveSaleFiles(const TStockTable& stock, const transrec& record, bool saveStockFile)
{
    if (!saveStockFile || !stock.KeepsStockFile()) {
        AddTransDirect(record, kSalesFileCode, record.number);
        return;
    }
    const std::string pending = PendingStockPath(record.number);
    WriteStockFileAt(pending, stock.Items());
    StopHereForTest("sale-stock-written");
    try {
        AddTransDirect(record, kSalesFileCode, record.number);
    } catch (...) {
        RemoveQuietly(pending);
        throw;
    }
    StopHereForTest("sale-appended");
    try {
        ReplaceFile(pending, DynCompat(kStockCode));
    } catch (...) {
        // The sale must not stay recorded without its stock; when even that fails, the next
        // start completes it from the file beside the stock file.
        if (TakeBackTrans(record, kSalesFileCode, record.number - 1))
            RemoveQuietly(pending);
        throw;
    }
}

void SettleInterruptedSale()
{
    // The sales file first: a sale whose record is whole there is counted, so that its stock
    // below is taken; a kill in between leaves the header counting it and the stock file waiting.
    SettleTransFile(kSalesFileCode);
    StopHereForTest("sale-settled-record");
    const std::string stockPath = DynCompat(kStockCode);
    const std::string prefix = std::filesystem::path(stockPath).filename().string() + kPendingMark;
    std::error_code error;
    std::vector<std::pair<std::uint32_t, std::string>> pending;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(stockPath).parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() == prefix.size() ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos || name.size() - prefix.size() > 10)
            continue;
        const unsigned long long number = std::stoull(name.substr(prefix.size()));
        if (number <= 0xFFFFFFFFull && entry.is_regular_file(error) && !entry.is_symlink(error))
            pending.emplace_back(static_cast<std::uint32_t>(number), entry.path().string());
    }
    std::sort(pending.begin(), pending.end());
    const std::uint32_t stored = pending.empty() ? 0 : StoredCounter(kSalesFileCode);
    for (const auto& [number, path] : pending) {
        if (stored >= number)
            ReplaceFile(path, stockPath);
        else
            RemoveQuietly(path);
    }
}

std::string ReceiptTitle(std::uint32_t number)
{
    // Numbers print as number + 1; "no number" (all bits set, a bill) wraps round to 0.
    return "Receipt " + std::to_string(static_cast<std::uint32_t>(number + 1u));
}

bool DispatchGo(TTables& tables, TStockTable& stock, const TSettingsRecord& settings, TOrderTransInput input,
                const TReversedItems& reversed, const TSaleDispatchHooks& hooks)
{
    Call(hooks.removeCaptionBreaks);
    input.paymentInProgress = true;
    // The transaction keeps the menu version it was rung up on (CurrentTrans takes the loaded
    // one): its lines' indices mean something only in that version.
    const auto record = tables.CurrentTrans(settings, input);

    ordlisttype& order = tables.EditCurrentOrder();
    const TOrderLines linesBefore = order.lines;
    // What the sale takes, to be given back when its files cannot be written.
    std::optional<TStockSnapshot> taken(std::in_place, stock);
    if (!CheckStockGood(stock, order, reversed, TStockCheck::Commit)) {
        taken.reset();
        tables.ChangeTmax(tables.TransactionCounter() - 1);
        Call(hooks.disableSalesMenu);
        order.selectedLine = 0;
        Call(hooks.redrawOrderList);
        return false;
    }

    // The transaction takes the lines with the stock each one took; the marker of this visit
    // stays in the order until the sale screen is left, which prints the kitchen tickets by it.
    record->order.lines = order.lines;
    RemoveBlank(record->order.lines);
    try {
        if (hooks.beforeSaleFiles)
            hooks.beforeSaleFiles(*record);
        SaveSaleFiles(stock, *record, hooks.saveStockFile);
    } catch (const std::exception& failure) {
        const std::vector<TStockChange> changes = taken->Changes();
        taken->Restore();
        taken.reset();
        stock.SendUndoToServer(changes);
        order.lines = linesBefore;
        tables.ChangeTmax(tables.TransactionCounter() - 1);
        if (hooks.saveFailed)
            hooks.saveFailed(SaleNotSavedText(failure.what()));
        Call(hooks.redrawOrderList);
        return false;
    }
    taken.reset();
    Call(hooks.markSaved);

    Call(hooks.leaveSaleScreen);
    Call(hooks.redrawOrderList);
    if (hooks.printReceipt)
        hooks.printReceipt(*record, ReceiptTitle(record->number));
    Call(hooks.restoreButtons);
    Call(hooks.loadDefaultMenu);
    return true;
}

} // namespace zentova
