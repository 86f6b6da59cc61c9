// The receipt settings screen.
#include "printing/ui/receipt_settings_screen.h"

#include "common/date_time.h"
#include "common/timer_scale.h"
#include "common/ui/click_area.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/touch_keypad.h"
#include "common/ui/typed_change_box.h"
#include "common/ui/widget_text.h"
#include "printing/receipt_header.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/payment_types_window.h"
#include "store/currency_symbol.h"
#include "store/number_of_tables.h"
#include "store/ui/manager_access.h"
#include "store/users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

// The panel is 720 by 470; the receipt preview runs from x 480 to 16 short of the right edge, 224
// wide and 438 high.
constexpr int kPanelWidth = 720;
constexpr int kPanelHeight = 470;
constexpr int kPreviewLeft = 480;

// Converts a pixel-sized font to points: 16 px is 16 * 72 / 96 = 12 pt.
constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;

// The font dialog shows sizes in points, and lists the families that are installed: a stored
// name that another face stands in for ("Arial") is shown as that face.
QFont DialogFont(const TFontDescription& description)
{
    QFont font(ToQString(description.family), description.pointSize);
    // Weights outside QFont's 1 to 1000 scale are clamped into it before the cast.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    font.setFamily(QFontInfo(font).family());
    return font;
}

// The chosen font as the settings keep it; the dialog has no colour, so the colour stays.
TFontDescription ChosenFont(const QFont& font, std::uint32_t colour)
{
    TFontDescription description;
    description.family = ToText(font.family());
    // QFont reports pointSize -1 for a pixel-sized font; then pixels convert to points, taking at
    // least 1 px, so 1 px gives lround(0.75) = 1 pt.
    description.pointSize =
        font.pointSize() > 0 ? font.pointSize()
                             : static_cast<int>(std::lround(static_cast<double>(std::max(font.pixelSize(), 1)) *
                                                            kPointsPerInch / kPixelsPerInch));
    description.weight = font.weight();
    description.italic = font.italic();
    description.underline = font.underline();
    description.strikeOut = font.strikeOut();
    description.colour = colour;
    return description;
}

// Adds a caption at x 30 and a 250-wide box at x 190 on row `top`; the label's name swaps the box
// name's last three letters for "lab", so "rgnhead1box" gives "rgnhead1lab".
QLineEdit* AddEdit(QWidget* parent, const char* name, const char* caption, int top)
{
    auto* label = new QLabel(QString(caption) + ":", parent);
    label->setObjectName(QString(name).chopped(3) + "lab");
    label->setGeometry(30, top, 150, 22);
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setAccessibleName(caption);
    box->setGeometry(190, top, 250, 22);
    label->setBuddy(box);
    return box;
}

} // namespace

