// The payment panel over the sale screen's menu area while an order is paid: the keypad of the
// payment's prompts, the "Payment Type" prompt, and the summary of the payment fields shown for
// the confirmation. The steps that drive it are sales/payment.h.
#pragma once

#include "sales/payment.h"

#include <QWidget>

#include <array>
#include <string>

class QLabel;

namespace zentova {

class TPaymentTypePrompt;
class TTouchKeypadPanel;

class TPaymentPanel : public QWidget {
public:
    // The summary's value labels, one per row of PaymentSummary, by object name.
    static constexpr std::array<const char*, 6> kSummaryNames{"paytotallab",  "paygratuitylab", "paytotgratlab",
                                                              "paytenderedlab", "paychangelab",  "paytypelab"};

    explicit TPaymentPanel(QWidget* parent);

    TTouchKeypadPanel* Keypad() const { return m_keypad; }
    TPaymentTypePrompt* TypePrompt() const { return m_typePrompt; }

    // A new payment: the keypad at the first picture with an empty entry under the title
    // "Gratuity", the summary hidden; the panel shows over everything of its parent.
    void Start();
    // The fields as they stand, in the summary's rows.
    void ShowFields(const TPaymentFields& fields, const std::string& paymentType);
    void ShowSummary(bool shown);
    QWidget* Summary() const { return m_summary; }
    // The text of a summary row by its caption ("Total" ... "Type"); empty for no such row.
    std::string SummaryText(const std::string& caption) const;

private:
    TTouchKeypadPanel* m_keypad;
    TPaymentTypePrompt* m_typePrompt;
    QWidget* m_summary;
    std::array<QLabel*, kSummaryNames.size()> m_captions{};
    std::array<QLabel*, kSummaryNames.size()> m_values{};
};

} // namespace zentova
