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
#include "store/user_activity_log.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>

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
    m_flow = std::make_unique<TScreenFlow>(std::move(hooks));
    m_host = std::make_unique<TShellHost>(
        TShellHostParts{m_flow.get(), this, &m_fadeSpeed, &m_resolutionLock, m_mode.IsClient, m_mode.IsHTML});
    SetDialogHost(m_host.get());
    SetShellWindows(m_host.get());
    // Each warning is logged as well, for whoever looks after the terminal (and its process tests).
    SetSoftErrorAlert([](const std::string& text) {
        qInfo("zentova: warning shown: %s", text.c_str());
        alertuser(text, "Warning");
    });
    qApp->installEventFilter(this);
    // A change of the display puts the frame back in the middle.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, [this] { m_host->CentreFrame(); });
}

void Tmfrm::AddScreen(std::unique_ptr<TScreen> screen)
{
    m_flow->Register(std::move(screen));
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
    RegisterBackup();
    m_configScreen = Register<TConfigScreen>(*m_flow, *m_host, this);
    StyleBackOffice(m_configScreen->Panel());
    m_loginScreen = Register<TLoginScreen>(*m_host, this, m_colours.SignInBackground, m_mode.IsHTML);
    RegisterSalesScreens();
    RegisterUserScreens();
    RegisterPrinterScreens();
    RegisterStockScreens();
    RegisterSupplierScreens();
    RegisterReportScreens();
    RegisterNetwork();
    RegisterHandheldScreens();
    CreateAdminBackground();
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
