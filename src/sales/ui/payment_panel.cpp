// The payment panel: keypad, payment-type prompt and the confirmation summary.
#include "sales/ui/payment_panel.h"

#include "common/ui/touch_keypad.h"
#include "common/ui/widget_text.h"
#include "sales/button_layout.h"
#include "sales/ui/payment_prompts.h"

#include <QLabel>

namespace zentova {

namespace {

// Each summary row is one caption and value pair 26 pixels high in a 300-pixel-wide box. The
// caption takes the left 150 pixels and the value the right 150, so six rows would make the
// summary 156 pixels high.
constexpr int kSummaryRowHeight = 26;
constexpr int kSummaryWidth = 300;
constexpr int kSummaryFontPixels = 18;

} // namespace

TPaymentPanel::TPaymentPanel(QWidget* parent)
    : QWidget(parent), m_keypad(new TTouchKeypadPanel(this)), m_typePrompt(new TPaymentTypePrompt(this)),
      m_summary(new QWidget(this))
{
    setObjectName("paypanel");
    setAccessibleName("Payment");
    setAutoFillBackground(true);
    setGeometry(kMenuAreaLeft, kMenuAreaTop, kMenuAreaWidth, kMenuAreaHeight);

    m_keypad->adjustSize();
    m_keypad->move((width() - m_keypad->width()) / 2, 8);

    m_summary->setObjectName("paysummarypanel");
    m_summary->setAccessibleName("Summary");
    // PaymentSummary is called with empty fields only to get the captions and the number of rows.
    // The values are filled in later by ShowFields, and the row order here decides which
    // kSummaryNames object name each value label gets.
    const std::vector<std::pair<std::string, std::string>> rows = PaymentSummary({}, {});
    QFont font = m_summary->font();
    font.setPixelSize(kSummaryFontPixels);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Rows are stacked from the top of the summary, so row 2 starts at 2 × 26 = 52.
        const int top = static_cast<int>(row) * kSummaryRowHeight;
        m_captions[row] = new QLabel(ToQString(rows[row].first), m_summary);
        m_captions[row]->setGeometry(0, top, kSummaryWidth / 2, kSummaryRowHeight);
        m_captions[row]->setFont(font);
        m_values[row] = new QLabel(m_summary);
        m_values[row]->setObjectName(kSummaryNames[row]);
        m_values[row]->setAccessibleName(ToQString(rows[row].first));
        m_values[row]->setGeometry(kSummaryWidth / 2, top, kSummaryWidth / 2, kSummaryRowHeight);
        m_values[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values[row]->setFont(font);
    }
    m_summary->resize(kSummaryWidth, static_cast<int>(rows.size()) * kSummaryRowHeight);
    // The summary is centred by its fixed width and sits 16 pixels below the keypad's bottom edge,
    // so the keypad must be sized and moved first.
    m_summary->move((width() - kSummaryWidth) / 2, m_keypad->geometry().bottom() + 16);
    m_summary->hide();

    // The prompt is centred by its designed width. Choose changes only its height, so the centring
    // still holds.
    m_typePrompt->move((width() - m_typePrompt->width()) / 2, 40);
    m_typePrompt->hide();
    hide();
}

// The keypad is started with the ManagerPassword picture. ShowFields with empty fields resets the
// values left from an earlier payment before the panel is shown.
void TPaymentPanel::Start()
{
    TTouchKeypadOptions options;
    options.picture = TKeypadPicture::ManagerPassword;
    m_keypad->Start("Gratuity", options);
    ShowFields({}, {});
    m_summary->hide();
    show();
    raise();
}

void TPaymentPanel::ShowFields(const TPaymentFields& fields, const std::string& paymentType)
{
    const std::vector<std::pair<std::string, std::string>> rows = PaymentSummary(fields, paymentType);
    // The loop is bounded by both the row count and the label count. Extra rows are ignored, and
    // labels past the last row keep their old text.
    for (std::size_t row = 0; row < rows.size() && row < m_values.size(); ++row)
        m_values[row]->setText(ToQString(rows[row].second));
}

void TPaymentPanel::ShowSummary(bool shown)
{
    m_summary->setVisible(shown);
}

std::string TPaymentPanel::SummaryText(const std::string& caption) const
{
    // Captions are compared in order and the first match wins.
    for (std::size_t row = 0; row < m_captions.size(); ++row)
        if (ToText(m_captions[row]->text()) == caption)
            return ToText(m_values[row]->text());
    return {};
}

} // namespace zentova
