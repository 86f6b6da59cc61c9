// The display scales.
#include "shell/display_scale.h"

#include <algorithm>
#include <cmath>

namespace zentova {

double SalesDisplayScale(QSize display)
{
    // A display with no area keeps scale 1 instead of dividing into 0.
    if (display.isEmpty())
        return 1.0;
    // Example: 1920 x 1080 gives min(2.4, 1.8) = 1.8, so the height limits the scale.
    const double fit = std::min(static_cast<double>(display.width()) / kSalesScreenSize.width(),
                                static_cast<double>(display.height()) / kSalesScreenSize.height());
    return std::max(1.0, fit);
}

QRect ScaledPlace(QRect display, QSize size, double scale)
{
    // The margins are whole pixels, the window's edge where its last unit ends.
    const QSizeF drawn(size.width() * scale, size.height() * scale);
    // Example: 1920 wide, 800 units at 1.8 draw 1440, leaving a margin of 240. When the window is
    // wider than the display the margin is negative.
    const QPointF margin(std::floor((display.width() - drawn.width()) / 2), std::floor((display.height() - drawn.height()) / 2));
    // toAlignedRect takes the smallest whole-pixel rectangle holding the drawn one, so the right
    // and bottom edges round up.
    return QRectF(QPointF(display.topLeft()) + margin, drawn).toAlignedRect();
}

QPoint ToDisplay(QRect place, double scale, QPointF point)
{
    // floor puts a point on the pixel where its unit begins, matching the floored margins of
    // ScaledPlace.
    return place.topLeft() + QPoint(static_cast<int>(std::floor(point.x() * scale)),
                                    static_cast<int>(std::floor(point.y() * scale)));
}

double FingerSizeInUnits(QSize display, double scale)
{
    // Example: 1920 x 1080 has a diagonal of about 2203 px over 396.24 mm, about 5.56 px/mm; 9 mm
    // is about 50 px, about 27.8 units at scale 1.8.
    const double pixelsPerMillimetre = std::hypot(display.width(), display.height()) / (kTerminalDiagonalInches * 25.4);
    return kFingerMillimetres * pixelsPerMillimetre / scale;
}

} // namespace zentova