// The parts are held by value; the panel reads and changes settings, payment types, users, tables
// and sales through the pointers they carry.
TReceiptSettingsPanel::TReceiptSettingsPanel(TReceiptSettingsParts parts, QWidget* parent)
    : TEditPanel(parent), m_parts(parts)
{
    setObjectName("rgnpanel");
    resize(kPanelWidth, kPanelHeight);

    // Made first, so every later child is stacked above this full-panel background.
    auto* background = new QLabel(this);
    background->setObjectName("rgnbkxpb");
    background->setGeometry(rect());
    auto* heading = new QLabel(kReceiptSettingsHeading, this);
    heading->setObjectName("rgnheadxpr");
    heading->setGeometry(16, 12, kPreviewLeft - 32, 40);

    m_line1 = AddEdit(this, "rgnhead1box", "Header Line 1", 64);
    m_line2 = AddEdit(this, "rgnhead2box", "Header Line 2", 96);
    // The header lines are kept when the screen is left; typing only marks the screen changed.
    TTypedChangeBox::Attach(m_line1, [this] { MarkChanged(); });
    TTypedChangeBox::Attach(m_line2, [this] { MarkChanged(); });

    auto* roundCaption = new QLabel("Round To:", this);
    roundCaption->setObjectName("rgnroundlab");
    roundCaption->setGeometry(30, 136, 150, 22);
    m_rounding = new QComboBox(this);
    m_rounding->setObjectName("rgnroundbox");
    m_rounding->setAccessibleName("Round To");
    m_rounding->addItems({"Don't Round", "Nearest 10 Cents", "Nearest 100 Cents"});
    m_rounding->setGeometry(190, 136, 250, 24);
    roundCaption->setBuddy(m_rounding);
    // While ShowValues fills the boxes, or when the box is cleared to -1, nothing is written;
    // otherwise the index is taken as TRounding: 0 Don't Round, 1 Nearest 10 Cents, 2 Nearest 100
    // Cents.
    connect(m_rounding, &QComboBox::currentIndexChanged, this, [this](int choice) {
        if (ShowingValues() || choice < 0)
            return;
        m_parts.settings->Change(
            [choice](TSettingsRecord& record) { record.rounding = static_cast<TRounding>(choice); });
        MarkChanged();
    });
    TSettings& settings = *m_parts.settings;
    const auto redraw = [this] { RedrawPreview(); };
    // These three boxes are given only RedrawPreview, unlike the rounding box, which calls
    // MarkChanged itself.
    m_roundDown = AddSettingBox(settings, "rgndownbox", "Always Round Down", {190, 166, 250, 24},
                                &TSettingsRecord::alwaysRoundDown, redraw);
    m_gratuityNow = AddSettingBox(settings, "rgngratnowbox", "Prompt during immediate cash-up (Cash-Up Now).",
                                  {30, 204, 420, 24}, &TSettingsRecord::gratuityPromptCashUpNow, redraw);
    m_gratuityLater = AddSettingBox(settings, "rgngratlaterbox", "Prompt during delayed cash-up (Cash-Up Later).",
                                    {30, 232, 420, 24}, &TSettingsRecord::gratuityPromptCashUpLater, redraw);

    AddLink("rgnfontxpt", "Change Receipt Font", 276, [this] { ChangeFontClicked(); });
    AddLink("rgntablesxpt", "Change Number Of Tables", 304, [this] { ChangeTablesClicked(); });
    AddLink("rgnpaytypesxpt", "Setup Payment Types", 332, [this] { PaymentTypesClicked(); });
    AddLink("rgnvatxpt", "Setup VAT + S. Tax Master File", 360, [this] {
        // Nothing happens until the screen sets a link handler; the screen's handler changes to
        // the VAT screen.
        if (m_onLink)
            m_onLink(TScreenCode::VAT);
    });
    // Only where the locale gives no currency symbol for the payment keypads.
    m_currencyLink = AddLink("rgncurrencyxpt", kCurrencySymbolTitle, 386, [this] { ChangeCurrencyClicked(); });

    m_preview = new QLabel(this);
    m_preview->setObjectName("rgnpreviewlab");
    m_preview->setAccessibleName("Receipt Preview");
    m_preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_preview->setGeometry(kPreviewLeft, 16, kPanelWidth - kPreviewLeft - 16, kPanelHeight - 32);

    AddSaveAreas("rgn", {30, 410});

    // Parented to the panel's parent, not to this panel, and opened by the Setup Payment Types
    // link.
    m_paymentTypesPanel = new TPaymentTypesPanel(*m_parts.paymentTypes, parent);
    m_previewTimer.setInterval(ScaledInterval(kReceiptPreviewMs));
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { RedrawPreview(); });
}

TClickArea* TReceiptSettingsPanel::AddLink(const char* name, const char* caption, int top,
                                           std::function<void()> onClick)
{
    auto* link = new TClickArea(name, caption, this);
    link->setText(caption);
    link->setGeometry(30, top, 300, 22);
    connect(link, &TClickArea::clicked, this, [onClick = std::move(onClick)] {
        // Focus is taken off any field before the link's action runs.
        ShellWindows().Defocus();
        onClick();
    });
    return link;
}

void TReceiptSettingsPanel::MarkChanged()
{
    SetChanged(true);
    RedrawPreview();
}

THeaderLines TReceiptSettingsPanel::HeaderLines() const
{
    // Read from the boxes, so the preview and Keep use what is typed, not the stored header.
    return {ToText(m_line1->text()), ToText(m_line2->text())};
}

void TReceiptSettingsPanel::Enter()
{
    // The entry state is kept for RestoreReceiptScreen if the edits are later discarded.
    m_entry = EnterReceiptScreen(*m_parts.settings);
    SetChanged(false);
    ShowValues();
    m_currencyLink->setVisible(!m_parts.settings->LocaleHasCurrencySymbol());
    m_previewTimer.setInterval(ScaledInterval(kReceiptPreviewMs));
    // The timer redraws the preview at intervals, so its time from Now() keeps moving while the
    // screen is shown.
    m_previewTimer.start();
}

void TReceiptSettingsPanel::Leave(TLeaveChoice choice)
{
    m_previewTimer.stop();
    // An open payment types panel is first closed as by Don't Change, before saving or restoring.
    if (m_paymentTypesPanel->IsOpen())
        m_paymentTypesPanel->DontChangeClicked();
    if (choice == TLeaveChoice::Restore) {
        // Restore puts back the entry state and reloads the payment types; Keep stores the typed
        // header lines and saves the payment types.
        RestoreReceiptScreen(*m_parts.settings, m_entry);
        m_parts.paymentTypes->LoadPaymentTypes();
    } else {
        KeepReceiptScreen(*m_parts.settings, HeaderLines());
        m_parts.paymentTypes->SavePaymentTypes();
    }
    SetChanged(false);
    ShowValues();
}

