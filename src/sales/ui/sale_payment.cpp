// The discount, the two cash-up ways and the payment run of the sale screen.
#include "sales/ui/sale_payment.h"

#include "common/test_stop.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/dialog_host.h"
#include "common/ui/touch_keypad.h"
#include "printing/receipt_printing.h"
#include "printing/receipt_renderer.h"
#include "sales/discount.h"
#include "sales/sale_order.h"
#include "sales/menu_versions.h"
#include "sales/part_payment_journal.h"
#include "sales/payment_types.h"
#include "sales/transaction_file.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_menu_buttons.h"
#include "sales/ui/sale_screen.h"
#include "stock/sale_dispatch.h"
#include "stock/stock_table.h"
#include "store/damaged_file.h"
#include "store/settings.h"
#include "store/users.h"

#include <QWidget>

namespace zentova {

// The run in progress for the order list, and the payment marked over however the run ends.
class TSalePayment::TRunScope {
public:
    explicit TRunScope(TSalePayment& payment) : m_payment(payment) { m_payment.m_running = true; }
    ~TRunScope()
    {
        m_payment.m_run = nullptr;
        m_payment.m_running = false;
    }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TSalePayment& m_payment;
};

TSalePayment::TSalePayment(TSalePaymentParts parts)
    : m_parts(std::move(parts)), m_panel(new TPaymentPanel(m_parts.mainWindow))
{
}

TSalePayment::~TSalePayment() = default;

void TSalePayment::Install()
{
    TSaleScreenHooks& hooks = m_parts.saleScreen->Hooks();
    hooks.discount = [this] { Discount(); };
    hooks.cashUpLater = [this] { CashUpLater(); };
    hooks.cashUpNow = [this] { CashUpNow(); };
    hooks.payPendingRun = [this](const std::function<void()>& continuation) { PayPending(continuation); };
    hooks.orderTransInput = [this](TOrderTransInput plain) { return OrderTransInput(std::move(plain)); };
    hooks.payChosen = [this](std::vector<std::size_t> units) { PayChosen(std::move(units)); };
    hooks.payShares = [this](std::size_t shares) { PayShares(shares); };
    // A client's payment holds the token every other terminal waits for: the abandon time-out
    // ends it. A payment of a terminal on its own waits for its customer.
    if (m_parts.writeGrant.request)
        hooks.abandonPayment = [this] { return BackOut(); };
}

bool TSalePayment::BackOut()
{
    if (!m_running)
        return false;
    TTouchKeypadPanel* keypad = ActiveTouchKeypad();
    if (keypad && keypad == m_panel->Keypad() && keypad->State().Outcome() == TTouchOutcome::Pending)
        keypad->Press(TKeypadKey::No);
    else if (TPaymentTypePrompt* prompt = m_panel->TypePrompt(); prompt->Waiting() && !prompt->Labels().empty())
        prompt->Labels().back()->Click();
    // Otherwise it waits for the write grant, whose holder's own time-out gives it up.
    return true;
}

ordlisttype& TSalePayment::Order() const { return m_parts.tables->EditCurrentOrder(); }

void TSalePayment::Discount()
{
    if (m_running)
        return;
    TSaleScreen& screen = *m_parts.saleScreen;
    screen.SetSalesMenuEnabled(false);
    TDiscountHooks hooks;
    hooks.managerCheck = m_parts.managerCheck;
    hooks.askAmount = [&screen] { return AskDiscountAmount(screen.Panel()); };
    hooks.salesAlert = [](const std::string& text) { SMenAlert(text); };
    hooks.selectLine = [this](std::size_t line) { Order().selectedLine = OrderListRow(Order().lines, line); };
    hooks.redrawOrderList = [&screen] { screen.RefreshList(TScrollToEnd::Yes); };
    if (AddDiscount(Order(), hooks) == TDiscountOutcome::AlreadyDiscounted)
        screen.RefreshList(TScrollToEnd::No);
    // A sales alert keeps the menu off until it goes.
    if (SalesAlertText().empty())
        screen.SetSalesMenuEnabled(true);
}

bool TSalePayment::ServesNewLines()
{
    TSaleScreen& screen = *m_parts.saleScreen;
    return CheckStockGood(*m_parts.stock, Order(), screen.ReversedItems(), TStockCheck::Trial, [&screen] {
        screen.HoldSalesMenuForAlert();
        screen.RefreshList(TScrollToEnd::No);
    });
}

void TSalePayment::CashUpLater()
{
    if (m_running || !ServesNewLines())
        return;
    const std::size_t table = m_parts.tables->CurrentIndex();
    Order().payPending = true;
    m_parts.saleScreen->ConfirmChanges();
    if (m_parts.flow->CurrentScreen() == TScreenCode::Sales) {
        m_parts.tables->EditOrder(table).payPending = false;
        return;
    }
    // The table stays its owner's; its next opening starts the payment.
    PrintBill();
}

void TSalePayment::CashUpNow()
{
    if (m_running || !ServesNewLines())
        return;
    Order().payPending = true;
    // A paid sale has left the sale screen by the time the run ends.
    Start(TPayWay::CashUpNow, {});
}

void TSalePayment::PayPending(const std::function<void()>& continuation)
{
    if (m_running) {
        continuation();
        return;
    }
    Start(TPayWay::CashUpLater, [continuation](bool) { continuation(); });
}

void TSalePayment::PayChosen(std::vector<std::size_t> units)
{
    PaySplit(
        [units = std::move(units)](const transrec& bill, const TCategoryList& categories, const TReceiptTotalOf& totalOf) {
            return CutChosen(bill, units, categories, totalOf);
        },
        {});
}

void TSalePayment::PayShares(std::size_t shares)
{
    PaySplit(
        [shares](const transrec& bill, const TCategoryList& categories, const TReceiptTotalOf& totalOf) {
            return CutShare(bill, shares, categories, totalOf);
        },
        [this, shares](bool paid) {
            // The next share, while the table still has something to pay.
            if (paid && shares > 1 && m_parts.flow->CurrentScreen() == TScreenCode::Sales)
                PayShares(shares - 1);
        });
}

void TSalePayment::PaySplit(const TCut& cut, std::function<void(bool paid)> after)
{
    TSaleScreen& screen = *m_parts.saleScreen;
    if (m_running)
        return;
    if (screen.HasUnconfirmedChanges()) {
        SMenAlert(kConfirmBeforeSplit);
        screen.HoldSalesMenuForAlert();
        return;
    }
    TOrderTransInput input;
    input.now = Now();
    input.userName = OwnerName();
    const std::unique_ptr<transrec> bill = m_parts.tables->CurrentTrans(m_parts.settings->Record(), input);
    RemoveBlank(bill->order.lines);
    const TReceiptContext context = m_parts.receiptContext();
    const TReceiptTotalOf totalOf = [context](const transrec& sale) { return ReceiptTotals(sale, context).total; };
    TBillPart part = cut(*bill, *context.categories, totalOf);
    if (part.lines.empty() && part.cents == 0)
        return;
    ordlisttype& order = Order();
    m_split = TSplitPayment{order, std::move(part.rest), part.rounding};
    // The order list shows the part being paid; its lines are confirmed, so the payment takes no
    // stock and prints no kitchen ticket for them.
    order.lines = std::move(part.lines);
    order.lines.push_back({kNewLinesMarker, 0, 0, {}});
    order.selectedLine = 0;
    screen.RefreshList(TScrollToEnd::Yes);
    Start(TPayWay::CashUpNow, [this, after = std::move(after)](bool paid) {
        if (m_split && !paid) {
            // Not paid: the table's order as it was.
            Order() = m_split->original;
            m_parts.saleScreen->RefreshList(TScrollToEnd::Yes);
        }
        m_split.reset();
        if (after)
            after(paid);
    });
}

void TSalePayment::Start(TPayWay way, std::function<void(bool)> after)
{
    m_running = true;
    QWidget* screen = m_parts.saleScreen->Panel();
    screen->setEnabled(false);
    auto* thread = new TPayShowThread(
        way, m_parts.writeGrant, [this](TPayWay started) { return Pay(started); },
        [screen, after = std::move(after)](bool paid) {
            // Not paid: the order is open again on the sale screen.
            if (!paid)
                screen->setEnabled(true);
            if (after)
                after(paid);
        });
    thread->Resume();
}

bool TSalePayment::Pay(TPayWay way)
{
    const TRunScope scope(*this);
    // Raises "ShowGratuity ExecuteAfter Identification Failed." for a run of unknown origin.
    const bool promptGratuity = TPaymentRun::PromptsGratuity(m_parts.settings->Record(), way);
    m_parts.paymentTypes->ClearSelection();
    bool saved = false;
    TPaymentRun run(*m_parts.tables, m_parts.paymentTypes->Names(), promptGratuity, PaymentHooks(saved));
    m_run = &run;
    bool confirmed = false;
    try {
        confirmed = run.Run();
    } catch (const std::exception& failure) {
        // A file on the way that did not read or write (the sales counter, a journal): the run
        // ended as a cancel does, and the staff pay again once the fault is mended.
        qWarning("zentova: payment ended by a failure: %s", failure.what());
        TellSaleNotSaved(SaleNotSavedText(failure.what()));
    }
    // The panel was hidden with the fields the sale was saved with; the next payment starts empty.
    m_panel->ShowFields({}, {});
    m_parts.paymentTypes->ClearSelection();
    return confirmed && saved;
}

TPaymentHooks TSalePayment::PaymentHooks(bool& saved)
{
    TSaleScreen& screen = *m_parts.saleScreen;
    TPaymentPanel& panel = *m_panel;
    TPaymentHooks hooks;
    hooks.choosePaymentType = [this, &panel](const std::vector<std::string>& names) {
        const std::optional<std::size_t> chosen = panel.TypePrompt()->Choose(names);
        m_parts.paymentTypes->Select(chosen ? static_cast<int>(*chosen) : TPaymentTypes::kNoSelection);
        return chosen;
    };
    hooks.ask = [&panel](TKeypadPicture picture, const TPaymentFields&) {
        const TKeypadAnswer answer = AskPaymentKeypad(picture, nullptr, panel.Keypad());
        panel.ShowSummary(false);
        return answer;
    };
    hooks.showSummary = [&panel](const TPaymentFields& fields, const std::string& paymentType) {
        panel.ShowFields(fields, paymentType);
        panel.ShowSummary(true);
    };
    hooks.showPaymentPanel = [&panel](bool shown) {
        if (shown)
            panel.Start();
        else
            panel.hide();
    };
    hooks.redrawOrderList = [this, &panel, &screen](const TPaymentFields& fields) {
        panel.ShowFields(fields, m_run ? m_run->PaymentType() : std::string());
        screen.RefreshList(TScrollToEnd::Yes);
    };
    hooks.receiptTotal = [&screen] { return screen.OrderTotal(); };
    hooks.releaseWriteGrant = m_parts.writeGrant.release;
    hooks.storedCounter = [this] {
        // Gone after this terminal has seen sales (a lost share, a folder moved away), the file
        // would start the numbers again at 1.
        const TMissingFile missing =
            m_parts.tables->TransactionCounter() > 0 ? TMissingFile::Raises : TMissingFile::CountsZero;
        return StoredCounter(kSalesFileCode, missing);
    };
    hooks.dispatchGo = [this, &saved](const TPaymentFields& fields, const std::string& paymentType) {
        saved = SaveSale(fields, paymentType);
    };
    return hooks;
}

bool TSalePayment::SaveSale(const TPaymentFields& fields, const std::string& paymentType)
{
    TSaleScreen& screen = *m_parts.saleScreen;
    TOrderTransInput input;
    input.now = Now();
    input.userName = OwnerName();
    input.paymentType = paymentType;
    input.gratuity = fields.gratuity;
    input.tendered = fields.tendered;
    if (m_split && m_split->rounding == TPartRounding::DontRound)
        input.rounding = TRounding::DontRound;

    TSaleDispatchHooks hooks;
    hooks.removeCaptionBreaks = [&screen] { screen.Buttons().DeArrangeButtons(); };
    hooks.disableSalesMenu = [&screen] { screen.HoldSalesMenuForAlert(); };
    hooks.redrawOrderList = [&screen] { screen.RefreshList(TScrollToEnd::No); };
    const bool partOnly = m_split && HasItemLines(m_split->rest);
    // A part of the bill is two writes, the sale and then the table's order without it, which
    // the journal lets whoever finds it after a stop settle as one. So is a client's payment of a
    // table whose confirmed lines the server holds for every terminal.
    const std::size_t table = m_parts.tables->CurrentIndex();
    const bool journaled = m_split || (m_parts.writeGrant.request && HasConfirmedItems(Order().lines));
    if (journaled)
        hooks.beforeSaleFiles = [this, table, partOnly](const transrec& record) {
            BeginPartPayment({table, record.number, partOnly ? m_split->rest : TOrderLines{}});
            StopHereForTest("payment-journal");
        };
    hooks.markSaved = [&screen, partOnly] {
        if (!partOnly)
            screen.SetSaleSaved();
    };
    // The stock of this visit is settled by now; leaving only prints the kitchen tickets and
    // frees the table. A part paid leaves the rest open on the screen.
    hooks.leaveSaleScreen = [this, &screen, partOnly] {
        StopHereForTest("payment-sale");
        if (partOnly) {
            screen.PartPaid(m_split->rest);
            return;
        }
        if (m_split) {
            // The whole bill went in its last part: the kitchen has nothing new to hear of.
            TOrderLines paid = Order().lines;
            RemoveBlank(paid);
            screen.PartPaid(paid);
        }
        m_parts.flow->ChangeScreen(TScreenCode::Login);
    };
    hooks.printReceipt = [this](const transrec& record, const std::string& /*title*/) {
        // The receipt's document title is "Receipt " + number + 1, as the title given.
        if (TDocumentPrinter* printer = m_parts.printer ? m_parts.printer() : nullptr)
            PrintReceipt(record, m_parts.renderer(), m_parts.receiptContext(), *printer);
    };
    hooks.restoreButtons = [&screen] {
        screen.Panel()->setEnabled(true);
        screen.SetSalesMenuEnabled(true);
    };
    hooks.loadDefaultMenu = [this] {
        m_parts.menuVersions->CheckLoadUpdate(m_parts.menuVersions->DefaultVersion(), TMakeDefault::No);
    };
    hooks.saveFailed = [](const std::string& text) { TellSaleNotSaved(text); };
    // The sale takes the number the run holds.
    const std::uint32_t number = m_parts.tables->TransactionCounter();
    const bool saved = DispatchGo(*m_parts.tables, *m_parts.stock, m_parts.settings->Record(), std::move(input),
                                  screen.ReversedItems(), hooks);
    if (journaled)
        EndPaymentJournal(table);
    if (saved) {
        m_lastSaved = number;
        // After the receipt, and whether or not one was printed.
        TDocumentPrinter* printer = m_parts.printer ? m_parts.printer() : nullptr;
        if (printer && m_parts.paymentTypes->OpensDrawer(paymentType))
            printer->OpenCashDrawer();
    }
    else
        screen.Buttons().ArrangeButtons(TArrangeMode::KeepPositions);
    return saved;
}

void TSalePayment::TellSaleNotSaved(const std::string& text)
{
    // Never a mere warning: the staff must see it before they go on. A browser-ordering
    // instance has nobody to click an alert; its page shows the sales alert.
    if (DialogHost().IsBrowserOrderingInstance())
        SMenAlert(text);
    else
        alertuser(text, kSaleNotSavedTitle);
}

void TSalePayment::EndPaymentJournal(std::size_t table)
{
    try {
        EndPartPayment(table);
    } catch (const EInOutError& failure) {
        // Left behind, the journal would settle a later loss of this terminal by a stale part.
        TellDamage(std::string(failure.what()) + ". Remove it before the table is paid again.");
    }
}

void TSalePayment::PrintBill()
{
    TDocumentPrinter* printer = m_parts.printer ? m_parts.printer() : nullptr;
    if (!printer)
        return;
    TOrderTransInput input;
    input.now = Now();
    input.userName = OwnerName();
    const std::unique_ptr<transrec> bill = m_parts.tables->CurrentTrans(m_parts.settings->Record(), input);
    PrintReceipt(*bill, m_parts.renderer(), m_parts.receiptContext(), *printer);
}

TOrderTransInput TSalePayment::OrderTransInput(TOrderTransInput plain) const
{
    if (m_split && m_split->rounding == TPartRounding::DontRound)
        plain.rounding = TRounding::DontRound;
    if (!m_run)
        return plain;
    plain.paymentInProgress = true;
    plain.gratuity = m_run->Fields().gratuity;
    plain.tendered = m_run->Fields().tendered;
    plain.paymentType = m_run->PaymentType();
    return plain;
}

std::string TSalePayment::OwnerName() const
{
    const std::int16_t owner = m_parts.tables->CurrentOrder().owner;
    const TUserList& users = m_parts.users->Users();
    if (owner < 0 || static_cast<std::size_t>(owner) >= users.size())
        return {};
    return users[static_cast<std::size_t>(owner)].name;
}

TDateTime TSalePayment::Now() const
{
    return m_parts.now ? m_parts.now() : zentova::Now();
}

} // namespace zentova
