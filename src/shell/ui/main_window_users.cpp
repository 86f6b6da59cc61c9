// The users' screens wired into the main window: the users and security master files, the
// sign-in pad on the sign-in screen, the manager prompt on the way to the main menu and the
// restricted area on the way out of it.
#include "shell/ui/main_window.h"

#include "shell/screen_flow.h"
#include "shell/ui/login_screen.h"
#include "shell/ui/main_screen.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/ui/manager_access.h"
#include "store/ui/security_screen.h"
#include "store/ui/sign_in_panel.h"
#include "store/ui/users_screen.h"
#include "store/users.h"

#include <QColor>
#include <QLabel>

#include <cstdint>

namespace zentova {

// This uses m_loginScreen and m_mainScreen, so it must run after RegisterScreens has registered
// both.
void Tmfrm::RegisterUserScreens()
{
    m_usersScreen = Register<TUsersScreen>(*m_flow, *m_users, this);
    StyleBackOffice(m_usersScreen->Panel());
    // The three lambdas get, set and save the fade choice. Saving writes the PER file that
    // PlugLoaders reads at start, and only the server or standalone terminal writes it.
    TFadeChoiceAccess fade{[this] { return static_cast<int>(m_fadeSpeed.Choice); },
                           [this](int choice) { m_fadeSpeed.Choice = static_cast<TFadeChoice>(choice); },
                           [this] {
                               // A client changes the choice only in memory.
                               if (!m_mode.IsClient)
                                   SaveFadeSpeed(DynCompat("PER"), m_fadeSpeed);
                           }};
    m_securityScreen = Register<TSecurityScreen>(*m_flow, *m_users, *m_settings, std::move(fade), this);
    StyleBackOffice(m_securityScreen->Panel());

    // The sign-in panel is a child of the login screen's panel. The clock label is raised so that
    // it stays above this panel, which was created after it.
    m_signInPanel = new TSignInPanel(*m_users, m_loginScreen->Panel());
    m_loginScreen->ClockLabel()->raise();
    const TSignInButtons buttons = m_settings->SignInButtons();
    // clientShell is read once here, and the exit handler captures it by value. A later change to
    // the setting alters neither the button text nor the action until the screens are registered
    // again.
    const bool turnOff = m_settings->Record().clientShell;
    m_signInPanel->ShowButtons(!buttons.hideAdmin, buttons.showExit, turnOff ? "Turn\r\nOff" : "Exit");
    // A successful sign-in goes to the Table screen. The admin button drops focus first and then
    // goes to the main menu.
    m_signInPanel->SetSignedInHandler([this](int) { ChangeScreen(TScreenCode::Table); });
    m_signInPanel->SetAdminHandler([this] {
        Defocus();
        ChangeScreen(TScreenCode::Main);
    });
    m_signInPanel->SetExitHandler([this, turnOff] { turnOff ? TurnOff() : MDIExitProc(); });

    m_loginScreen->Hooks().ManagerPrompt = [this] { return GetManPass(*m_users, m_signInPanel); };
    m_loginScreen->Hooks().ResetPanels = [this] { m_signInPanel->Reset(); };
    m_mainScreen->Hooks().CanLeaveMainMenu = [this](TScreenCode target) {
        return CanLeaveMainMenu(*m_users, *m_settings, target);
    };
    m_mainScreen->Hooks().UnlockRestrictedArea = [this] { m_users->UnlockRestrictedArea(); };
    m_mainScreen->Hooks().ShowBackground = [this] { return m_settings->Record().showBackground; };
    m_mainScreen->Hooks().MainWindowColour = [this] {
        // Stored as 0x00BBGGRR.
        const std::uint32_t colour = m_settings->Record().mainWindowColour;
        // For example, 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
        return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    };
}

} // namespace zentova
