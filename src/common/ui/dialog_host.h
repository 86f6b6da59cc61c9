// What the dialogs need from the program around them: the screen code, the frame and main
// windows, the fade, the run mode, the sales menu and the help viewer. The shell installs its
// own host at start-up; until then a plain one serves (no fades, no windows to disable).
#pragma once

#include <QRect>

#include <string>

class QWidget;

namespace zentova {

// The screen code while a field dialog is open, and the state before the first screen.
constexpr int kIFormScreen = 17;
constexpr int kVoidScreen = 18;

enum class TBlendDirection { Hide, Show };

class TDialogHost {
public:
    virtual ~TDialogHost() = default;

    virtual int CurrentScreen() const { return m_screen; }
    virtual void SetCurrentScreen(int code) { m_screen = code; }
    // The back-office frame window, disabled while a dialog is open; none by default.
    virtual QWidget* FrameWindow() const { return nullptr; }
    // The main window of the sales screens; none by default.
    virtual QWidget* MainWindow() const { return nullptr; }
    // Fades a window in or out; by default windows simply appear and go.
    virtual void Blend(TBlendDirection direction, QWidget* window);
    // The invisible browser-ordering instance shows no alerts.
    virtual bool IsBrowserOrderingInstance() const { return false; }
    // The sales menu buttons, disabled while a sales alert covers the order.
    virtual void SetSalesMenuEnabled(bool enabled);
    // The area a sales alert covers; the main window by default.
    virtual QWidget* SalesAlertArea() const { return MainWindow(); }
    // Starts the help viewer for a window caption; by default "h_load" of the helper folder
    // beside the program, when it is there.
    virtual void StartHelp(const std::string& caption);
    // Draws a window of its own (a keypad) over the sale screens where they are drawn at a
    // scale, centred on them; false (the window is left to be placed as usual) otherwise.
    virtual bool ShowOverSalesScreens(QWidget& /*window*/) { return false; }

private:
    int m_screen = kVoidScreen;
};

// The host in use; SetDialogHost(nullptr) goes back to the plain one. The host is not owned.
TDialogHost& DialogHost();
void SetDialogHost(TDialogHost* host);

// Centres a top-level window on the primary screen.
void CentreOnScreen(QWidget& window);
// The window a new dialog belongs to: the dialog open beneath it, else the terminal window in
// use (the sales window or the back-office frame); none before either is shown.
QWidget* OwnerWindow(const QWidget& window);
// Centres a top-level window on the window it belongs to (kept on the screen), or on the
// screen when there is none.
void CentreOnOwner(QWidget& window);
// Centres a top-level window on the window that holds `owner` (on the screen for none).
void CentreOnWindow(QWidget& window, QWidget* owner);
// Where a window stands on the screen, with its frame: a window drawn on a graphics view (the
// sales display) stands where the view draws it.
QRect DrawnGeometry(const QWidget& window);

// Help for a window: the help viewer gets its caption.
void OpenHelp(QWidget* window);
// Makes the help button of window captions open help for the active window (the top of the
// dialog stack, else the active window) instead of the what's-this mode. Safe to call again.
void InstallCaptionHelp();

} // namespace zentova
