// The plain dialog host and the help request.
#include "common/ui/dialog_host.h"

#include "common/ui/widget_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>

namespace zentova {

namespace {

TDialogHost* g_host = nullptr;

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

void OpenHelp(QWidget* window)
{
    if (window)
        DialogHost().StartHelp(ToText(window->window()->windowTitle()));
}

} // namespace zentova