void TReceiptSettingsPanel::ShowValues()
{
    // While set, the rounding box's change signal writes nothing, so filling the boxes doesn't
    // count as an edit.
    SetShowingValues(true);
    const TSettingsRecord& record = m_parts.settings->Record();
    const THeaderLines lines = SplitHeader(record.receiptHeader);
    m_line1->setText(ToQString(lines.line1));
    m_line2->setText(ToQString(lines.line2));
    const int rounding = static_cast<int>(record.rounding);
    // A stored rounding past the three choices shows no choice: 3 gives -1.
    m_rounding->setCurrentIndex(rounding < m_rounding->count() ? rounding : -1);
    m_roundDown->setChecked(record.alwaysRoundDown);
    m_gratuityNow->setChecked(record.gratuityPromptCashUpNow);
    m_gratuityLater->setChecked(record.gratuityPromptCashUpLater);
    SetShowingValues(false);
    RedrawPreview();
}

void TReceiptSettingsPanel::RedrawPreview()
{
    const TSettingsRecord& record = m_parts.settings->Record();
    TPreviewTransInput input;
    input.now = Now();
    // The preview transaction takes the first user and first payment type when there are any.
    if (!m_parts.users->Users().empty())
        input.firstUserName = m_parts.users->Users().front().name;
    input.firstPaymentType = m_parts.paymentTypes->Names().empty() ? std::string() : m_parts.paymentTypes->Names().front();
    const THeaderLines lines = HeaderLines();
    // The header comes from the typed boxes, so the preview shows edits before they are kept.
    input.receiptHeader = MakeReceiptHeader(lines.line1, lines.line2);
    const auto transaction = m_parts.tables->CurrentTrans(record, input);
    const TReceiptContext context{&m_parts.sales->Categories(), VatSettingsOf(record)};
    // The renderer is looked up by the receipt font, so a font change shows on the next redraw.
    const TReceiptRenderer& renderer = m_parts.renderers->For(record.receiptFont.Description());
    m_preview->setPixmap(QPixmap::fromImage(PreviewReceipt(renderer, context, *transaction)));
}

void TReceiptSettingsPanel::ChangeFontClicked()
{
    TSettings& settings = *m_parts.settings;
    const TFontDescription current = settings.Record().receiptFont.Description();
    QFontDialog dialog(DialogFont(current), this);
    dialog.setObjectName("rgnfontdialog");
    dialog.setWindowTitle("Change Receipt Font");
    // Cancelling leaves the font as it was.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const TFontDescription chosen = ChosenFont(dialog.selectedFont(), current.colour);
    settings.Change([&chosen](TSettingsRecord& record) { record.receiptFont = TReceiptFont(chosen); });
    MarkChanged();
}

void TReceiptSettingsPanel::ChangeTablesClicked()
{
    TSettings& settings = *m_parts.settings;
    TFieldList fields = NumberOfTablesFields(settings.Record().numberOfTables);
    // Only the first field is read, both in the check and when applying.
    const auto check = [](const TFieldList& values) { return ShowFormCheck(CheckNumberOfTables(values[0].text)); };
    if (!tinputform(kNumberOfTablesTitle, check, fields))
        return;
    settings.ApplyNumberOfTables(NumberOfTablesFromText(fields[0].text));
    MarkChanged();
}

void TReceiptSettingsPanel::ChangeCurrencyClicked()
{
    TSettings& settings = *m_parts.settings;
    TFieldList fields = CurrencySymbolFields(settings.CurrencySymbol());
    const auto check = [](const TFieldList& values) { return ShowFormCheck(CheckCurrencySymbol(values[0].text)); };
    if (!tinputform(kCurrencySymbolTitle, check, fields))
        return;
    // Kept apart from CFG and saved at once, as the keypads show it from now on.
    settings.SetCurrencySymbolChoice(fields[0].text);
    // The keypads take the symbol as a one-character string; the screen is not marked changed, the
    // choice being saved already.
    TTouchKeypadPanel::SetCurrencySymbol(std::string(1, settings.CurrencySymbol()));
}

void TReceiptSettingsPanel::PaymentTypesClicked()
{
    // The payment types panel is given MarkChanged to call back.
    m_paymentTypesPanel->Open([this] { MarkChanged(); });
}

TReceiptSettingsScreen::TReceiptSettingsScreen(TScreenNavigator& flow, TReceiptSettingsParts parts, QWidget* owner)
    : TScreen(TScreenCode::RGen), m_flow(flow), m_panel(new TReceiptSettingsPanel(parts, owner))
{
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
    // The panel's links to other screens, such as VAT, change screen through the flow.
    m_panel->SetLinkHandler([this](TScreenCode target) { m_flow.ChangeScreen(target); });
}

bool TReceiptSettingsScreen::Leave(TScreenCode target)
{
    // VAT is passed among the targets alongside Void; it is the screen the VAT link leads to.
    const bool discard = m_flow.DiscardEdits(target, {TScreenCode::Void, TScreenCode::VAT}, m_flow.Changed(Code()),
                                             kReceiptSettingsTitle);
    // Discarding restores the entry state; otherwise the edits are kept.
    m_panel->Leave(discard ? TLeaveChoice::Restore : TLeaveChoice::Keep);
    m_panel->hide();
    // Leaving is never refused.
    return true;
}

void TReceiptSettingsScreen::Enter(TScreenCode)
{
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kReceiptSettingsTitle);
}

} // namespace zentova
