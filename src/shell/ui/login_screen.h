// The sign-in screen's place in the screen flow: sales display mode, the borderless main window
// of 739 x 409, the clock and the fades. The sign-in controls on its panel, and the manager
// prompt on the way back to the main menu, come from the users' screens through the hooks.
#pragma once

#include "common/screen.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace zentova {

class TShellHost;

struct TLoginScreenHooks {
    // The manager prompt before the main menu: the manager's name when granted, none when
    // refused. Not plugged: granted without a name.
    std::function<std::optional<std::string>()> ManagerPrompt;
    // The sign-in panel comes up with an empty entry and the table panel hidden.
    std::function<void()> ResetPanels;
};

class TLoginScreen : public TScreen {
public:
    TLoginScreen(TShellHost& host, QWidget* mainWindow, QColor background, bool isHTML);

    TLoginScreenHooks& Hooks() { return m_hooks; }
    // The sign-in panel (a child of the main window) and its clock label.
    QWidget* Panel() const { return m_panel; }
    QLabel* ClockLabel() const { return m_clock; }

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TShellHost& m_host;
    QWidget* m_panel;
    QLabel* m_clock;
    bool m_isHTML;
    TLoginScreenHooks m_hooks;
};

} // namespace zentova
