// The plain dialog host and the help request.
#include "common/ui/dialog_host.h"

#include "common/ui/dialog_stack.h"
#include "common/ui/widget_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWhatsThis>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace zentova {

namespace {

// Holds the installed host, which is not owned; null means the plain static one serves. Window
// placement picks an owner from the dialog stack or the host's terminal windows and centres on
// where that owner is drawn. Caption help installs one application-wide filter that turns the
// what's-this mode into a help request.
TDialogHost* g_host = nullptr;

// The caption's help button starts the what's-this mode; the program answers it with help.
class TCaptionHelpFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::EnterWhatsThisMode) {
            // Left once the mode has finished starting up; the event may pass here more than once.
            QTimer::singleShot(0, this, [] {
                if (!QWhatsThis::inWhatsThisMode())
                    return;
                QWhatsThis::leaveWhatsThisMode();
                QWidget* window = DialogWindows().Active();
                OpenHelp(window ? window : QApplication::activeWindow());
            });
        }
        // The base result is returned, so the event still reaches its target.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void TDialogHost::Blend(TBlendDirection, QWidget*)
{
}

void TDialogHost::SetSalesMenuEnabled(bool)
{
}

// The viewer runs detached, so the program does not wait for it. Nothing happens when the file is
// missing or not executable.
void TDialogHost::StartHelp(const std::string& caption)
{
    const QString viewer = QCoreApplication::applicationDirPath() + "/subroutines/h_load";
    if (QFileInfo(viewer).isExecutable())
        QProcess::startDetached(viewer, {ToQString(caption)});
}

TDialogHost& DialogHost()
{
    // The plain host lives for the whole program, so the reference stays valid after
    // SetDialogHost(nullptr).
    static TDialogHost plain;
    return g_host ? *g_host : plain;
}

void SetDialogHost(TDialogHost* host)
{
    g_host = host;
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

QWidget* OwnerWindow(const QWidget& window)
{
    // Rules out the window itself, hidden windows and the window's own descendants.
    const auto usable = [&window](QWidget* candidate) {
        return candidate && candidate != &window && candidate->isVisible() && !window.isAncestorOf(candidate);
    };
    if (QWidget* top = DialogWindows().Active(); usable(top))
        return top->window();
    TDialogHost& host = DialogHost();
    const std::initializer_list<QWidget*> terminalWindows{host.MainWindow(), host.FrameWindow()};
    // The terminal window the staff are using, else whichever of them is shown.
    for (QWidget* candidate : terminalWindows)
        if (usable(candidate) && candidate->window() == QApplication::activeWindow())
            return candidate->window();
    for (QWidget* candidate : terminalWindows)
        if (usable(candidate))
            return candidate->window();
    return nullptr;
}

void CentreOnOwner(QWidget& window)
{
    CentreOnWindow(window, OwnerWindow(window));
}

QRect DrawnGeometry(const QWidget& window)
{
    const QGraphicsProxyWidget* proxy = window.graphicsProxyWidget();
    // Only the scene's first view is used. The proxy's scene rectangle is mapped through that
    // view's transform and then to global coordinates. Without a proxy or a view, the window's own
    // frame geometry is used.
    const QList<QGraphicsView*> views = proxy && proxy->scene() ? proxy->scene()->views() : QList<QGraphicsView*>();
    if (views.isEmpty())
        return window.frameGeometry();
    const QGraphicsView& view = *views.front();
    const QRect inView = view.viewportTransform().mapRect(proxy->sceneBoundingRect()).toAlignedRect();
    return QRect(view.viewport()->mapToGlobal(inView.topLeft()), inView.size());
}

void CentreOnWindow(QWidget& window, QWidget* owner)
{
    if (owner)
        owner = owner->window();
    // An owner that is the window itself or hidden counts as none, and the window is centred on
    // the primary screen.
    if (owner && (owner == &window || !owner->isVisible()))
        owner = nullptr;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!owner || !screen) {
        CentreOnScreen(window);
        return;
    }
    QPoint topLeft = DrawnGeometry(*owner).center() - window.rect().center();
    // Kept on the screen when the owner lies partly outside it.
    const QRect area = screen->availableGeometry();
    // Example: a screen area 0 to 1919 wide, a window 400 wide and x = 1700 give an upper bound of
    // 1520, so x = 1520. std::max keeps the upper bound no lower than the lower one for a window
    // wider than the screen, pinning it to the left edge.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - window.width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - window.height())));
    window.move(topLeft);
}

void InstallCaptionHelp()
{
    // The QPointer clears when the filter is destroyed with the application, so a later call can
    // install it again.
    static QPointer<QObject> installed;
    if (qApp && !installed) {
        installed = new TCaptionHelpFilter(qApp);
        qApp->installEventFilter(installed);
    }
}

void OpenHelp(QWidget* window)
{
    // The caption sent is that of the top-level window holding the given widget.
    if (window)
        DialogHost().StartHelp(ToText(window->window()->windowTitle()));
}

} // namespace zentova
