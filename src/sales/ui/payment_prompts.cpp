// The payment-type panel and the keypad prompts of the payment and the discount.
#include "sales/ui/payment_prompts.h"

#include "common/implicit_sync.h"
#include "common/ui/click_area.h"
#include "common/ui/modal_cover.h"
#include "common/ui/touch_keypad.h"

#include <QLabel>

namespace zentova {

namespace {

constexpr int kDesignedWidth = 240;
constexpr int kDesignedHeight = 90;
// The template leaves a 16-pixel margin on both sides of the 240-pixel design (16 + 208 + 16).
constexpr QRect kTemplateGeometry{16, 16, 208, 58};
constexpr const char* kPaymentTypeTitle = "Payment Type";

} // namespace

TPaymentTypePrompt::TPaymentTypePrompt(QWidget* parent) : QWidget(parent)
{
    setObjectName("paytypepanel");
    setAccessibleName(kPaymentTypeTitle);
    // Opaque and framed: the keypad lies beneath it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#paytypepanel { background: white; border: 2px solid black; }");
    setFocusPolicy(Qt::StrongFocus);
    resize(kDesignedWidth, kDesignedHeight);
    // The designed height is kept apart from the widget's height because Choose resizes the panel.
    // Each later call still stacks its labels against the original 90 pixels.
    m_designedHeight = kDesignedHeight;
    m_template = new QLabel(this);
    m_template->setObjectName("paytypelabel");
    m_template->setGeometry(kTemplateGeometry);
    m_template->setAlignment(Qt::AlignCenter);
    m_template->hide();
}

std::optional<std::size_t> TPaymentTypePrompt::Choose(const std::vector<std::string>& names)
{
    // The labels of the previous Choose are deleted on a later pass of the event loop rather than
    // at once.
    for (TClickArea* label : m_labels)
        label->deleteLater();
    m_labels.clear();

    const QRect area = m_template->geometry();
    // One slot more than the names gives the trailing "Don't Pay" label. For example, three names
    // give four labels placed at stacked.tops[0] to stacked.tops[3].
    const TStackedLabels stacked = StackLabels(area.top(), area.height(), m_designedHeight, names.size() + 1);
    for (std::size_t i = 0; i <= names.size(); ++i) {
        const QString caption = QString::fromLatin1(i < names.size() ? names[i] : std::string(kDontPay));
        auto* label = new TClickArea(QString("paytype%1").arg(i), caption, this);
        label->setText(caption);
        label->setFont(m_template->font());
        label->setAlignment(m_template->alignment());
        label->setGeometry(area.left(), stacked.tops[i], area.width(), area.height());
        label->show();
        // The choice stays empty for the last label, so touching "Don't Pay" answers none, just as
        // hiding the panel does.
        std::optional<std::size_t> choice;
        if (i < names.size())
            choice = i;
        QObject::connect(label, &TClickArea::clicked, this, [this, choice] { Answer(choice); });
        m_labels.push_back(label);
    }
    resize(width(), stacked.panelHeight);

    // The choice is reset before the wait so that an answer from an earlier call cannot be
    // returned.
    m_choice.reset();
    // While it asks, nothing beneath it takes a touch or a key.
    const TModalCover cover(*this, kPaymentTypeTitle, "paytype");
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // Workers waiting on the main thread (a browser's page request among them) keep moving.
    m_answered = false;
    m_waiting = true;
    ModalWaitUntil([this] { return m_answered; });
    m_waiting = false;
    hide();
    return m_choice;
}

void TPaymentTypePrompt::Answer(std::optional<std::size_t> choice)
{
    // The choice is stored before the panel hides. The hide then runs hideEvent, which finds
    // m_answered already set.
    m_choice = choice;
    m_answered = true;
    // Gone at the touch, not when the wait next looks: what is drawn meanwhile (a browser's page)
    // already shows the step after.
    hide();
}

void TPaymentTypePrompt::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_waiting)
        m_answered = true;
}

TKeypadAnswer AskPaymentKeypad(TKeypadPicture picture, QWidget* disablePanel, TTouchKeypadPanel* keypad)
{
    TTouchKeypadOptions options;
    // Every picture other than Gratuity and AmountTendered, ConfirmCashup among them, gets the
    // ConfirmCashup options. The prompt is shown with an empty title.
    switch (picture) {
    case TKeypadPicture::Gratuity:
        options = TTouchKeypadOptions::Gratuity();
        break;
    case TKeypadPicture::AmountTendered:
        options = TTouchKeypadOptions::AmountTendered();
        break;
    default:
        options = TTouchKeypadOptions::ConfirmCashup();
        break;
    }
    const TTouchGetResult result = TouchGet(keypad, "", disablePanel, options);
    // Only an Ok outcome counts as accepted, but the typed number is passed on whatever the
    // outcome.
    return {result.outcome == TTouchOutcome::Ok, result.number};
}

std::optional<TDiscountEntry> AskDiscountAmount(QWidget* disablePanel)
{
    const TTouchGetResult result = TouchGet("Discount Amount", disablePanel, TTouchKeypadOptions::DiscountAmount());
    if (result.outcome != TTouchOutcome::Ok)
        return std::nullopt;
    // Percent mode gives a percentage discount; every other mode gives a fixed amount.
    return TDiscountEntry{result.number,
                          result.mode == TKeypadMode::Percent ? TDiscountKind::Percent : TDiscountKind::Amount};
}

} // namespace zentova
