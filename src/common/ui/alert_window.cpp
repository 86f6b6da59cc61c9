// The alert window and the sales alert.
#include "common/ui/alert_window.h"

#include "common/ui/dialog_host.h"
#include "common/ui/dialog_stack.h"
#include "common/implicit_sync.h"
#include "common/ui/widget_text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace zentova {

namespace {

constexpr int kAlertWidth = 350;
constexpr int kAlertHeight = 118;
constexpr int kSalesAlertMilliseconds = 2000;
constexpr int kSalesAlertFontPixels = 19;

// The window never closes itself. Each way of dismissing it sets m_dismissed, which the wait in
// alertuser polls.
class TAlertWindow : public QWidget {
public:
    TAlertWindow(const std::string& text, const std::string& title)
    {
        setObjectName("alertwindow");
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        setWindowModality(Qt::ApplicationModal);
        setWindowTitle(ToQString(title));
        setFixedSize(kAlertWidth, kAlertHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);

        m_text = new QLabel(ToQString(text), this);
        m_text->setObjectName("alerttextlab");
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        // The filter catches a release over the label, which fills the window, so a click there
        // also dismisses.
        m_text->installEventFilter(this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_text);
    }

    bool Dismissed() const { return m_dismissed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_text && event->type() == QEvent::MouseButtonRelease) {
            m_dismissed = true;
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

    void mouseReleaseEvent(QMouseEvent*) override { m_dismissed = true; }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: m_dismissed = true; break;
        // F1 opens help and leaves the alert in place.
        case Qt::Key_F1: OpenHelp(this); break;
        default: QWidget::keyPressEvent(event);
        }
    }

    // The window stays until the waiting loop hides it.
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_dismissed = true;
    }

private:
    QLabel* m_text = nullptr;
    bool m_dismissed = false;
};

// The windows an alert disables, given back their state afterwards.
std::vector<QPointer<QWidget>> DisableBehindAlert(TDialogHost& host)
{
    std::vector<QWidget*> behind;
    // When a dialog is active, only that dialog is disabled. Otherwise the visible main window and
    // the frame window are disabled.
    if (QWidget* dialog = DialogWindows().Active()) {
        behind.push_back(dialog);
    } else {
        if (QWidget* main = host.MainWindow(); main && main->isVisible())
            behind.push_back(main);
        behind.push_back(host.FrameWindow());
    }
    std::vector<QPointer<QWidget>> disabled;
    for (QWidget* window : behind)
        if (window && window->isEnabled()) {
            window->setEnabled(false);
            disabled.emplace_back(window);
        }
    return disabled;
}

void GiveFocusBack(TDialogHost& host)
{
    // Focus goes to the active dialog, otherwise to the visible main window, otherwise to the
    // frame window.
    QWidget* target = DialogWindows().Active();
    if (!target) {
        QWidget* main = host.MainWindow();
        target = main && main->isVisible() ? main : host.FrameWindow();
    }
    if (target) {
        target->activateWindow();
        target->setFocus();
    }
}

class TSalesAlert {
public:
    void Show(const std::string& text)
    {
        TDialogHost& host = DialogHost();
        QWidget* area = host.SalesAlertArea();
        // The panel is rebuilt when the area has changed or the QPointer has gone null because the
        // label was destroyed.
        if (!m_panel || m_panel->parentWidget() != area)
            CreatePanel(area);
        m_panel->setText(ToQString(text));
        Place(area);
        // For an alert already on screen, the text and place are updated but the timer is not
        // restarted, so the alert still hides 2000 ms after it first appeared.
        if (m_panel->isVisible())
            return;
        // The sales menu stays disabled while the alert shows; Hide enables it again.
        host.SetSalesMenuEnabled(false);
        m_panel->show();
        m_panel->raise();
        m_timer->start();
    }

    std::string Text() const { return m_panel && m_panel->isVisible() ? ToText(m_panel->text()) : std::string(); }

private:
    void CreatePanel(QWidget* area)
    {
        if (m_panel)
            m_panel->deleteLater();
        m_panel = new QLabel(area);
        m_panel->setObjectName("smenalertlab");
        // With no area, the label becomes a frameless top-level tool window.
        if (!area)
            m_panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_panel->setAlignment(Qt::AlignCenter);
        m_panel->setWordWrap(true);
        QFont font = m_panel->font();
        font.setPixelSize(kSalesAlertFontPixels);
        m_panel->setFont(font);
        m_panel->setStyleSheet("QLabel { color: blue; background: white; border: 2px solid blue; padding: 8px; }");
        // One timer is created for the lifetime of the static alert and reused for each panel.
        if (!m_timer) {
            m_timer = new QTimer;
            m_timer->setSingleShot(true);
            m_timer->setInterval(kSalesAlertMilliseconds);
            QObject::connect(m_timer, &QTimer::timeout, [this] { Hide(); });
        }
    }

    void Place(QWidget* area)
    {
        // The panel is placed inside the area, otherwise the primary screen's available geometry,
        // otherwise 800x600.
        const QRect bounds = area ? area->rect()
                                  : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                                      : QRect(0, 0, 800, 600));
        // For a width-1024 area and a size hint of 250, the width is min(1004, max(300, 250)) =
        // 300. The height is at least 80.
        const int width = std::min(bounds.width() - 20, std::max(300, m_panel->sizeHint().width()));
        const int height = std::max(80, m_panel->heightForWidth(width));
        m_panel->resize(width, height);
        m_panel->move(bounds.center() - m_panel->rect().center());
    }

    void Hide()
    {
        if (m_panel)
            m_panel->hide();
        DialogHost().SetSalesMenuEnabled(true);
    }

    QPointer<QLabel> m_panel;
    QTimer* m_timer = nullptr;
};

TSalesAlert& SalesAlert()
{
    static TSalesAlert alert;
    return alert;
}

} // namespace

void alertuser(const std::string& text, const std::string& title)
{
    TDialogHost& host = DialogHost();
    // The browser-ordering instance shows no window; the alert becomes an exception.
    if (host.IsBrowserOrderingInstance())
        throw EClientAlertError("Zentova Network Client Error: User alert: " + text);
    InstallCaptionHelp();
    TAlertWindow window(text, title);
    CentreOnOwner(window);
    // The window is shown before the windows behind it are disabled, and focus is given back only
    // after they are enabled again.
    window.show();
    const auto disabled = DisableBehindAlert(host);
    host.Blend(TBlendDirection::Show, &window);
    window.activateWindow();
    window.setFocus();
    // The call blocks here until one of the dismissal routes has set the flag.
    ModalWaitUntil([&window] { return window.Dismissed(); });
    host.Blend(TBlendDirection::Hide, &window);
    for (const auto& behind : disabled)
        if (behind)
            behind->setEnabled(true);
    window.hide();
    GiveFocusBack(host);
}

void SMenAlert(const std::string& text)
{
    SalesAlert().Show(text);
}

std::string SalesAlertText()
{
    return SalesAlert().Text();
}

} // namespace zentova
