// Saving a paid sale, in the order that keeps the sales file, the stock and the counter in step.
#include "stock/sale_dispatch.h"

#include "sales/transaction_file.h"

namespace zentova {

namespace {

void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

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
    if (!CheckStockGood(stock, order, reversed, TStockCheck::Commit)) {
        tables.ChangeTmax(tables.TransactionCounter() - 1);
        Call(hooks.disableSalesMenu);
        order.selectedLine = 0;
        Call(hooks.redrawOrderList);
        return false;
    }

    Call(hooks.saveStock);
    Call(hooks.markSaved);
    // The transaction takes the lines with the stock each one took; the marker of this visit
    // stays in the order until the sale screen is left, which prints the kitchen tickets by it.
    record->order.lines = order.lines;
    RemoveBlank(record->order.lines);
    AddTransDirect(*record, kSalesFileCode, record->number);

    Call(hooks.leaveSaleScreen);
    Call(hooks.redrawOrderList);
    if (hooks.printReceipt)
        hooks.printReceipt(*record, ReceiptTitle(record->number));
    Call(hooks.restoreButtons);
    Call(hooks.loadDefaultMenu);
    return true;
}

} // namespace zentova
