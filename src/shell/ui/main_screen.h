// The main menu as a screen: its module buttons, and what entering and leaving it does to the
// two windows (back from the sales screens: the display restored and changes locked for 2 s).
#pragma once

#include "common/screen.h"
#include "shell/main_menu_actions.h"

#include <QColor>
#include <QTimer>

#include <functional>

namespace zentova {

class TMainMenuPanel;
class TScreenFlow;
class TShellHost;

// What other subsystems add to the main menu's steps; each is optional.
struct TMainScreenHooks {
    // The restricted-area check before the main menu is left for `target`.
    std::function<bool(TScreenCode target)> CanLeaveMainMenu;
    // The restricted area stays open for the rest of the run.
    std::function<void()> UnlockRestrictedArea;
    // The menu backup thread: started once per run, stopped when the menu is left.
    std::function<void()> StartMenuBackup;
    std::function<void()> StopMenuBackup;
    // The settings' background option and main-window colour.
    std::function<bool()> ShowBackground;
    std::function<QColor()> MainWindowColour;
    // What CheckSalesInit looks at.
    std::function<TSalesInitCounts()> SalesInitCounts;
};

class TMainScreen : public TScreen {
public:
    TMainScreen(TScreenFlow& flow, TShellHost& host, TMainMenuPanel* menu, bool isClient, QColor defaultColour);

    TMainScreenHooks& Hooks() { return m_hooks; }

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

    // A module button: the requirement check where the module has one, then its screen.
    void ModuleClicked(int module);
    // Shows the module's message when it cannot open; false then.
    bool CheckSalesInit(const std::string& title);
    // The "Make A Sale" links of the back office: the sales module's check, then through the
    // main menu to the sign-in screen.
    void MakeASale();

private:
    void ReleaseChangeLock();

    TScreenFlow& m_flow;
    TShellHost& m_host;
    TMainMenuPanel* m_menu;
    bool m_isClient;
    QColor m_defaultColour;
    TMainScreenHooks m_hooks;
    QTimer m_changeLockTimer;
    bool m_enteredBefore = false;
};

} // namespace zentova
