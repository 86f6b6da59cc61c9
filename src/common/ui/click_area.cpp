// Clickable areas.
#include "common/ui/click_area.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace zentova {

// TClickArea makes a transparent label a click source that emits clicked on a left-button release
// inside it; ClickControl presses a button or such an area the same way.
TClickArea::TClickArea(const QString& objectName, const QString& accessibleName, QWidget* parent) : QLabel(parent)
{
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged outside the area before release does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

bool ClickControl(QWidget* control)
{
    if (!control || !control->isEnabled())
        return false;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return true;
    }
    if (auto* area = qobject_cast<TClickArea*>(control)) {
        area->Click();
        return true;
    }
    return false;
}

} // namespace zentova
