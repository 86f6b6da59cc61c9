// The arithmetic and the steps of paying an order: rounding of the receipt total, and the payment
// run from the payment type to the confirmation, with the prompts, the order list and the saving
// of the sale left to the caller's hooks. The screens are in sales/ui.
#pragma once

#include "common/touch_keypad_state.h"
#include "sales/tables.h"
#include "store/settings_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The receipt total under the rounding choice: to 0.10 or to 1.00, to nearest (ties to even) or,
// with `alwaysRoundDown`, towards minus infinity. "Don't Round" leaves it.
double RoundReceiptTotal(double total, TRounding rounding, bool alwaysRoundDown);

inline constexpr const char* kDontPay = "Don't Pay";
inline constexpr const char* kPaymentIdentificationFailed = "ShowGratuity ExecuteAfter Identification Failed.";

// How the payment was started; the gratuity prompt has a setting for each.
enum class TPayWay { CashUpNow, CashUpLater };

// The fields of the payment panel; kNotEntered where nothing was entered. Once entered, every
// amount is rounded to the cents the panel shows.
struct TPaymentFields {
    double total = 0;
    double gratuity = kNotEntered;
    double combinedTotal = 0;
    double tendered = kNotEntered;
    double change = 0;
};

// The confirmation panel's rows: "Total", "Gratuity", "Tot + Grat", "Tendered", "Change", "Type".
std::vector<std::pair<std::string, std::string>> PaymentSummary(const TPaymentFields& fields,
                                                                 const std::string& paymentType);

// The "Payment Type" prompt's labels, one per payment type and "Don't Pay" last, stacked below a
// template label: each lies the template's height plus the gap g lower than the one before, g
// being the designed space between the template's bottom and the panel's bottom, and the panel
// ends g below the last label.
struct TStackedLabels {
    std::vector<int> tops;
    int panelHeight = 0;
};
TStackedLabels StackLabels(int templateTop, int labelHeight, int panelHeight, std::size_t count);

struct TKeypadAnswer {
    bool ok = false;
    double number = 0;
};

struct TPaymentHooks {
    // The "Payment Type" prompt over these names, "Don't Pay" last: the index touched, none for
    // "Don't Pay".
    std::function<std::optional<std::size_t>(const std::vector<std::string>& names)> choosePaymentType;
    // A keypad prompt with the picture given (Gratuity, AmountTendered, ConfirmCashup).
    std::function<TKeypadAnswer(TKeypadPicture picture, const TPaymentFields& fields)> ask;
    // The confirmation panel before the confirm prompt.
    std::function<void(const TPaymentFields& fields, const std::string& paymentType)> showSummary;
    std::function<void(bool shown)> showPaymentPanel;
    // Redraws the order list; the receipt total is computed by the redraw.
    std::function<void(const TPaymentFields& fields)> redrawOrderList;
    std::function<double()> receiptTotal;
    // A client terminal asks the server for the write grant and waits for it, and releases it.
    std::function<void()> acquireWriteGrant;
    std::function<void()> releaseWriteGrant;
    // The sales counter as the shared sales file holds it, read once the write is granted: the
    // run numbers from it rather than from what this terminal last heard, so that a terminal
    // that started or joined late never gives out a number already in the file.
    std::function<std::uint32_t()> storedCounter;
    // Saves the paid sale; the fields and the payment type are those confirmed.
    std::function<void(const TPaymentFields& fields, const std::string& paymentType)> dispatchGo;
};

// One payment of the current order. At most one runs per terminal; the transaction counter is
// one higher while it runs.
class TPaymentRun {
public:
    TPaymentRun(TTables& tables, std::vector<std::string> paymentTypes, bool promptGratuity, TPaymentHooks hooks);

    // The gratuity prompt setting for the way the run was started.
    static bool PromptsGratuity(const TSettingsRecord& settings, TPayWay way);

    // Runs to the end; true when the sale was paid and saved, false when it was cancelled (the
    // order stays open and the counter is back). A hook that raises before the sale is handed on
    // ends the run as a cancel does (the grant given back too) and the failure goes on to the
    // caller.
    bool Run();

    const TPaymentFields& Fields() const { return m_fields; }
    // The payment type chosen; empty when none is.
    const std::string& PaymentType() const { return m_paymentType; }

private:
    enum class TStep { PaymentType, Gratuity, Tendered, Confirm, Paid, Cancelled };

    TStep Next(TStep step);
    TStep ChoosePaymentType();
    TStep AskGratuity();
    TStep AskTendered();
    TStep AskConfirmation();
    void Redraw() const;
    void ResetFields();
    void Finish();

    TTables& m_tables;
    std::vector<std::string> m_paymentTypes;
    bool m_promptGratuity;
    TPaymentHooks m_hooks;
    TPaymentFields m_fields;
    // The total and the gratuity in the cents shown, once the gratuity is known.
    std::int64_t m_totalCents = 0;
    std::int64_t m_gratuityCents = 0;
    std::string m_paymentType;
    bool m_typeOffered = false;
    bool m_gratuityPassed = false;
};

} // namespace zentova
