// The sign-in screen's steps.
#include "shell/ui/login_screen.h"

#include "common/ui/widget_text.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/shell_host.h"

#include <QLabel>

namespace zentova {

namespace {

constexpr QSize kSignInSize(739, 409);

} // namespace

// The panel is a child of the main window and stays hidden until the host shows it on Enter.
TLoginScreen::TLoginScreen(TShellHost& host, QWidget* mainWindow, QColor background, bool isHTML)
    : TScreen(TScreenCode::Login), m_host(host), m_panel(new QWidget(mainWindow)), m_clock(new QLabel(m_panel)),
      m_isHTML(isHTML)
{
    m_panel->setObjectName("loginpanel");
    m_panel->resize(kSignInSize);
    m_panel->setAutoFillBackground(true);
    QPalette colours = m_panel->palette();
    colours.setColor(QPalette::Window, background);
    m_panel->setPalette(colours);
    m_panel->hide();
    m_clock->setObjectName("logclocklab");
    // The clock sits 120 px from the right edge (x 619 of 739), 110 px wide, leaving a 10 px
    // margin.
    m_clock->setGeometry(kSignInSize.width() - 120, 8, 110, 24);
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_clock->setStyleSheet("color: white;");
    // The host's clock keeps this label updated between Start and Stop.
    host.Clock().AddLabel(m_clock);
}

bool TLoginScreen::Leave(TScreenCode target)
{
    // Only the way to the main menu asks the manager prompt. A refusal (nullopt) returns false,
    // and the screen stays.
    if (target == TScreenCode::Main && m_hooks.ManagerPrompt) {
        const auto manager = m_hooks.ManagerPrompt();
        if (!manager)
            return false;
        if (m_host.Frame())
            m_host.Frame()->setWindowTitle(ToQString(*manager));
    }
    // The clock stops on every leave that goes ahead, and Enter starts it again.
    m_host.Clock().Stop();
    // Leaving for Void restores the display that sales display mode changed.
    if (target == TScreenCode::Void)
        m_host.RestoreOldRes();
    return true;
}

void TLoginScreen::Enter(TScreenCode previous)
{
    // Sales display mode is entered only when coming from the main menu or Void, and never for an
    // HTML run.
    if ((previous == TScreenCode::Main || previous == TScreenCode::Void) && !m_isHTML)
        m_host.EnterSalesDisplayMode();
    m_host.ShowSalesPanel(m_panel, kSignInSize, TMainWindowPlace::Centred);
    m_host.Clock().Start();
    if (m_hooks.ResetPanels)
        m_hooks.ResetPanels();
    // An HTML run gets no fade.
    if (m_isHTML)
        return;
    // Only these four screens fade the main window in. Coming from any other screen, it just
    // appears.
    switch (previous) {
    case TScreenCode::Main:
    case TScreenCode::Void:
    case TScreenCode::CDisp:
    case TScreenCode::CName:
        m_host.Blend(TBlendDirection::Show, m_host.MainWindow());
        break;
    default:
        break;
    }
}

} // namespace zentova
