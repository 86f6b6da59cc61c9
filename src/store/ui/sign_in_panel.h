// The controls of the sign-in screen: "PLEASE ENTER LOGIN", the masked entry, the nine digit keys
// (there is no 0), "Admin" and the exit button. Three digits sign a user in; an entry left alone
// for ten seconds is cleared. The screen around it (window, clock, display mode) is the shell's.
#pragma once

#include "store/sign_in_entry.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace zentova {

class TSignInPanel : public QWidget {
public:
    TSignInPanel(TUsers& users, QWidget* parent = nullptr);

    // Called once a user has signed in (the screen then changes to the tables).
    void SetSignedInHandler(std::function<void(int user)> handler) { m_onSignedIn = std::move(handler); }
    // "Admin" (to the main menu) and the exit button.
    void SetAdminHandler(std::function<void()> handler) { m_onAdmin = std::move(handler); }
    void SetExitHandler(std::function<void()> handler) { m_onExit = std::move(handler); }
    // Which of the two the terminal offers, and the exit button's caption.
    void ShowButtons(bool admin, bool exit, const std::string& exitCaption = "Exit");
    // An empty entry and no idle timer, as the screen shows itself.
    void Reset();

    void PressDigit(int digit);
    QPushButton* DigitButton(int digit) const;
    const QTimer& IdleTimer() const { return m_idle; }

private:
    void ShowEntry();

    TSignInEntry m_entry;
    QLineEdit* m_box;
    QPushButton* m_digits[10] = {};
    QPushButton* m_admin;
    QPushButton* m_exit;
    QTimer m_idle;
    std::function<void(int)> m_onSignedIn;
    std::function<void()> m_onAdmin;
    std::function<void()> m_onExit;
};

} // namespace zentova
