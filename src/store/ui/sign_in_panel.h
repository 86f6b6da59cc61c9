// The controls of the sign-in screen: "PLEASE ENTER LOGIN", the masked entry and the nine digit
// keys (there is no 0). Three digits sign a user in; an entry left alone for ten seconds is
// cleared. The screen around it (window, clock, display mode) is the shell's.
#pragma once

#include "store/sign_in_entry.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace zentova {

inline constexpr int kSignInIdleIntervalMs = 10000;

class TSignInPanel : public QWidget {
public:
    TSignInPanel(TUsers& users, QWidget* parent = nullptr);

    // Called once a user has signed in (the screen then changes to the tables).
    void SetSignedInHandler(std::function<void(int user)> handler) { m_onSignedIn = std::move(handler); }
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
    QTimer m_idle;
    std::function<void(int)> m_onSignedIn;
};

} // namespace zentova
