// Main-menu geometry from the module profile.
#include "shell/main_menu_layout.h"

namespace zentova {

TMainMenuLayout LayoutMainMenu(const TModuleProfile& profile, QSize basePicture,
                               const std::function<QSize(int module)>& pictureSize)
{
    TMainMenuLayout layout;
    // Starts from the base picture's height and grows with each button placed.
    int height = basePicture.height();
    int placed = 0;
    for (int module = 0; module < kModuleCount; ++module) {
        if (!profile.Enabled[module])
            continue;
        // The first button adds kMenuFirstGrowth and each later one kMenuButtonPitch.
        height += placed == 0 ? kMenuFirstGrowth : kMenuButtonPitch;
        // Rows count placed buttons, not module numbers, so disabled modules leave no gaps; area
        // names are numbered the same way.
        const QPoint topLeft(kMenuButtonLeft, kMenuButtonTop + kMenuButtonPitch * placed);
        const QSize picture = pictureSize(module);
        TMenuButtonPlace place;
        place.Module = module;
        place.AreaName = "bmlab" + std::to_string(placed) + "area";
        // The area is 14 larger than the picture, a 7-pixel border on each side, matching the (7,
        // 7) picture offset.
        place.Area = QRect(topLeft, picture + QSize(14, 14));
        place.PicturePosition = topLeft + QPoint(7, 7);
        layout.Buttons.push_back(place);
        ++placed;
    }
    // The footer is added once, after the last button.
    height += kMenuFooter;
    layout.Picture = QSize(basePicture.width(), height);
    // Both labels are placed from the bottom: the version label 21 above the picture's end, the
    // update label ending 4 above that.
    layout.VersionLabelTop = height - 21;
    layout.UpdateLabelBottom = layout.VersionLabelTop - 4;
    return layout;
}

} // namespace zentova
