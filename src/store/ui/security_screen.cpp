// The security + performance screen.
#include "store/ui/security_screen.h"

#include "common/ui/shell_windows.h"
#include "store/ui/manager_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace zentova {

TSecurityPanel::TSecurityPanel(TUsers& users, TSettings& settings, TFadeChoiceAccess fade, QWidget* parent)
    : TEditPanel(parent), m_users(users), m_settings(settings), m_fade(std::move(fade))
{
    setObjectName("secpanel");
    resize(480, 260);

    auto* fadeCaption = new QLabel("Window Fading:", this);
    fadeCaption->setObjectName("secfadelab");
    fadeCaption->setGeometry(20, 20, 150, 24);
    m_fadeChoice = new QComboBox(this);
    m_fadeChoice->setObjectName("secfadebox");
    m_fadeChoice->setAccessibleName("Window Fading");
    m_fadeChoice->addItems({"Automatic", "Very Fast", "Instantaneous"});
    m_fadeChoice->setGeometry(180, 20, 200, 24);
    fadeCaption->setBuddy(m_fadeChoice);
    // A negative index arrives when the box has no current item. That case, like values being
    // shown, is not a user's choice.
    connect(m_fadeChoice, &QComboBox::currentIndexChanged, this, [this](int choice) {
        if (ShowingValues() || choice < 0)
            return;
        // The new fade choice is set at once; it is written to its file only when the screen is
        // left.
        m_fade.Set(choice);
        SetChanged(true);
    });

    auto* password = AddButton(this, "secmanpassbtn", "Change Manager Password", {20, 60, 260, 32});
    connect(password, &QPushButton::clicked, this, [this] { ChangeManagerPasswordClicked(); });

    m_shutdownShell = AddSettingBox(m_settings, "secshellbox", "Shutdown Windows Shell", {20, 110, 440, 24},
                                    &TSettingsRecord::shutdownWindowsShell);
    m_protection = AddSettingBox(m_settings, "secprotectbox", "Startup Manager-Password Protection", {20, 140, 440, 24},
                                 &TSettingsRecord::startupPasswordProtection);

    AddSaveAreas("sec", {220, 210});
}

void TSecurityPanel::Enter()
{
    // The settings state at entry is kept in `m_entry`, and LeaveSecurityScreen uses it to keep or
    // restore the two check-box flags.
    m_entry = EnterSecurityScreen(m_settings);
    m_fadeAtEntry = m_fade.Get();
    // The password is snapshot here because ChangeManagerPassword stores and saves a new one at
    // once. Only this snapshot lets a restoring leave undo it.
    m_passwordAtEntry = m_users.FirstManagerPassword();
    SetChanged(false);
    ShowValues();
}

void TSecurityPanel::Leave(TLeaveChoice choice)
{
    if (choice == TLeaveChoice::Restore) {
        // Restoring puts back the fade choice and the password. The two settings flags are put
        // back by LeaveSecurityScreen through `m_entry`.
        m_fade.Set(m_fadeAtEntry);
        m_users.SetFirstManagerPassword(m_passwordAtEntry);
    }
    LeaveSecurityScreen(m_settings, m_entry, choice);
    // The managers and the fade speed are saved on both paths, so a restored password also
    // overwrites the one ChangeManagerPassword already wrote.
    m_users.SaveMUsers();
    m_fade.Save();
    SetChanged(false);
    ShowValues();
}

void TSecurityPanel::ShowValues()
{
    // The flag is raised around the setters, because setCurrentIndex and setChecked emit the same
    // signals as a user's change.
    SetShowingValues(true);
    m_fadeChoice->setCurrentIndex(m_fade.Get());
    m_shutdownShell->setChecked(m_settings.Record().shutdownWindowsShell);
    m_protection->setChecked(m_settings.Record().startupPasswordProtection);
    // The protection box is enabled only when StartupProtectionAllowed accepts the current first
    // manager's password. It is recomputed each time the values are shown, including after a
    // password change.
    m_protection->setEnabled(StartupProtectionAllowed(m_users.FirstManagerPassword()));
    SetShowingValues(false);
}

void TSecurityPanel::ChangeManagerPasswordClicked()
{
    if (!ChangeManagerPassword(m_users))
        return;
    // The new password is already stored and saved; marking the panel changed is what lets a
    // declined save put `m_passwordAtEntry` back.
    SetChanged(true);
    ShowValues();
}

TSecurityScreen::TSecurityScreen(TScreenNavigator& flow, TUsers& users, TSettings& settings, TFadeChoiceAccess fade,
                                 QWidget* owner)
    : TScreen(TScreenCode::Sec), m_flow(flow), m_panel(new TSecurityPanel(users, settings, std::move(fade), owner))
{
    m_panel->hide();
    ConnectEditPanel(flow, Code(), *m_panel);
}

bool TSecurityScreen::Leave(TScreenCode target)
{
    // A true result from DiscardEdits means the edits are thrown away, and the panel restores its
    // entry values; otherwise they are kept.
    const bool discard =
        m_flow.DiscardEdits(target, {TScreenCode::Void}, m_flow.Changed(Code()), kSecurityScreenTitle);
    m_panel->Leave(discard ? TLeaveChoice::Restore : TLeaveChoice::Keep);
    m_panel->hide();
    // The screen never blocks leaving; the only choice made here is keep or restore.
    return true;
}

void TSecurityScreen::Enter(TScreenCode)
{
    // The panel takes fresh snapshots and shows its values before the shell puts it into the frame
    // window.
    m_panel->Enter();
    ShellWindows().Interchange(m_panel, kSecurityScreenTitle);
}

} // namespace zentova
