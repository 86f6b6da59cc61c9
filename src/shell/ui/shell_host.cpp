// The shell host.
#include "shell/ui/shell_host.h"

#include "common/implicit_sync.h"
#include "common/soft_error.h"
#include "common/ui/dialog_stack.h"
#include "shell/fade.h"
#include "shell/programs.h"
#include "shell/screen_flow.h"
#include "shell/ui/frame_window.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/sales_display.h"
#include "shell/ui/sec_window.h"
#include "store/data_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QScreen>
#include <QThread>

#include <algorithm>

namespace zentova {

namespace {

// Where windows are drawn off any screen there is no opacity to set; the fade still takes its
// time, so that the speed tunes itself the same way.
void SetOpacity(QWidget& window, int opacity)
{
    static const bool drawn = QGuiApplication::platformName() != "offscreen";
    if (!drawn)
        return;
    // A window drawn on the sales display fades there.
    if (QGraphicsProxyWidget* drawnOn = window.graphicsProxyWidget())
        drawnOn->setOpacity(opacity / 255.0);
    else
        window.setWindowOpacity(opacity / 255.0);
}

// Moves the opacity by `change` every millisecond until it reaches the end; a window faded
// out is hidden and given its full opacity back for the next time it is shown.
void RunFade(QWidget& window, TBlendDirection direction, int change)
{
    const bool show = direction == TBlendDirection::Show;
    int opacity = show ? 0 : 255;
    SetOpacity(window, opacity);
    if (show)
        window.show();
    while (show ? opacity < 255 : opacity > 0) {
        QThread::msleep(1);
        opacity = std::clamp(opacity + (show ? change : -change), 0, 255);
        SetOpacity(window, opacity);
        QCoreApplication::processEvents();
    }
    if (!show)
        window.hide();
    SetOpacity(window, 255);
}

QRect WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TShellHost::TShellHost(TShellHostParts parts) : m_parts(parts) {}

TShellHost::~TShellHost() = default;

TSalesDisplay* TShellHost::SalesDisplay() const { return m_salesDisplay && m_salesDisplay->Embedded() ? m_salesDisplay.get() : nullptr; }

int TShellHost::CurrentScreen() const { return ScreenIndex(m_parts.Flow->CurrentScreen()); }

void TShellHost::SetCurrentScreen(int code) { m_parts.Flow->SetCurrentCode(static_cast<TScreenCode>(code)); }

QWidget* TShellHost::FrameWindow() const { return m_frame; }

void TShellHost::Blend(TBlendDirection direction, QWidget* window)
{
    if (!window)
        window = m_parts.MainWindow->isVisible() ? m_parts.MainWindow : FrameWindow();
    if (!window)
        return;
    TFadeSpeed& fade = *m_parts.Fade;
    const double step = FadeStep(window->width(), window->height(), fade.Choice, m_parts.IsHTML);
    QElapsedTimer elapsed;
    elapsed.start();
    RunFade(*window, direction, FadeChange(step, fade.Speed));
    m_lastFadeMs = static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
    fade.Speed = RetuneFadeSpeed(fade.Speed, m_lastFadeMs);
    if (!m_parts.IsClient)
        SaveRetunedFadeSpeed(fade);
}

void TShellHost::SaveRetunedFadeSpeed(const TFadeSpeed& fade)
{
    // The speed is only a tuning: a disk that cannot take it (full, or the file in the way) is
    // told once, and the screens go on changing.
    const std::string path = DynCompat("PER");
    try {
        SaveFadeSpeed(path, fade);
    } catch (const std::exception& error) {
        if (m_fadeSaveFailed)
            return;
        m_fadeSaveFailed = true;
        ReportSoftError("The fade speed could not be saved to \"" + path + "\": " + error.what());
    }
}

void TShellHost::ShowLoadingAnimation()
{
    if (TLoadingWindow* loading = LawLoadingWindow())
        loading->ShowLoading();
}

void TShellHost::HideLoadingAnimation()
{
    if (TLoadingWindow* loading = LawLoadingWindow())
        loading->HideLoading();
}

void TShellHost::KeepResponsive() { Law(); }

void TShellHost::Interchange(QWidget* panel, const std::string& title)
{
    m_frame->Interchange(panel, QString::fromLatin1(title.c_str()));
    CentreFrame();
}

void TShellHost::CentreFrame()
{
    if (!m_frame)
        return;
    const QWidget* main = m_parts.MainWindow;
    const QRect around = main->isVisible() ? main->geometry() : WorkArea();
    m_frame->move(around.center() - m_frame->rect().center());
}

void TShellHost::CreateSecWindow(const std::string& title, QWidget* cancelArea)
{
    m_secWindow = std::make_unique<TSecWindow>(title, cancelArea);
    m_secWindow->move(WorkArea().center() - m_secWindow->rect().center());
    if (m_frame && m_frame->isEnabled()) {
        m_frame->setEnabled(false);
        m_secFrameDisabled = m_frame.data();
    }
    DialogWindows().Push(m_secWindow.get());
    Blend(TBlendDirection::Show, m_secWindow.get());
}

void TShellHost::FreeSecWindow()
{
    if (!m_secWindow)
        return;
    Blend(TBlendDirection::Hide, m_secWindow.get());
    if (m_secFrameDisabled)
        m_secFrameDisabled->setEnabled(true);
    m_secFrameDisabled = nullptr;
    DialogWindows().Pop(m_secWindow.get());
    m_secWindow->ReleasePanel();
    // Closing the window clicks its cancel area, which may free the window from inside the
    // window's own close event: it is deleted once that event is over.
    m_secWindow.release()->deleteLater();
}

void TShellHost::Defocus()
{
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QCoreApplication::processEvents();
}

void TShellHost::ShowSalesPanel(QWidget* panel, QSize size, TMainWindowPlace place)
{
    QWidget* main = m_parts.MainWindow;
    if (m_frame)
        m_frame->hide();
    for (QWidget* child : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != panel)
            child->hide();
    if (panel->parentWidget() != main)
        panel->setParent(main);
    panel->move(0, 0);
    panel->show();
    if (!main->windowFlags().testFlag(Qt::FramelessWindowHint))
        main->setWindowFlag(Qt::FramelessWindowHint, true);
    main->setFixedSize(size);
    if (TSalesDisplay* display = SalesDisplay()) {
        // The display centres what it draws.
        main->move(0, 0);
        display->Fit();
    } else {
        const QRect area = WorkArea();
        main->move(place == TMainWindowPlace::TopLeft ? area.topLeft() : area.center() - main->rect().center());
    }
    if (!m_parts.IsHTML)
        main->show();
}

void TShellHost::ShowBackOffice(bool background)
{
    QWidget* main = m_parts.MainWindow;
    main->setWindowFlag(Qt::FramelessWindowHint, false);
    main->setMinimumSize(0, 0);
    main->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (m_frame)
        m_frame->setWindowFlag(Qt::FramelessWindowHint, false);
    SetFrameCaptionButtons(!background);
    if (background && !m_parts.IsHTML)
        main->showMaximized();
    else
        main->hide();
}

void TShellHost::SetFrameCaptionButtons(bool shown)
{
    if (!m_frame)
        return;
    const bool visible = m_frame->isVisible();
    // A title without the customising hint gets the window system's usual buttons.
    m_frame->setWindowFlag(Qt::CustomizeWindowHint, !shown);
    m_frame->setWindowFlag(Qt::WindowTitleHint, !shown);
    if (visible)
        m_frame->show();
}

void TShellHost::EnterSalesDisplayMode()
{
    // The display's resolution is left as it is: the sale screens are drawn at the scale that
    // fills it, on a window that covers it. The browser-ordering instance shows nothing.
    std::lock_guard lock(*m_parts.ResolutionLock);
    m_salesDisplayMode = true;
    if (m_parts.IsHTML)
        return;
    QWidget* main = m_parts.MainWindow;
    if (!main->windowFlags().testFlag(Qt::FramelessWindowHint))
        main->setWindowFlag(Qt::FramelessWindowHint, true);
    if (!m_salesDisplay)
        m_salesDisplay = std::make_unique<TSalesDisplay>();
    m_salesDisplay->Embed(main);
}

void TShellHost::RestoreOldRes()
{
    std::lock_guard lock(*m_parts.ResolutionLock);
    m_salesDisplayMode = false;
    if (m_salesDisplay)
        m_salesDisplay->Release();
}

void TShellHost::ShowOverOrderScreen(QWidget* panel, QRect place, const std::function<bool()>& done)
{
    if (!m_frame)
        return;
    m_frame->hide();
    m_frame->setWindowFlag(Qt::FramelessWindowHint, true);
    m_frame->Interchange(panel, m_frame->windowTitle());
    // On the sales display the panel is drawn with the order screen, at its scale.
    TSalesDisplay* display = SalesDisplay();
    if (display)
        display->ShowOver(m_frame, m_parts.MainWindow->mapFromGlobal(place.topLeft()));
    else
        m_frame->setGeometry(QRect(place.topLeft(), m_frame->size()));
    Blend(TBlendDirection::Show, m_frame);
    ModalWaitUntil(done);
    Blend(TBlendDirection::Hide, m_frame);
    if (display)
        display->ReleaseOver(m_frame);
    m_frame->ReleasePanel();
    m_frame->setWindowFlag(Qt::FramelessWindowHint, false);
}

void TShellHost::SetSalesScreen(std::function<void(bool enabled)> enableMenu, QWidget* alertArea)
{
    m_enableSalesMenu = std::move(enableMenu);
    m_salesAlertArea = alertArea;
}

void TShellHost::SetSalesMenuEnabled(bool enabled)
{
    if (m_enableSalesMenu)
        m_enableSalesMenu(enabled);
}

void TShellHost::StartHelp(const std::string& caption)
{
    RunProgram(SubRoutineDir() + "h_load", CreateParamString({caption}), "", TStartErrors::Quiet);
}

bool TShellHost::ShowOverSalesScreens(QWidget& window)
{
    TSalesDisplay* display = SalesDisplay();
    if (!display)
        return false;
    display->ShowOver(&window, m_parts.MainWindow->rect().center() - window.rect().center());
    return true;
}

QWidget* TShellHost::SalesAlertArea() const
{
    if (m_salesAlertArea && m_salesAlertArea->isVisible())
        return m_salesAlertArea;
    return MainWindow();
}

} // namespace zentova
