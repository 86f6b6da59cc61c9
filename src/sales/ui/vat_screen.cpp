// The VAT screen.
#include "sales/ui/vat_screen.h"

#include "common/exception.h"
#include "common/number_text.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "common/ui/shell_windows.h"
#include "common/ui/typed_change_box.h"
#include "common/ui/widget_text.h"
#include "store/setting_ranges.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace zentova {

namespace {

// The panel's fixed size; the background label covers all of it.
constexpr int kVatPanelWidth = 520;
constexpr int kVatPanelHeight = 330;

} // namespace

TVatPanel::TVatPanel(TSettings& settings, QWidget* parent) : TEditPanel(parent), m_settings(settings)
{
    setObjectName("vatpanel");
    resize(kVatPanelWidth, kVatPanelHeight);

    auto* background = new QLabel(this);
    background->setObjectName("vatbkxpb");
    background->setGeometry(rect());
    auto* heading = new QLabel(kVatTaskHeading, this);
    heading->setObjectName("vatheadxpr");
    heading->setGeometry(16, 12, kVatPanelWidth - 32, 40);

    m_registered = AddSettingBox(m_settings, "vatregbox", "Store Registered For VAT", {30, 64, 460, 24},
                                 &TSettingsRecord::registeredForVat);
    // Toggling the registered box at once enables or disables the rate and the prices flag.
    connect(m_registered, &QCheckBox::toggled, this, [this] { EnableDependants(); });

    m_rateCaption = new QLabel("VAT Rate (%):", this);
    m_rateCaption->setObjectName("vatratelab");
    m_rateCaption->setGeometry(30, 104, 200, 22);
    m_rate = new QLineEdit(this);
    m_rate->setObjectName("vatratebox");
    m_rate->setAccessibleName("VAT Rate (%)");
    m_rate->setGeometry(240, 104, 120, 22);
    m_rateCaption->setBuddy(m_rate);
    TTypedChangeBox::Attach(m_rate, [this] { RateLeft(); });

    m_pricesInclude = AddSettingBox(m_settings, "vatincbox", "Sales Item Prices Already Include VAT", {30, 140, 460, 24},
                                    &TSettingsRecord::pricesIncludeVat);

    auto* nameCaption = new QLabel("VAT Display Name:", this);
    nameCaption->setObjectName("vatnamelab");
    nameCaption->setGeometry(30, 180, 200, 22);
    m_name = new QLineEdit(this);
    m_name->setObjectName("vatnamebox");
    m_name->setAccessibleName("VAT Display Name");
    m_name->setGeometry(240, 180, 120, 22);
    nameCaption->setBuddy(m_name);
    TTypedChangeBox::Attach(m_name, [this] { NameLeft(); });

    // Each link forwards its target only when a handler is set; TVatScreen sets one. The target is
    // captured by value.
    const auto addLink = [this](const char* name, const char* caption, int top, TScreenCode target) {
        auto* link = new TClickArea(name, caption, this);
        link->setText(caption);
        link->setGeometry(30, top, 300, 22);
        connect(link, &TClickArea::clicked, this, [this, target] {
            if (m_onLink)
                m_onLink(target);
        });
    };
    addLink("vatrgenxpt", "Setup Receipt Gen. Master File", 220, TScreenCode::RGen);
    addLink("vatsdtxpt", "Setup Order Gen. Master File", 246, TScreenCode::SDT);

    AddSaveAreas("vat", {240, 284});
}

void TVatPanel::RateLeft()
{
    double rate = 0;
    // When the text cannot be converted, ShowValues puts the stored rate back in the box.
    try {
        rate = StrToDouble(ToText(m_rate->text()));
    } catch (const EConvertError&) {
        // A number beyond any double: the rate stays as it was.
        ShowValues();
        return;
    }
    // CheckVatRate returns a refusal message for a rate it rejects. The message is shown, and the
    // box goes back to the stored rate, so a refused rate is never saved.
    if (const auto refusal = CheckVatRate(rate)) {
        alertuser(*refusal, "Form Error");
        ShowValues();
        return;
    }
    // An accepted rate is written to the settings straight away, and the panel is marked changed.
    m_settings.Change([rate](TSettingsRecord& record) { record.vatRate = rate; });
    SetChanged(true);
}

void TVatPanel::NameLeft()
{
    // The name is not checked: any text, including an empty one, is stored.
    const std::string name = ToText(m_name->text());
    m_settings.Change([&name](TSettingsRecord& record) { record.vatDisplayName = name; });
    SetChanged(true);
}

void TVatPanel::Enter()
{
    // The entry values are taken before anything is shown, so "Don't Save" can put them back.
    m_entry = EnterVatScreen(m_settings);
    SetChanged(false);
    ShowValues();
}

void TVatPanel::Leave(TLeaveChoice choice)
{
    // Restore writes the entry values back. Either choice clears the changed mark and shows the
    // values now stored.
    if (choice == TLeaveChoice::Restore)
        RestoreVatScreen(m_settings, m_entry);
    SetChanged(false);
    ShowValues();
}

void TVatPanel::ShowValues()
{
    // The boxes are filled between SetShowingValues(true) and (false). EnableDependants runs
    // inside, so the enabled state follows the registered flag just shown.
    SetShowingValues(true);
    const TSettingsRecord& record = m_settings.Record();
    m_registered->setChecked(record.registeredForVat);
    m_pricesInclude->setChecked(record.pricesIncludeVat);
    m_rate->setText(ToQString(FDToStr(record.vatRate)));
    m_name->setText(ToQString(record.vatDisplayName));
    EnableDependants();
    SetShowingValues(false);
}

// The display name and the links do not depend on registration and stay enabled.
void TVatPanel::EnableDependants()
{
    const bool registered = m_registered->isChecked();
    m_rateCaption->setEnabled(registered);
    m_rate->setEnabled(registered);
    m_pricesInclude->setEnabled(registered);
}

TVatScreen::TVatScreen(TScreenNavigator& flow, TSettings& settings, QWidget* owner)
    : TScreen(TScreenCode::VAT), m_flow(flow), m_panel(new TVatPanel(settings, owner))
{
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
    // The link handler defocuses the shell first, then changes to the receipt or order generation
    // screen.
    m_panel->SetLinkHandler([this](TScreenCode target) {
        ShellWindows().Defocus();
        m_flow.ChangeScreen(target);
    });
}

bool TVatScreen::Leave(TScreenCode target)
{
    // DiscardEdits is given the target, the Void, RGen and SDT screens, whether this screen has
    // changes, and the title. When it answers true, the panel restores the entry values; otherwise
    // the saved changes stay.
    const bool discard = m_flow.DiscardEdits(target, {TScreenCode::Void, TScreenCode::RGen, TScreenCode::SDT},
                                             m_flow.Changed(Code()), kVatScreenTitle);
    m_panel->Leave(discard ? TLeaveChoice::Restore : TLeaveChoice::Keep);
    m_panel->hide();
    return true;
}

void TVatScreen::Enter(TScreenCode)
{
    // The values are loaded into the panel before Interchange shows it.
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kVatScreenTitle);
}

} // namespace zentova
