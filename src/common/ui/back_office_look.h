// The look of the back-office panels, given at start-up by the ending of each control's name:
// "xpb" gradient backgrounds, "xpr" task-group headings, "xpt" links, "area" outlines, "nox"
// step numbers, "mov" arrows, separate colons after captions, borderless edit boxes and lists
// inside drawn rectangles, pick-only drop-downs; and the grey pictures of operations that are
// not available.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

class QLabel;
class QWidget;

namespace zentova {

inline const QColor kLinkColour(33, 93, 198);
inline const QColor kLinkHoverColour(66, 142, 255);

// Row r of h rows (0 = top) of a gradient background.
QColor GradientColour(int row, int height);
// Column c of a heading band of width w (the band spans w - 2 columns).
QColor HeadingBandColour(int column, int width);
// Every pixel as (s, s, s), s = (red + green + blue) div 3.
QImage GreyPicture(const QImage& picture);
// The 48 x 48 step picture of a number.
QPixmap StepNumberPicture(const QString& number);

// Controls that keep part of their own look.
enum class TLookExemption {
    KeepBorder, // the large keypad entries, the reverse-item list: untouched
    KeepHeight, // borderless with a rectangle, at its own height (keypad prompt, server port)
};
void SetLookExemption(QWidget* control, TLookExemption exemption);

// Styles every control under `panel`. A heading with no gradient picture around it raises
// Exception "rel bk not found". On client terminals the gradients are plain.
enum class TGradients { Drawn, Plain };
void ApplyBackOfficeLook(QWidget* panel, TGradients gradients = TGradients::Drawn);

// Shows an operation's picture in colour or in grey; the coloured picture is kept to swap back.
void SetOperationAvailable(QLabel* picture, bool available);

} // namespace zentova
