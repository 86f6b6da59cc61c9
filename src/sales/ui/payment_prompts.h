// The payment's prompts on the screen: the "Payment Type" panel with one touch label per payment
// type, and the keypad prompts of the payment and the discount. The steps are sales/payment.h.
#pragma once

#include "sales/discount.h"
#include "sales/payment.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace zentova {

class TClickArea;
class TTouchKeypadPanel;

// The "Payment Type" panel. Its template label gives the position, size and font of the labels;
// the panel grows to hold them all.
class TPaymentTypePrompt : public QWidget {
public:
    explicit TPaymentTypePrompt(QWidget* parent = nullptr);

    QLabel* TemplateLabel() const { return m_template; }
    // Shows the names and "Don't Pay" and waits for a touch (window messages and the hand-over
    // queue keep running):
    // the index of the name touched, none for "Don't Pay" or when the panel is hidden.
    std::optional<std::size_t> Choose(const std::vector<std::string>& names);
    // A Choose waits for its answer. Shown or not: a browser-ordering instance never shows its
    // window, and its prompts wait all the same.
    bool Waiting() const { return m_waiting && !m_answered; }
    // The labels of the last Choose, "Don't Pay" last.
    const std::vector<TClickArea*>& Labels() const { return m_labels; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void Answer(std::optional<std::size_t> choice);

    QLabel* m_template = nullptr;
    int m_designedHeight = 0;
    std::vector<TClickArea*> m_labels;
    bool m_waiting = false;
    bool m_answered = false;
    std::optional<std::size_t> m_choice;
};

// The keypad prompt of a payment step (Gratuity, AmountTendered, ConfirmCashup); no title. On
// `keypad` when given (the payment panel's), else on a keypad of its own.
TKeypadAnswer AskPaymentKeypad(TKeypadPicture picture, QWidget* disablePanel, TTouchKeypadPanel* keypad = nullptr);
// The "Discount Amount" prompt in discount mode; none after Cancel.
std::optional<TDiscountEntry> AskDiscountAmount(QWidget* disablePanel);

} // namespace zentova
