// The main window: construction, instance messages, the start-up timers, the first screen and
// the orderly exit. The creation sequence itself is in main_window_startup.cpp.
#include "shell/ui/main_window.h"

#include "shell/instance_guard.h"
#include "shell/message_endpoint.h"
#include "shell/programs.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/main_menu.h"
#include "store/user_activity_log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QScreen>
#include <QThread>
#include <QUrl>

namespace zentova {

const char* FirstScreenName(TFirstScreen screen)
{
    switch (screen) {
    case TFirstScreen::Main:
        return "Main";
    case TFirstScreen::Login:
        return "Login";
    case TFirstScreen::CDisp:
        return "CDisp";
    }
    return "Main";
}

Tmfrm::Tmfrm(TRunMode mode, TModuleProfile profile, TUserActivityLog& activityLog)
    : m_mode(std::move(mode)), m_profile(profile), m_activityLog(activityLog),
      m_endpoint(std::make_unique<TMessageEndpoint>())
{
    setObjectName("mfrm");
    setWindowTitle("Zentova");
    connect(m_endpoint.get(), &TMessageEndpoint::MessageReceived, this, &Tmfrm::OnMessage);
}

Tmfrm::~Tmfrm()
{
    delete m_frameWindow;
    delete m_loadingWindow;
}

std::string Tmfrm::Handle() const { return m_endpoint->Handle(); }

void Tmfrm::OnMessage(const TWindowMessage& message)
{
    if (m_guard && message.Message == m_guard->Names().Activate) {
        ActivateApplication();
    } else if (m_guard && message.Message == m_guard->Names().Stop) {
        qInfo("zentova: stop message received");
        endprogram();
    } else if (message.Message == std::to_string(kEndProgramMessage)) {
        endprogram();
    } else if (message.Message == std::to_string(kPingMessage)) {
        // Handled as soon as the event loop runs: the terminal is responsive.
        PostWindowMessage(message.LParam, {std::to_string(kPingMessage), 0, Handle()});
    }
}

void Tmfrm::ActivateApplication()
{
    qInfo("zentova: activated by another start");
    QWidget* window = m_frameWindow && m_frameWindow->isVisible() ? static_cast<QWidget*>(m_frameWindow) : this;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

void Tmfrm::StartAfterCreation()
{
    m_firstTimer.setInterval(1);
    m_firstTimer.setSingleShot(true);
    connect(&m_firstTimer, &QTimer::timeout, this, &Tmfrm::OnFirstTimer);
    m_secondTimer.setInterval(1);
    m_secondTimer.setSingleShot(true);
    connect(&m_secondTimer, &QTimer::timeout, this, &Tmfrm::OnSecondTimer);
    m_firstTimer.start();
    m_secondTimer.start();
}

void Tmfrm::OnFirstTimer()
{
    // The browser-ordering instance never shows its window, so it does not wait for it.
    while (!m_mode.IsHTML && !isVisible()) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    m_frameWindow = new Tpvsfrm();
    m_frameWindow->SetCloseRequest([this] { MDIExitProc(); });
    if (m_loadingWindow)
        m_loadingWindow->SetBlockedWindow(m_frameWindow);
}

void Tmfrm::OnSecondTimer()
{
    // FIXME: a client terminal also waits for its server connection here.
    while (!m_frameWindow) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    if (m_loadingWindow)
        m_loadingWindow->HideLoading();
    ShowFirstScreen();
}

void Tmfrm::ShowFirstScreen()
{
    // FIXME: change to the first screen through the screen flow; until it exists every
    // terminal shows the main menu in the frame window.
    m_activityLog.Add(std::string("ChangeScreen(") + FirstScreenName(m_firstScreen) + ")");
    if (!m_mode.IsHTML) {
        m_frameWindow->Interchange(m_mainMenu, "Main Menu");
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_frameWindow->move(screen->availableGeometry().center() - m_frameWindow->rect().center());
        m_frameWindow->show();
        hide();
    }
    qInfo("zentova: first screen %s shown", FirstScreenName(m_firstScreen));
}

void Tmfrm::MDIExitProc()
{
    if (m_exitInProgress)
        return;
    const auto modalOpen = [](const QWidget* window) { return window && window->isVisible() && !window->isEnabled(); };
    if (modalOpen(this) || modalOpen(m_frameWindow) || QApplication::activeModalWidget())
        return;
    m_exitInProgress = true;
    if (m_frameWindow)
        m_frameWindow->setFocus();
    QCoreApplication::processEvents();
    // FIXME: the change to the "Void" screen runs the current screen's leave step and may
    // refuse; until the screen flow exists nothing refuses.
    m_activityLog.Add("ChangeScreen(Void)");
    qInfo("zentova: orderly exit");
    endprogram();
}

void Tmfrm::OpenUpdateLink()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(m_updateAddress)));
}

} // namespace zentova
