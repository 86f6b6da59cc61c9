// The screen flow of the main window: its hooks, the screens registered one by one, and the
// keys every window passes to the current screen (F1 opens help anywhere).
#include "shell/ui/main_window.h"

#include "common/field_list.h"
#include "common/soft_error.h"
#include "common/ui/alert_window.h"
#include "common/ui/back_office_look.h"
#include "common/ui/field_dialog.h"
#include "common/ui/shell_windows.h"
#include "common/ui/widget_text.h"
#include "shell/screen_flow.h"
#include "shell/ui/config_screen.h"
#include "shell/ui/login_screen.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/main_screen.h"
#include "shell/ui/shell_host.h"
#include "shell/ui/void_screen.h"
#include "store/data_store.h"
#include "store/settings.h"
#include "store/ui/manager_access.h"
#include "store/ui/security_screen.h"
#include "store/ui/sign_in_panel.h"
#include "store/ui/users_screen.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <QApplication>
#include <QKeyEvent>

namespace zentova {

void Tmfrm::CreateScreenFlow()
{
    TScreenFlowHooks hooks;
    hooks.Alert = alertuser;
    hooks.Ask = [](const std::string& title, const std::string& confirm, const std::string& cancel) {
        TFieldList buttons{{confirm, {}}, {cancel, {}}};
        return tinputform(title, NoTFC, buttons);
    };
    hooks.Defocus = [this] { Defocus(); };
    hooks.Log = [this](const std::string& entry) { m_activityLog.Add(entry); };
    m_flow = std::make_unique<TScreenFlow>(m_mode.IsClient, std::move(hooks));
    m_host = std::make_unique<TShellHost>(
        TShellHostParts{m_flow.get(), this, &m_fadeSpeed, &m_resolutionLock, m_mode.IsClient, m_mode.IsHTML});
    SetDialogHost(m_host.get());
    SetShellWindows(m_host.get());
    SetSoftErrorAlert([](const std::string& text) { alertuser(text, "Warning"); });
    qApp->installEventFilter(this);
}

template <class T, class... Args>
T* Tmfrm::Register(Args&&... args)
{
    auto screen = std::make_unique<T>(std::forward<Args>(args)...);
    T* registered = screen.get();
    m_flow->Register(std::move(screen));
    return registered;
}

void Tmfrm::StyleBackOffice(QWidget* panel)
{
    ApplyBackOfficeLook(panel, m_mode.IsClient ? TGradients::Plain : TGradients::Drawn);
}

// One place per screen. A screen of another subsystem is a TScreen of its own ui library,
// created here with what it needs; a back-office panel also gets the back-office look.
void Tmfrm::RegisterScreens()
{
    m_voidScreen = Register<TVoidScreen>([this] { FinishExit(); });
    m_mainScreen = Register<TMainScreen>(*m_flow, *m_host, m_mainMenu, m_mode.IsClient, m_colours.MainWindow);
    StyleBackOffice(m_mainMenu);
    m_configScreen = Register<TConfigScreen>(*m_flow, *m_host, this);
    StyleBackOffice(m_configScreen->Panel());
    m_loginScreen = Register<TLoginScreen>(*m_host, this, m_colours.SignInBackground, m_mode.IsHTML);
    RegisterSalesScreens();
    RegisterUserScreens();
}

// The users' screens, the sign-in pad on the sign-in screen, and what the main menu asks of the
// users and the settings.
void Tmfrm::RegisterUserScreens()
{
    StyleBackOffice(Register<TUsersScreen>(*m_flow, *m_users, this)->Panel());
    TFadeChoiceAccess fade;
    fade.Get = [this] { return static_cast<int>(m_fadeSpeed.Choice); };
    fade.Set = [this](int choice) { m_fadeSpeed.Choice = static_cast<TFadeChoice>(choice); };
    fade.Save = [this] {
        if (!m_mode.IsClient)
            SaveFadeSpeed(DynCompat("PER"), m_fadeSpeed);
    };
    StyleBackOffice(Register<TSecurityScreen>(*m_flow, *m_users, *m_settings, std::move(fade), this)->Panel());

    m_signInPanel = new TSignInPanel(*m_users, m_loginScreen->Panel());
    const TSignInButtons buttons = m_settings->SignInButtons();
    m_signInPanel->ShowButtons(!buttons.hideAdmin, buttons.showExit,
                               m_settings->Record().clientShell ? "Turn\r\nOff" : "Exit");
    m_signInPanel->SetAdminHandler([this] { ChangeScreen(TScreenCode::Main); });
    // FIXME: "Turn Off" also powers the computer off once the exit is accepted.
    m_signInPanel->SetExitHandler([this] { MDIExitProc(); });
    m_signInPanel->SetSignedInHandler([this](int) { ChangeScreen(TScreenCode::Table); });
    m_loginScreen->Hooks().ResetPanels = [this] { m_signInPanel->Reset(); };
    m_loginScreen->Hooks().ManagerPrompt = [this] { return GetManPass(*m_users, m_loginScreen->Panel()); };

    TMainScreenHooks& main = m_mainScreen->Hooks();
    main.CanLeaveMainMenu = [this](TScreenCode target) { return CanLeaveMainMenu(*m_users, *m_settings, target); };
    main.UnlockRestrictedArea = [this] { m_users->UnlockRestrictedArea(); };
    main.ShowBackground = [this] { return m_settings->Record().showBackground; };
    main.MainWindowColour = [this] {
        // Stored as 0x00BBGGRR.
        const std::uint32_t colour = m_settings->Record().mainWindowColour;
        return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    };
}

bool Tmfrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    // A key reaches the focused control first and then its parents; only that first delivery
    // counts.
    auto* widget = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (focus ? widget != focus : !widget->isWindow())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1) {
        // The dialogs and alerts answer F1 themselves.
        if (QApplication::activeModalWidget())
            return false;
        m_host->StartHelp(ToText(widget->window()->windowTitle()));
        return true;
    }
    return m_flow->KeyDown(key->key(), key->nativeVirtualKey());
}

} // namespace zentova
