// The main window: construction, instance messages, the start-up timers, the first screen, the
// screen-flow operations and the orderly exit. The creation sequence is in
// main_window_startup.cpp, the screens' registration in main_window_screens.cpp.
#include "shell/ui/main_window.h"

#include "common/implicit_timer.h"
#include "common/soft_error.h"
#include "common/timer_scale.h"
#include "common/ui/dialog_stack.h"
#include "common/ui/shell_windows.h"
#include "handheld/browser_ordering.h"
#include "handheld/handheld_service.h"
#include "kitchen/kitchen_station.h"
#include "handheld/ui/terminal_handheld_screens.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "printing/print_document_thread.h"
#include "printing/printers.h"
#include "printing/receipt_preview.h"
#include "printing/receipt_renderer.h"
#include "sales/category_printers.h"
#include "sales/menu_versions.h"
#include "sales/payment_types.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/ui/sale_payment.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "stock/suppliers.h"
#include "stock/ui/inventory_screens.h"
#include "stock/ui/order_gen_screen.h"
#include "stock/ui/supplier_screens.h"
#include "shell/instance_guard.h"
#include "shell/message_endpoint.h"
#include "shell/power_off.h"
#include "common/ui/touch_keypad.h"
#include "net/terminal_network.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "shell/handle_ping_thread.h"
#include "shell/programs.h"
#include "shell/screen_flow.h"
#include "shell/server_link.h"
#include "shell/unhandled_errors.h"
#include "shell/ui/admin_background.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/shell_host.h"
#include "store/damaged_file.h"
#include "store/data_folder_lock.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/settings.h"
#include "store/user_activity_log.h"
#include "store/users.h"

#include <QApplication>
#include <QPointer>
#include <QDesktopServices>

#include <algorithm>
#include <chrono>
#include <QScreen>
#include <QCloseEvent>
#include <QThread>
#include <QUrl>

namespace zentova {

Tmfrm::Tmfrm(TRunMode mode, TModuleProfile profile, TUserActivityLog& activityLog, TTerminalHooks hooks)
    : m_mode(std::move(mode)), m_profile(profile), m_activityLog(activityLog), m_hooks(std::move(hooks)),
      m_endpoint(std::make_unique<TMessageEndpoint>())
{
    setObjectName("mfrm");
    setWindowTitle("Zentova");
    if (!m_hooks.EndProgram)
        m_hooks.EndProgram = [] { endprogram(); };
    if (!m_hooks.Terminate)
        m_hooks.Terminate = [] { FullTerminate(); };
    if (!m_hooks.Restart)
        m_hooks.Restart = [] { RestartApp(); };
    if (!m_hooks.PowerOff)
        m_hooks.PowerOff = [](const std::vector<std::string>& command) { RunPowerOffCommand(command); };
    connect(m_endpoint.get(), &TMessageEndpoint::MessageReceived, this, &Tmfrm::OnMessage);
}

Tmfrm::~Tmfrm()
{
    qApp->removeEventFilter(this);
    if (m_host) {
        SetDialogHost(nullptr);
        SetShellWindows(nullptr);
        SetSoftErrorAlert({});
        SetDamageReporter({});
    }
    SetKeepsDataFolder(true);
    ClearDataFilesLeftAlone();
    SetGuardRelease({});
    if (m_previousReporter) {
        SetErrorReporter(*m_previousReporter);
        InstallUnhandledErrorHandling({});
    }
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
        FinishPrinting();
        m_hooks.EndProgram();
    } else if (message.Message == std::to_string(kEndProgramMessage)) {
        FinishPrinting();
        m_hooks.EndProgram();
    } else if (message.Message == std::to_string(kPingMessage)) {
        // Answered once the terminal takes a touch again: its window enabled, or a number entry
        // or the payment-type prompt waiting for one.
        QPointer<Tmfrm> window(this);
        const std::string asker = message.LParam;
        StartThread<THandlePingThread>([window] { return !window || window->ReadyForTouch(); },
                                       [window, asker] {
                                           if (window)
                                               PostWindowMessage(asker, {std::to_string(kPingMessage), 0, window->Handle()});
                                       });
    }
}

bool Tmfrm::ReadyForTouch() const
{
    return isEnabled() || ActiveTouchKeypad() || (m_payment && m_payment->Panel().TypePrompt()->Waiting());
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
    EnableImplicitSync(5);
    if (m_mode.IsHTML) {
        connect(&m_hideTimer, &QTimer::timeout, this, &Tmfrm::HideAllWindows);
        m_hideTimer.start(ScaledInterval(kHideTimerMs));
    }
}

