// The admin background.
#include "shell/ui/admin_background.h"

#include "common/ui/alert_window.h"
#include "common/ui/widget_text.h"
#include "printing/background_image.h"
#include "shell/ui/application.h"
#include "store/background_picture.h"
#include "store/settings.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace zentova {

namespace {

// For example 0x00332211 gives red 0x11, green 0x22 and blue 0x33.
QColor FromStoredColour(std::uint32_t colour)
{
    // Stored as 0x00BBGGRR.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

// `mainWindow` must be set: it parents the label and the menu, which Qt then deletes with it, and
// its events reach this object through the filter.
TAdminBackground::TAdminBackground(TAdminBackgroundParts parts)
    : m_parts(std::move(parts)), m_picture(new QLabel(m_parts.mainWindow)), m_menu(new QMenu(m_parts.mainWindow))
{
    m_picture->setObjectName("adminbkimg");
    m_picture->setAccessibleName("Background");
    m_picture->setScaledContents(true);
    m_picture->setPixmap(QPixmap::fromImage(m_parts.builtIn));
    // Stays hidden until the first Show or Resize event of the main window decides whether it
    // shows.
    m_picture->hide();
    m_menu->setObjectName("adminbkmenu");
    m_menu->addAction("Set Background Image...", this, [this] { SetBackgroundImage(); });
    m_menu->addAction("Hide Background", this, [this] { HideBackground(); });
    m_pickFile = [this] {
        return ToText(QFileDialog::getOpenFileName(m_parts.mainWindow, "Set Background Image", QString(),
                                                   "Pictures (*.bmp *.png *.jpg *.jpeg *.gif);;All files (*)"));
    };
    m_parts.mainWindow->installEventFilter(this);
}

TAdminBackground::~TAdminBackground()
{
    if (m_parts.mainWindow)
        m_parts.mainWindow->removeEventFilter(this);
}

bool TAdminBackground::Showing() const
{
    // Both the settings flag and the back office must hold; `backOffice` must be set, since an
    // empty std::function throws when called.
    return m_parts.settings->Record().showBackground && m_parts.backOffice();
}

void TAdminBackground::FillMainWindow()
{
    m_picture->setGeometry(m_parts.mainWindow->rect());
    // Lowered beneath its siblings so that the main window's other controls stay above the
    // picture.
    m_picture->lower();
    m_picture->show();
}

bool TAdminBackground::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_parts.mainWindow)
        return false;
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
        if (Showing())
            FillMainWindow();
        else
            m_picture->hide();
        // False so that the main window still handles its own show and resize.
        return false;
    case QEvent::ContextMenu:
        if (!Showing())
            return false;
        m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        // True swallows the event, so the main window's own context menu does not open while the
        // background shows.
        return true;
    default:
        return false;
    }
}

void TAdminBackground::SetBackgroundImage()
{
    // An empty path (cancelled) ends the loop; a refused conversion or an unreadable file opens
    // the picker again.
    for (;;) {
        const std::string path = m_pickFile();
        if (path.empty() || UsePicture(path))
            return;
    }
}

bool TAdminBackground::UsePicture(const std::string& path)
{
    if (!IsBitmapFileName(path)) {
        // A picture that is not a bitmap needs the user's consent first; anything but Ok sends the
        // user back to the picker.
        if (MBoxS(kConvertPictureQuestion, "", TBoxButtons::OkCancel) != TBoxAnswer::Ok)
            return false;
    }
    const std::optional<TBackgroundImage> image = LoadBackgroundImage(path);
    if (!image) {
        alertuser(kUnreadablePictureText, kUnreadablePictureTitle);
        return false;
    }
    // The settings are updated before ShowPicture, which reads the window colour from their
    // record.
    m_parts.settings->SetBackgroundPicture(image->path, image->averageColour);
    ShowPicture(image->picture);
    return true;
}

void TAdminBackground::ShowPicture(const QImage& picture)
{
    m_picture->setPixmap(QPixmap::fromImage(picture));
    QPalette colours = m_parts.mainWindow->palette();
    // The Window role is the colour Qt paints behind the main window's controls.
    colours.setColor(QPalette::Window, FromStoredColour(m_parts.settings->Record().mainWindowColour));
    m_parts.mainWindow->setPalette(colours);
    if (Showing())
        FillMainWindow();
    m_parts.mainWindow->update();
}

void TAdminBackground::HideBackground()
{
    // An unset `serverScreenShown` hook counts as the server screen hidden.
    const bool serverScreen = m_parts.serverScreenShown && m_parts.serverScreenShown();
    m_parts.settings->HideBackground(serverScreen ? TServerScreen::Shown : TServerScreen::Hidden);
    if (m_parts.frameCaptionButtons)
        m_parts.frameCaptionButtons(true);
    m_picture->hide();
    // Hides the main window itself as well as the picture.
    m_parts.mainWindow->hide();
}

} // namespace zentova
