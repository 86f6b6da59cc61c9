// The shell's side of what dialogs and screens ask of the program: the current screen code,
// the frame and main windows, fades with the self-tuning speed, secondary windows, sales
// display mode, panels over the order screen and the screen clock.
#pragma once

#include "common/ui/dialog_host.h"
#include "common/ui/screen_clock.h"
#include "common/ui/shell_windows.h"
#include "shell/fade_speed.h"
#include "shell/ui/frame_window.h"

#include <QPointer>

#include <functional>

#include <memory>
#include <mutex>

namespace zentova {

class TSalesDisplay;
class TScreenFlow;
class TSecWindow;

struct TShellHostParts {
    TScreenFlow* Flow = nullptr;
    QWidget* MainWindow = nullptr;
    TFadeSpeed* Fade = nullptr;
    // Held while the display mode changes.
    std::mutex* ResolutionLock = nullptr;
    bool IsClient = false;
    bool IsHTML = false;
};

class TShellHost : public TDialogHost, public TShellWindows {
public:
    explicit TShellHost(TShellHostParts parts);
    ~TShellHost() override;

    // The frame window exists only after the main window is shown.
    void SetFrameWindow(Tpvsfrm* frame) { m_frame = frame; }
    Tpvsfrm* Frame() const { return m_frame; }

    // Dialogs.
    int CurrentScreen() const override;
    void SetCurrentScreen(int code) override;
    QWidget* FrameWindow() const override;
    QWidget* MainWindow() const override { return m_parts.MainWindow; }
    void Blend(TBlendDirection direction, QWidget* window) override;
    bool IsBrowserOrderingInstance() const override { return m_parts.IsHTML; }
    // Sales alerts cover the sale screen's order area and switch its menu off meanwhile.
    void SetSalesMenuEnabled(bool enabled) override;
    QWidget* SalesAlertArea() const override;
    void SetSalesScreen(std::function<void(bool enabled)> enableMenu, QWidget* alertArea);
    // "h_load" of the program's helper folder, given the caption.
    void StartHelp(const std::string& caption) override;
    bool ShowOverSalesScreens(QWidget& window) override;

    // Screens.
    void Interchange(QWidget* panel, const std::string& title) override;
    void CreateSecWindow(const std::string& title, QWidget* cancelArea) override;
    void FreeSecWindow() override;
    void Defocus() override;
    void ShowSalesPanel(QWidget* panel, QSize size, TMainWindowPlace place) override;
    void EnterSalesDisplayMode() override;
    void RestoreOldRes() override;
    bool InSalesDisplayMode() const override { return m_salesDisplayMode; }
    void ShowOverOrderScreen(QWidget* panel, QRect place, const std::function<bool()>& done) override;
    TScreenClock& Clock() override { return m_clock; }
    void ShowLoadingAnimation() override;
    void HideLoadingAnimation() override;
    void KeepResponsive() override;

    // Back to the back office: both windows get their normal border; the main window is
    // maximised behind the frame when the background is on, else hidden.
    void ShowBackOffice(bool background);
    // The frame's system menu and help button; it has none while the admin background shows.
    void SetFrameCaptionButtons(bool shown);
    // Centres the frame on the main window, or on the work area when that is hidden.
    void CentreFrame();
    // The full-screen display of sales display mode (none outside it).
    TSalesDisplay* SalesDisplay() const;
    // The duration of the last fade, in milliseconds.
    double LastFadeMs() const { return m_lastFadeMs; }

private:
    void SaveRetunedFadeSpeed(const TFadeSpeed& fade);

    TShellHostParts m_parts;
    QPointer<Tpvsfrm> m_frame;
    std::unique_ptr<TSecWindow> m_secWindow;
    QPointer<QWidget> m_secFrameDisabled;
    TScreenClock m_clock;
    std::function<void(bool)> m_enableSalesMenu;
    QPointer<QWidget> m_salesAlertArea;
    bool m_salesDisplayMode = false;
    std::unique_ptr<TSalesDisplay> m_salesDisplay;
    double m_lastFadeMs = 0;
    bool m_fadeSaveFailed = false;
};

} // namespace zentova
