// What the screens of every subsystem ask of the program's two windows: the frame window that
// shows the back-office panels one at a time, the main window of the sales screens, secondary
// windows, fades, sales display mode and the screen clock. The shell installs them at start-up
// (tests of single screens may install their own).
#pragma once

#include "common/ui/dialog_host.h"

#include <QRect>
#include <QSize>

#include <functional>
#include <string>

class QWidget;

namespace zentova {

class TScreenClock;

// Where the main window of a sales screen stands.
enum class TMainWindowPlace { Centred, TopLeft };

class TShellWindows {
public:
    virtual ~TShellWindows() = default;

    // Shows a back-office panel in the frame window: the previous panel goes back to its owner,
    // the frame takes the panel's size (and its colour when it grows), is centred on the main
    // window (on the work area when that is hidden) and the title becomes its caption.
    virtual void Interchange(QWidget* panel, const std::string& title) = 0;
    // Shows the panel holding `cancelArea` in a separate, centred window with the title, the
    // frame window disabled, faded in; closing that window clicks the cancel area.
    virtual void CreateSecWindow(const std::string& title, QWidget* cancelArea) = 0;
    // Fades the secondary window out, enables the frame and puts the panel back.
    virtual void FreeSecWindow() = 0;
    // Fades a window in or out; none: the main window when it is visible, else the frame.
    virtual void Blend(TBlendDirection direction, QWidget* window) = 0;
    // Takes the focus from the active control (its leave handler runs) and processes events.
    virtual void Defocus() = 0;

    virtual QWidget* FrameWindow() const = 0;
    virtual QWidget* MainWindow() const = 0;
    // A sales screen: the frame window hidden, the main window borderless at that size and
    // place showing the panel (a child of the main window), other panels of it hidden.
    virtual void ShowSalesPanel(QWidget* panel, QSize size, TMainWindowPlace place) = 0;
    // Sales display mode on (the sign-in screen reached from the main menu or the start) and
    // off again (RestoreOldRes).
    virtual void EnterSalesDisplayMode() = 0;
    virtual void RestoreOldRes() = 0;
    virtual bool InSalesDisplayMode() const = 0;
    // A panel over the order screen: shown in the frame window without a border at `place`
    // (screen coordinates), faded in; events run until `done` answers true, then the frame
    // fades out and is hidden again. The screen code does not change.
    virtual void ShowOverOrderScreen(QWidget* panel, QRect place, const std::function<bool()>& done) = 0;
    // The clock of the sign-in, table and order screens.
    virtual TScreenClock& Clock() = 0;

    // The loading window over long work on the main thread (nested requests count); none by
    // default.
    virtual void ShowLoadingAnimation() {}
    virtual void HideLoadingAnimation() {}
    // During long work on the main thread: pending events run and the loading picture turns.
    virtual void KeepResponsive() {}
};

// The windows in use (not owned); asking before any are installed raises an Exception.
TShellWindows& ShellWindows();
void SetShellWindows(TShellWindows* windows);

} // namespace zentova