void Tmfrm::HideAllWindows()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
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
    m_frameWindow->SetActivate([this] { ActivateApplication(); });
    m_host->SetFrameWindow(m_frameWindow);
    if (m_loadingWindow)
        m_loadingWindow->SetBlockedWindow(m_frameWindow);
}

void Tmfrm::OnSecondTimer()
{
    while (!m_frameWindow || (m_serverLink && !m_serverLink->Connected())) {
        QThread::msleep(1);
        QCoreApplication::processEvents();
    }
    if (m_loadingWindow)
        m_loadingWindow->HideLoading();
    ShowFirstScreen();
}

void Tmfrm::ShowFirstScreen()
{
    if (!m_mode.IsHTML)
        hide();
    // A first screen that this terminal's modules leave out (or that refuses) gives the main menu.
    if (!ChangeScreen(m_firstScreen))
        ChangeScreen(TScreenCode::Main);
    qInfo("zentova: first screen %s shown", ScreenName(m_flow->CurrentScreen()));
    // Damaged data files found while loading wait until now, so that their warnings come over
    // the first screen rather than before (or under) it; later ones are told as they are found.
    // A browser-ordering instance has nobody to close an alert: its texts go to its log.
    if (m_mode.IsHTML)
        SetDamageReporter([this](const std::string& text) { Notice(text); });
    else
        SetDamageReporter([](const std::string& text) { ReportSoftError(text); });
    // A terminal that keeps the kitchen display serves its pages from now on.
    UpdateKitchenPages();
    MarkTerminalStarted();
}

bool Tmfrm::ChangeScreen(TScreenCode target) { return m_flow->ChangeScreen(target); }
void Tmfrm::SetBack(TScreenCode code) { m_flow->SetBack(code); }
bool Tmfrm::GoBack() { return m_flow->GoBack(); }
bool Tmfrm::PromptSave(const std::string& title) { return m_flow->PromptSave(title); }
void Tmfrm::Interchange(QWidget* panel, const std::string& title) { m_host->Interchange(panel, title); }
void Tmfrm::CreateSecWindow(const std::string& title, QWidget* cancelArea) { m_host->CreateSecWindow(title, cancelArea); }
void Tmfrm::FreeSecWindow() { m_host->FreeSecWindow(); }
void Tmfrm::Blend(TBlendDirection direction, QWidget* window) { m_host->Blend(direction, window); }
void Tmfrm::Defocus() { m_host->Defocus(); }

void Tmfrm::MDIExitProc()
{
    if (m_exitInProgress)
        return;
    const auto modalOpen = [](const QWidget* window) { return window && window->isVisible() && !window->isEnabled(); };
    if (modalOpen(this) || modalOpen(m_frameWindow) || QApplication::activeModalWidget() || !DialogWindows().IsEmpty())
        return;
    m_exitInProgress = true;
    if (m_frameWindow)
        m_frameWindow->setFocus();
    QCoreApplication::processEvents();
    // The change runs the current screen's leave step, which may ask to save or refuse; the
    // Void screen's enter step then ends the program.
    if (!ChangeScreen(TScreenCode::Void))
        m_exitInProgress = false;
}

void Tmfrm::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: the orderly exit decides, and the Void screen ends
    // the program once every screen's leave rule has run.
    event->ignore();
    MDIExitProc();
}

void Tmfrm::TurnOff()
{
    m_powerOffRequested = true;
    MDIExitProc();
    // Still here: the exit was refused or ignored, so the computer stays on.
    m_powerOffRequested = false;
}

void Tmfrm::FinishExit()
{
    if (m_serverLink)
        m_serverLink->Stop();
    m_serverLink.reset();
    qInfo("zentova: orderly exit");
    FinishPrinting();
    if (m_powerOffRequested)
        m_hooks.PowerOff(LoadPowerOffCommand(DynCompat(kPowerOffSettingsFile)));
    m_hooks.EndProgram();
}

void Tmfrm::FinishPrinting()
{
    // Tickets of the last orders may still be on their way to the printers.
    const auto start = std::chrono::steady_clock::now();
    if (!WaitForPrintWorkers(kExitPrintWait))
        qWarning("zentova: %d print jobs were still being handed to the printing system at the end",
                 PrintWorkersRunning());
    // The ESC/POS printers' queues get what is left of the same time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kExitPrintWait) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (m_printers && !m_printers->EscPosSpooler().WaitIdle(std::max(left, std::chrono::milliseconds(0))))
        qWarning("zentova: an ESC/POS printer did not take its last print jobs before the end");
}

void Tmfrm::OpenUpdateLink()
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(m_updateAddress)));
}

} // namespace zentova
