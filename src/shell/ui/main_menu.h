// The main-menu panel: the menu picture with one button per enabled module, the version label
// and the update link. The module area controls (mpnsarea ...) carry what each module does; the
// buttons repeat their clicks.
#pragma once

#include "shell/main_menu_layout.h"
#include "shell/module_profile.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

namespace zentova {

class TClickArea;

class TMainMenuPanel : public QWidget {
    Q_OBJECT
public:
    explicit TMainMenuPanel(QWidget* parent = nullptr);

    // Fills the base picture with the panel colour, places a button per enabled module and
    // makes the panel as high as the grown picture. A module whose area control is missing
    // fails with "inavlid module type component name".
    void BuildMenu(const TModuleProfile& profile, const QImage& basePicture,
                   const std::function<QImage(int module)>& modulePicture, QColor panelColour);

    TClickArea* ModuleArea(int module) const;
    QLabel* VersionLabel() const { return m_versionLabel; }
    QLabel* UpdateLabel() const { return m_updateLabel; }
    const QImage& MenuPicture() const { return m_picture; }
    // Shows "Download ..." above the version label; a click emits UpdateLinkClicked.
    void ShowUpdateLink(const QString& text);

signals:
    void UpdateLinkClicked();

private:
    QLabel* m_background;
    QLabel* m_versionLabel;
    QLabel* m_updateLabel;
    QImage m_picture;
};

} // namespace zentova
