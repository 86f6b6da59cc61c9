// The sign-in pad.
#include "store/ui/sign_in_panel.h"

#include "common/timer_scale.h"
#include "common/ui/alert_window.h"
#include "common/ui/widget_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zentova {

namespace {

// Each key is 64 pixels square with an 8-pixel gap, so neighbouring keys start 72 pixels apart.
constexpr int kKeySize = 64;
constexpr int kKeyGap = 8;
constexpr int kPadLeft = 440;
constexpr int kPadTop = 90;

} // namespace

TSignInPanel::TSignInPanel(TUsers& users, QWidget* parent) : QWidget(parent), m_entry(users)
{
    setObjectName("logpanel");
    resize(739, 409);

    auto* title = new QLabel("PLEASE ENTER LOGIN", this);
    title->setObjectName("logtitlelab");
    QFont big = title->font();
    big.setPointSize(18);
    big.setBold(true);
    title->setFont(big);
    title->setGeometry(40, 40, 360, 40);

    m_box = new QLineEdit(this);
    m_box->setObjectName("logpassbox");
    m_box->setAccessibleName("Password");
    m_box->setReadOnly(true);
    m_box->setFocusPolicy(Qt::NoFocus);
    m_box->setFont(big);
    m_box->setGeometry(40, 100, 240, 44);

    // 7 8 9 / 4 5 6 / 1 2 3.
    for (int digit = 1; digit <= 9; ++digit) {
        // Digits 7–9 go on row 0 at the top and digits 1–3 on row 2. For example, digit 5 gets row
        // 1 and column 1, which places it at x = 440 + 72 = 512 and y = 90 + 72 = 162.
        const int row = 2 - (digit - 1) / 3;
        const int column = (digit - 1) % 3;
        const QString caption = QString::number(digit);
        auto* key = new QPushButton(caption, this);
        key->setObjectName("log" + caption + "btn");
        key->setAccessibleName(caption);
        // The keys take no focus, so pressing them never moves the focus away from wherever it
        // was.
        key->setFocusPolicy(Qt::NoFocus);
        key->setFont(big);
        key->setGeometry(kPadLeft + column * (kKeySize + kKeyGap), kPadTop + row * (kKeySize + kKeyGap), kKeySize,
                         kKeySize);
        connect(key, &QPushButton::clicked, this, [this, digit] { PressDigit(digit); });
        // The array is indexed by digit, and slot 0 stays null because there is no 0 key.
        m_digits[digit] = key;
    }

    m_admin = new QPushButton("Admin", this);
    m_admin->setObjectName("logadminbtn");
    m_admin->setAccessibleName("Admin");
    m_admin->setFocusPolicy(Qt::NoFocus);
    m_admin->setGeometry(40, 330, 120, 48);
    connect(m_admin, &QPushButton::clicked, this, [this] {
        if (m_onAdmin)
            m_onAdmin();
    });
    m_exit = new QPushButton("Exit", this);
    m_exit->setObjectName("logexitbtn");
    m_exit->setAccessibleName("Exit");
    m_exit->setFocusPolicy(Qt::NoFocus);
    m_exit->setGeometry(170, 330, 120, 48);
    // The exit button starts hidden until ShowButtons asks for it.
    m_exit->hide();
    connect(m_exit, &QPushButton::clicked, this, [this] {
        if (m_onExit)
            m_onExit();
    });

    m_idle.setObjectName("logidletimer");
    // The timer is single-shot and is restarted on every key press, so it fires only once the
    // entry has been left alone for a full interval.
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        m_entry.Clear();
        ShowEntry();
    });
}

void TSignInPanel::ShowButtons(bool admin, bool exit, const std::string& exitCaption)
{
    m_admin->setVisible(admin);
    m_exit->setVisible(exit);
    m_exit->setText(ToQString(exitCaption));
    // The accessible name follows the caption, so a changed caption is also what assistive tools
    // read.
    m_exit->setAccessibleName(ToQString(exitCaption));
}

void TSignInPanel::Reset()
{
    m_idle.stop();
    m_entry.Clear();
    ShowEntry();
}

QPushButton* TSignInPanel::DigitButton(int digit) const
{
    // Any digit outside 1..9, including 0, gives null.
    return digit >= 1 && digit <= 9 ? m_digits[digit] : nullptr;
}

void TSignInPanel::PressDigit(int digit)
{
    // The idle interval restarts before the digit is handled and is scaled by ScaledInterval. A
    // press that ends in a sign-in stops it again below.
    m_idle.start(ScaledInterval(kSignInIdleMs));
    const TSignInResult result = m_entry.PressDigit(digit);
    // The display is refreshed before any alert, so an entry that was cleared by a refusal already
    // shows as empty behind the alert.
    ShowEntry();
    switch (result.outcome) {
    case TSignInOutcome::Waiting: break;
    case TSignInOutcome::InvalidPassword:
    case TSignInOutcome::AlreadySignedIn: SMenAlert(result.message); break;
    case TSignInOutcome::SignedIn:
        // The timer is stopped so that it cannot clear the entry after the user has gone on to the
        // next screen.
        m_idle.stop();
        if (m_onSignedIn)
            m_onSignedIn(result.user);
        break;
    }
}

void TSignInPanel::ShowEntry()
{
    // Only one "#" per typed digit is shown, never the digits themselves.
    m_box->setText(ToQString(m_entry.DisplayText()));
}

} // namespace zentova
