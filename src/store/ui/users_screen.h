// The "Users Master File" screen: the list of users, their name and password, adding, changing
// a password and deleting, with the working copy that "Don't Save" goes back to. The list never
// shows a password.
#pragma once

#include "common/screen.h"
#include "store/settings_screens.h"
#include "store/ui/edit_panel.h"
#include "store/users.h"

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zentova {

inline constexpr const char* kUsersScreenTitle = "Users Master File";

class TUsersPanel : public TEditPanel {
public:
    TUsersPanel(TUsers& users, QWidget* parent = nullptr);

    // Entering: the users file is copied to its working copy and nothing is selected.
    void Enter();
    // Leaving: the users file is saved; restoring copies the working copy back and reloads.
    void Leave(TLeaveChoice choice);

    void AddClicked();
    void ChangePasswordClicked();
    void DeleteClicked();

private:
    void Redraw();
    void ShowSelected();
    void RowChanged(int row);
    // The name or password box was left after typing: both go into the selected user.
    void BoxLeft();
    void SaveChange();

    TUsers& m_users;
    QListWidget* m_list;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QPushButton* m_change;
    QPushButton* m_delete;
    bool m_redrawing = false;
    bool m_checkingBoxes = false;
};

// The screen: entering shows the panel in the frame window; leaving saves, or goes back to the
// working copy after "Don't Save" or a declined save question on the way out of the program.
class TUsersScreen : public TScreen {
public:
    TUsersScreen(TScreenNavigator& flow, TUsers& users, QWidget* owner);

    TUsersPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TUsersPanel* m_panel;
};

} // namespace zentova
