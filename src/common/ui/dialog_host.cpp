// The plain dialog host and the help request.
#include "common/ui/dialog_host.h"

#include "common/ui/dialog_stack.h"
#include "common/ui/widget_text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWhatsThis>
#include <QWidget>

namespace zentova {

namespace {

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

void TDialogHost::StartHelp(const std::string& caption)
{
    const QString viewer = QCoreApplication::applicationDirPath() + "/subroutines/h_load";
    if (QFileInfo(viewer).isExecutable())
        QProcess::startDetached(viewer, {ToQString(caption)});
}

TDialogHost& DialogHost()
{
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

void InstallCaptionHelp()
{
    static QPointer<QObject> installed;
    if (qApp && !installed) {
        installed = new TCaptionHelpFilter(qApp);
        qApp->installEventFilter(installed);
    }
}

void OpenHelp(QWidget* window)
{
    if (window)
        DialogHost().StartHelp(ToText(window->window()->windowTitle()));
}

} // namespace zentova
