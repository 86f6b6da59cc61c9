// The main-menu panel built from the module profile.
#include "shell/ui/main_menu.h"

#include "common/exception.h"
#include "common/ui/click_area.h"

#include <QLabel>
#include <QPainter>

namespace zentova {

TMainMenuPanel::TMainMenuPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("mainmenupanel");
    m_background = new QLabel(this);
    m_background->setObjectName("mpbkimg");
    // One hidden area per module is created up front. It carries the module's click and is found
    // later by its name.
    for (int module = 0; module < kModuleCount; ++module) {
        auto* area = new TClickArea(ModuleAreaName(module), ModuleName(module), this);
        area->hide();
    }
    m_versionLabel = new QLabel(this);
    m_versionLabel->setObjectName("mpverlab");
    auto* updateLink = new TClickArea("mpupdxpt", "Download update", this);
    updateLink->setStyleSheet("color: rgb(33, 93, 198); text-decoration: underline;");
    // The update link stays hidden until ShowUpdateLink.
    updateLink->hide();
    connect(updateLink, &TClickArea::clicked, this, &TMainMenuPanel::UpdateLinkClicked);
    m_updateLabel = updateLink;
}

TClickArea* TMainMenuPanel::ModuleArea(int module) const
{
    // Searches only direct children by name, and returns null when no such child exists.
    return findChild<TClickArea*>(ModuleAreaName(module), Qt::FindDirectChildrenOnly);
}

void TMainMenuPanel::BuildMenu(const TModuleProfile& profile, const QImage& basePicture,
                               const std::function<QImage(int module)>& modulePicture, QColor panelColour)
{
    // Pictures are loaded only for enabled modules. Disabled ones keep a null image, which has an
    // invalid size.
    std::vector<QImage> pictures(kModuleCount);
    for (int module = 0; module < kModuleCount; ++module) {
        if (profile.Enabled[module])
            pictures[module] = modulePicture(module);
    }
    // Only the base picture's size is used. The layout sizes each button from its module's
    // picture.
    const TMainMenuLayout layout = LayoutMainMenu(profile, basePicture.size(),
                                                  [&](int module) { return pictures[module].size(); });
    // The canvas has the layout's size and is filled with the panel colour before the buttons are
    // drawn on it.
    m_picture = QImage(layout.Picture, QImage::Format_RGB32);
    m_picture.fill(panelColour);
    QPainter painter(&m_picture);
    for (const TMenuButtonPlace& place : layout.Buttons) {
        TClickArea* target = ModuleArea(place.Module);
        // Every placed button needs its module's area to forward clicks to. If the area is
        // missing, the whole build stops.
        if (!target)
            throw Exception("inavlid module type component name");
        auto* button = new TClickArea(QString::fromStdString(place.AreaName), ModuleName(place.Module), this);
        button->setGeometry(place.Area);
        // A button click calls the area's Click, so the handlers connected to the area (the main
        // screen's ModuleClicked) run.
        connect(button, &TClickArea::clicked, target, &TClickArea::Click);
        painter.drawImage(place.PicturePosition, pictures[place.Module]);
    }
    painter.end();
    m_background->setPixmap(QPixmap::fromImage(m_picture));
    m_background->setGeometry(QRect(QPoint(0, 0), layout.Picture));
    // The background is lowered so that it stays below the buttons created after it.
    m_background->lower();
    resize(layout.Picture);
    // Both labels keep 8 px margins and are 16 px high. With a 600 px picture they are 584 px
    // wide.
    m_versionLabel->setGeometry(8, layout.VersionLabelTop, layout.Picture.width() - 16, 16);
    m_updateLabel->setGeometry(8, layout.UpdateLabelBottom - 16, layout.Picture.width() - 16, 16);
}

void TMainMenuPanel::ShowUpdateLink(const QString& text)
{
    // The link keeps its width, moves up 10 pixels and grows 10 pixels before it is shown.
    m_updateLabel->setText(text);
    // Only the top edge moves, so a 16 px link becomes 26 px high, and each further call raises it
    // 10 px more.
    m_updateLabel->setGeometry(m_updateLabel->geometry().adjusted(0, -10, 0, 0));
    m_updateLabel->show();
}

} // namespace zentova
