// Clickable areas.
#include "shell/ui/click_area.h"

#include <QMouseEvent>

namespace zentova {

TClickArea::TClickArea(const QString& objectName, const QString& accessibleName, QWidget* parent) : QLabel(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the area clicks, so dragging off the area first cancels;
    // the base handler runs either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace zentova
