// The "Setup And Master Files" screen: links to the master files on a 250 x 60 grid and
// "Finish" back to the main menu.
#pragma once

#include "common/screen.h"

#include <QWidget>

namespace zentova {

class TShellHost;

struct TConfigLink {
    const char* Name;    // the link's control name
    const char* Caption;
    TScreenCode Target;
};

// The links in grid order (two columns), "Finish" last.
const std::vector<TConfigLink>& ConfigLinks();

class TConfigPanel : public QWidget {
public:
    explicit TConfigPanel(QWidget* parent);
};

class TConfigScreen : public TScreen {
public:
    TConfigScreen(TScreenNavigator& flow, TShellHost& host, QWidget* owner);

    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;
    TConfigPanel* Panel() const { return m_panel; }
    void LinkClicked(const TConfigLink& link);

private:
    TScreenNavigator& m_flow;
    TShellHost& m_host;
    TConfigPanel* m_panel;
};

} // namespace zentova
