// Rounding of the receipt total and the steps of the payment run.
#include "sales/payment.h"

#include "common/exception.h"
#include "common/number_text.h"
#include "common/rounding.h"

#include <utility>

namespace zentova {

double RoundReceiptTotal(double total, TRounding rounding, bool alwaysRoundDown)
{
    const int choice = static_cast<int>(rounding);
    // A choice beyond "Nearest 100 Cents" (a damaged byte of a file) is none the till knows;
    // taken as a digit it would round to tens.
    if (choice <= 0 || choice > static_cast<int>(TRounding::Nearest100Cents))
        return total;
    // The guard puts the previous mode (to-nearest) back however RoundTo ends.
    TRoundingModeGuard mode(alwaysRoundDown ? TRoundingMode::Downward : TRoundingMode::ToNearest);
    return RoundTo(choice - 2, total);
}

std::vector<std::pair<std::string, std::string>> PaymentSummary(const TPaymentFields& fields,
                                                                 const std::string& paymentType)
{
    return {{"Total", DoubleToStr(fields.total)},
            {"Gratuity", DoubleToStr(fields.gratuity)},
            {"Tot + Grat", DoubleToStr(fields.combinedTotal)},
            {"Tendered", DoubleToStr(fields.tendered)},
            {"Change", DoubleToStr(fields.change)},
            {"Type", paymentType}};
}

TStackedLabels StackLabels(int templateTop, int labelHeight, int panelHeight, std::size_t count)
{
    const int gap = panelHeight - (templateTop + labelHeight);
    TStackedLabels labels;
    labels.panelHeight = panelHeight;
    for (std::size_t i = 0; i < count; ++i) {
        labels.tops.push_back(templateTop + static_cast<int>(i) * (labelHeight + gap));
        labels.panelHeight = labels.tops.back() + labelHeight + gap;
    }
    return labels;
}

TPaymentRun::TPaymentRun(TTables& tables, std::vector<std::string> paymentTypes, bool promptGratuity,
                         TPaymentHooks hooks)
    : m_tables(tables), m_paymentTypes(std::move(paymentTypes)), m_promptGratuity(promptGratuity),
      m_hooks(std::move(hooks))
{
}

bool TPaymentRun::PromptsGratuity(const TSettingsRecord& settings, TPayWay way)
{
    switch (way) {
    case TPayWay::CashUpNow:
        return settings.gratuityPromptCashUpNow;
    case TPayWay::CashUpLater:
        return settings.gratuityPromptCashUpLater;
    }
    throw Exception(kPaymentIdentificationFailed);
}

bool TPaymentRun::Run()
{
    if (m_hooks.acquireWriteGrant)
        m_hooks.acquireWriteGrant();
    bool counterRaised = false;
    TStep step = TStep::PaymentType;
    try {
        // The others learn only the step of one: they take the file's counter when they pay.
        if (m_hooks.storedCounter)
            m_tables.SetTransactionCounter(m_hooks.storedCounter());
        m_tables.ChangeTmax(m_tables.TransactionCounter() + 1);
        counterRaised = true;
        ResetFields();
        if (m_hooks.showPaymentPanel)
            m_hooks.showPaymentPanel(true);
        while (step != TStep::Paid && step != TStep::Cancelled)
            step = Next(step);
    } catch (...) {
        // A failure before the sale was handed on (the sales file that does not read) ends the
        // run as a cancel does: the order open, the counter back, the grant given back.
        m_tables.EditCurrentOrder().payPending = false;
        if (m_hooks.showPaymentPanel)
            m_hooks.showPaymentPanel(false);
        ResetFields();
        if (counterRaised)
            m_tables.ChangeTmax(m_tables.TransactionCounter() - 1);
        Finish();
        throw;
    }

    m_tables.EditCurrentOrder().payPending = false;
    if (m_hooks.showPaymentPanel)
        m_hooks.showPaymentPanel(false);
    if (step == TStep::Paid) {
        if (m_hooks.dispatchGo)
            m_hooks.dispatchGo(m_fields, m_paymentType);
        ResetFields();
    } else {
        ResetFields();
        Redraw();
        m_tables.ChangeTmax(m_tables.TransactionCounter() - 1);
    }
    Finish();
    return step == TStep::Paid;
}

TPaymentRun::TStep TPaymentRun::Next(TStep step)
{
    switch (step) {
    case TStep::PaymentType:
        return ChoosePaymentType();
    case TStep::Gratuity:
        return AskGratuity();
    case TStep::Tendered:
        return AskTendered();
    case TStep::Confirm:
        return AskConfirmation();
    case TStep::Paid:
    case TStep::Cancelled:
        break;
    }
    return step;
}

TPaymentRun::TStep TPaymentRun::ChoosePaymentType()
{
    m_paymentType.clear();
    std::optional<std::size_t> chosen;
    if (m_paymentTypes.size() > 1) {
        if (m_hooks.choosePaymentType)
            chosen = m_hooks.choosePaymentType(m_paymentTypes);
    } else if (m_paymentTypes.size() == 1 && !m_typeOffered) {
        // A single payment type needs no question, but only the first time round: coming back
        // here means the user backed out of the payment.
        chosen = 0;
    }
    m_typeOffered = true;
    if (!chosen || *chosen >= m_paymentTypes.size())
        return TStep::Cancelled;
    m_paymentType = m_paymentTypes[*chosen];
    return TStep::Gratuity;
}

TPaymentRun::TStep TPaymentRun::AskGratuity()
{
    m_fields.gratuity = kNotEntered;
    Redraw();
    if (m_promptGratuity) {
        const TKeypadAnswer answer = m_hooks.ask(TKeypadPicture::Gratuity, m_fields);
        if (!answer.ok)
            return TStep::PaymentType;
        m_fields.gratuity = answer.number;
    } else {
        // Without the prompt a return here (a cancelled amount tendered) backs out further.
        if (m_gratuityPassed)
            return TStep::PaymentType;
        m_fields.gratuity = 0;
    }
    m_gratuityPassed = true;
    // From here on every amount is the cents the panel shows: the cashier tenders what the
    // screen says, and the change and the stored amounts are those same cents.
    m_totalCents = ShownCents(m_hooks.receiptTotal ? m_hooks.receiptTotal() : 0);
    m_gratuityCents = ShownCents(m_fields.gratuity);
    m_fields.total = CentsToMoney(m_totalCents);
    m_fields.gratuity = CentsToMoney(m_gratuityCents);
    m_fields.combinedTotal = CentsToMoney(m_totalCents + m_gratuityCents);
    return TStep::Tendered;
}

TPaymentRun::TStep TPaymentRun::AskTendered()
{
    for (;;) {
        const TKeypadAnswer answer = m_hooks.ask(TKeypadPicture::AmountTendered, m_fields);
        if (!answer.ok) {
            m_fields.tendered = kNotEntered;
            return TStep::Gratuity;
        }
        const std::int64_t tendered = ShownCents(answer.number);
        if (tendered >= m_totalCents + m_gratuityCents) {
            m_fields.tendered = CentsToMoney(tendered);
            return TStep::Confirm;
        }
    }
}

TPaymentRun::TStep TPaymentRun::AskConfirmation()
{
    m_fields.change = CentsToMoney(ShownCents(m_fields.tendered) - m_totalCents - m_gratuityCents);
    if (m_hooks.showSummary)
        m_hooks.showSummary(m_fields, m_paymentType);
    const TKeypadAnswer answer = m_hooks.ask(TKeypadPicture::ConfirmCashup, m_fields);
    if (!answer.ok) {
        m_fields.tendered = kNotEntered;
        return TStep::Tendered;
    }
    return TStep::Paid;
}

void TPaymentRun::Redraw() const
{
    if (m_hooks.redrawOrderList)
        m_hooks.redrawOrderList(m_fields);
}

void TPaymentRun::ResetFields()
{
    m_fields.gratuity = kNotEntered;
    m_fields.tendered = kNotEntered;
    m_fields.combinedTotal = 0;
    m_fields.change = 0;
}

void TPaymentRun::Finish()
{
    if (m_hooks.releaseWriteGrant)
        m_hooks.releaseWriteGrant();
    m_paymentType.clear();
}

} // namespace zentova
