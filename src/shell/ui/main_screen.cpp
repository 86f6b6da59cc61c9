// The main menu screen.
#include "shell/ui/main_screen.h"

#include "common/timer_scale.h"
#include "common/ui/alert_window.h"
#include "common/ui/click_area.h"
#include "shell/module_profile.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/shell_host.h"

namespace zentova {

TMainScreen::TMainScreen(TScreenFlow& flow, TShellHost& host, TMainMenuPanel* menu, bool isClient, QColor defaultColour)
    : TScreen(TScreenCode::Main), m_flow(flow), m_host(host), m_menu(menu), m_isClient(isClient),
      m_defaultColour(defaultColour)
{
    // A single shot, so the change lock ends once per return from sales.
    m_changeLockTimer.setSingleShot(true);
    QObject::connect(&m_changeLockTimer, &QTimer::timeout, [this] { ReleaseChangeLock(); });
    // Each module area's click goes through ModuleClicked, and the menu buttons forward their
    // clicks to these areas.
    for (int module = 0; module < kModuleCount; ++module)
        QObject::connect(menu->ModuleArea(module), &TClickArea::clicked, [this, module] { ModuleClicked(module); });
}

bool TMainScreen::Leave(TScreenCode target)
{
    // A hook that returns false keeps the main menu, and the backup keeps running.
    if (m_hooks.CanLeaveMainMenu && !m_hooks.CanLeaveMainMenu(target))
        return false;
    if (m_hooks.StopMenuBackup)
        m_hooks.StopMenuBackup();
    m_menu->hide();
    return true;
}

void TMainScreen::Enter(TScreenCode previous)
{
    // The sign-in screen is the only way back from sales.
    const bool fromSales = previous == TScreenCode::Login;
    if (fromSales) {
        // Coming from sales, the main window fades out if it is visible, and the display is
        // restored. Screen changes are then locked until the timer runs out.
        if (m_host.MainWindow()->isVisible())
            m_host.Blend(TBlendDirection::Hide, m_host.MainWindow());
        m_host.RestoreOldRes();
        m_flow.SetChangeLock(true);
        m_changeLockTimer.start(ScaledInterval(kChangeLockMs));
    }
    // The background shows only when the hook exists and returns true.
    m_host.ShowBackOffice(m_hooks.ShowBackground && m_hooks.ShowBackground());
    m_host.Interchange(m_menu, "Main Menu");
    // A fade in only after sales or Void. Back from other back-office screens, the frame simply
    // appears.
    if (fromSales || previous == TScreenCode::Void)
        m_host.Blend(TBlendDirection::Show, m_host.FrameWindow());
    else
        m_host.FrameWindow()->show();
    QPalette colours = m_host.MainWindow()->palette();
    // Without the colour hook, the colour given at construction is used.
    colours.setColor(QPalette::Window, m_hooks.MainWindowColour ? m_hooks.MainWindowColour() : m_defaultColour);
    m_host.MainWindow()->setPalette(colours);
    // Screens opened from here return to the main menu.
    m_flow.SetBack(TScreenCode::Main);
    if (fromSales && m_hooks.UnlockRestrictedArea)
        m_hooks.UnlockRestrictedArea();
    // The backup starts on the first entry only, and never on a client.
    if (!m_enteredBefore) {
        m_enteredBefore = true;
        if (!m_isClient && m_hooks.StartMenuBackup)
            m_hooks.StartMenuBackup();
    }
}

void TMainScreen::ReleaseChangeLock()
{
    // The frame is shown only if the main menu is still current when the lock ends. The lock is
    // always released.
    m_host.CentreFrame();
    if (m_flow.CurrentScreen() == TScreenCode::Main)
        m_host.FrameWindow()->show();
    m_flow.SetChangeLock(false);
}

bool TMainScreen::CheckSalesInit(const std::string& title)
{
    // Without the hook, default counts are checked. SalesInitProblem returns empty when sales may
    // open.
    const std::string problem = SalesInitProblem(m_hooks.SalesInitCounts ? m_hooks.SalesInitCounts() : TSalesInitCounts{});
    if (problem.empty())
        return true;
    alertuser(problem, title);
    return false;
}

void TMainScreen::MakeASale()
{
    m_host.Defocus();
    if (!CheckSalesInit(ModuleAction(static_cast<int>(TModule::Sales)).Title))
        return;
    // Goes through the main menu first. If that change is refused, the sign-in screen is not
    // reached.
    if (m_flow.ChangeScreen(TScreenCode::Main))
        m_flow.ChangeScreen(TScreenCode::Login);
}

void TMainScreen::ModuleClicked(int module)
{
    const TModuleAction action = ModuleAction(module);
    m_host.Defocus();
    if (action.NeedsSalesInit && !CheckSalesInit(action.Title))
        return;
    // Sets the back target before changing screens, so the new screen can see it.
    if (action.BackToMain)
        m_flow.SetBack(TScreenCode::Main);
    m_flow.ChangeScreen(action.Target);
}

} // namespace zentova
