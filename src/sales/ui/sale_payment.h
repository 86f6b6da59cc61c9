// Paying from the sale screen: the "Discount" button, "Cash Up Later" (confirm, print the bill,
// pay on the next opening of the table), "Cash Up Now", and the payment run on the payment panel
// that ends in saving the sale. The steps themselves are sales/discount.h, sales/payment.h and
// stock/sale_dispatch.h; this gives them the screen's prompts, order list and printer.
#pragma once

#include "common/date_time.h"
#include "sales/bill_split.h"
#include "sales/pay_show_thread.h"
#include "sales/tables.h"
#include "sales/ui/sales_road_parts.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zentova {

inline constexpr const char* kConfirmBeforeSplit = "Confirm the new items before splitting the bill.";

class TDocumentPrinter;
class TMenuVersions;
class TPaymentPanel;
class TPaymentTypes;
class TReceiptRenderer;
class TSaleScreen;
class TSettings;
class TStockTable;
struct TReceiptContext;

// The main window is the payment panel's parent; the panel lies over the sale screen's menu area.
struct TSalePaymentParts : TSalesRoadParts {
    TSaleScreen* saleScreen = nullptr;
    TSettings* settings = nullptr;
    TStockTable* stock = nullptr;
    TPaymentTypes* paymentTypes = nullptr;
    TMenuVersions* menuVersions = nullptr;
    std::function<const TReceiptRenderer&()> renderer;
    // What a receipt of the loaded menu is rendered with.
    std::function<TReceiptContext()> receiptContext;
    // Where receipts and bills go (none prints nothing).
    std::function<TDocumentPrinter*()> printer;
    // The network time.
    std::function<TDateTime()> now;
    // The manager's consent to a discount (the prompt and its message are the callee's).
    std::function<bool()> managerCheck;
    TWriteGrant writeGrant;
};

class TSalePayment {
public:
    explicit TSalePayment(TSalePaymentParts parts);
    ~TSalePayment();
    TSalePayment(const TSalePayment&) = delete;
    TSalePayment& operator=(const TSalePayment&) = delete;

    // Gives the sale screen its discount, cash-up and pay-pending hooks.
    void Install();

    // The buttons.
    void Discount();
    void CashUpLater();
    void CashUpNow();
    // The sale screen opened an order that waits for payment: the run of a cash-up later, then
    // `continuation` whatever the outcome.
    void PayPending(const std::function<void()>& continuation);
    // "Split Bill": the confirmed units chosen are paid through the normal payment as one sale;
    // the rest stays open. "Split Evenly": one share after the other until all are paid or one
    // is not. Both wait for the order's new lines and reversals to be confirmed first.
    void PayChosen(std::vector<std::size_t> units);
    void PayShares(std::size_t shares);

    // The payment itself, on the main thread (TPayShowThread hands it over): true when the sale
    // was paid and saved.
    bool Pay(TPayWay way);
    // A payment has been started and has not ended yet.
    bool Running() const { return m_running; }
    // The abandon time-out's step on a payment: cancels the prompt that is open (the keypad's
    // "N", the payment type's "Don't Pay"); true while the payment runs.
    bool BackOut();
    // The number of the sale this terminal saved last; none before its first.
    std::optional<std::uint32_t> LastSavedNumber() const { return m_lastSaved; }
    TPaymentPanel& Panel() const { return *m_panel; }

private:
    class TRunScope;
    // A part of the bill being paid: the order as it was, and what stays on the table.
    struct TSplitPayment {
        ordlisttype original;
        TOrderLines rest;
        TPartRounding rounding = TPartRounding::DontRound;
    };
    using TCut = std::function<TBillPart(const transrec& bill, const TCategoryList& categories, const TReceiptTotalOf& totalOf)>;
    void PaySplit(const TCut& cut, std::function<void(bool paid)> after);

    ordlisttype& Order() const;
    // The check before either cash-up way: the new lines can be served.
    bool ServesNewLines();
    void Start(TPayWay way, std::function<void(bool paid)> after);
    TPaymentHooks PaymentHooks(bool& saved);
    bool SaveSale(const TPaymentFields& fields, const std::string& paymentType);
    // "Sale Not Saved" with what the staff read.
    static void TellSaleNotSaved(const std::string& text);
    // Removes the journal of the part just paid or failed; a journal that stays is told.
    void EndPaymentJournal(std::size_t table);
    void PrintBill();
    TOrderTransInput OrderTransInput(TOrderTransInput plain) const;
    std::string OwnerName() const;
    TDateTime Now() const;

    TSalePaymentParts m_parts;
    TPaymentPanel* m_panel;
    bool m_running = false;
    // The run in progress; the order list shows its fields.
    const TPaymentRun* m_run = nullptr;
    std::optional<std::uint32_t> m_lastSaved;
    std::optional<TSplitPayment> m_split;
};

} // namespace zentova
