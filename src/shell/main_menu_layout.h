// Where the main menu puts its module buttons: one row per enabled module under the menu
// picture, and the height the picture grows to. Drawing and the clickable areas are the window's.
#pragma once

#include "shell/module_profile.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>
#include <vector>

namespace zentova {

struct TMenuButtonPlace {
    int Module = 0;
    // "bmlab" + i + "area", i counting the buttons placed before this one.
    std::string AreaName;
    // The clickable area: the module picture plus 7 pixels on every side.
    QRect Area;
    // Where the module picture is drawn.
    QPoint PicturePosition;
};

struct TMainMenuLayout {
    QSize Picture;
    std::vector<TMenuButtonPlace> Buttons;
    // The version label sits 21 pixels above the bottom of the panel, which is as high as the
    // picture; the update link sits 4 pixels above the version label.
    int VersionLabelTop = 0;
    int UpdateLabelBottom = 0;
};

inline constexpr int kMenuButtonLeft = 63;
inline constexpr int kMenuButtonTop = 147;
inline constexpr int kMenuButtonPitch = 49;
inline constexpr int kMenuFirstGrowth = 18;
inline constexpr int kMenuFooter = 56;

// The layout for the enabled modules of `profile`, starting from the base picture's size;
// `pictureSize` gives the size of a module's picture.
TMainMenuLayout LayoutMainMenu(const TModuleProfile& profile, QSize basePicture,
                               const std::function<QSize(int module)>& pictureSize);

} // namespace zentova
