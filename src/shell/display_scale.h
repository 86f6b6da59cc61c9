// The scale the terminal draws its sale screens at on a display of any size: one scale that fills
// the display, and where the screens then stand. Figures only; the display that applies them is
// in ui/.
#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace zentova {

// The sale screens are laid out for this display.
inline constexpr QSize kSalesScreenSize{800, 600};

// The one scale of the sale screens on that display: the largest that keeps 800 x 600 within it,
// never below 1 (a smaller display shows them as they are).
double SalesDisplayScale(QSize display);

// Where a window of `size` (in its own units) drawn at `scale` stands, centred on the display.
QRect ScaledPlace(QRect display, QSize size, double scale);
// The display point where the window point `point` (its own units) is drawn.
QPoint ToDisplay(QRect place, double scale, QPointF point);

// A control is large enough for a finger when it measures 9 mm on a display of that size with a
// 15.6" diagonal: the least width and height in the window's own units at that scale.
inline constexpr double kFingerMillimetres = 9.0;
inline constexpr double kTerminalDiagonalInches = 15.6;
double FingerSizeInUnits(QSize display, double scale);

} // namespace zentova
