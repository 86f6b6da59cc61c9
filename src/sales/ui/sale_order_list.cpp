// Drawing the order list and its arrows.
#include "sales/ui/sale_order_list.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace zentova {

namespace {

// The arrows are 24-pixel squares, inset 4 pixels from the right edge and from the top or bottom
// edge.
constexpr int kArrowSize = 24;
constexpr int kArrowMargin = 4;

void DrawArrow(QPainter& painter, QRect box, bool up)
{
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(QColor(230, 230, 230));
    // Shrinking by one pixel keeps the pen's right and bottom outline inside the box. The triangle
    // is inset 5 pixels sideways and 6 pixels vertically, and it points toward the top for up.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    QPainterPath triangle;
    const int x = box.left() + 5;
    const int right = box.right() - 5;
    const int mid = box.center().x();
    if (up) {
        triangle.moveTo(x, box.bottom() - 6);
        triangle.lineTo(right, box.bottom() - 6);
        triangle.lineTo(mid, box.top() + 6);
    } else {
        triangle.moveTo(x, box.top() + 6);
        triangle.lineTo(right, box.top() + 6);
        triangle.lineTo(mid, box.bottom() - 6);
    }
    triangle.closeSubpath();
    painter.setBrush(Qt::black);
    painter.drawPath(triangle);
}

} // namespace

TSaleOrderList::TSaleOrderList(QWidget* parent) : QWidget(parent)
{
    setObjectName("salorderlist");
    setAccessibleName("Order List");
    // paintEvent fills every pixel white before drawing, so Qt does not need to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSaleOrderList::SetPicture(QImage picture, int offset)
{
    m_picture = std::move(picture);
    m_offset = offset;
    update();
}

QRect TSaleOrderList::UpArrow() const
{
    // For example, at width 300 and height 400 the up arrow is at (272, 4) and the down arrow is
    // at (272, 372).
    return {width() - kArrowSize - kArrowMargin, kArrowMargin, kArrowSize, kArrowSize};
}

QRect TSaleOrderList::DownArrow() const
{
    return {width() - kArrowSize - kArrowMargin, height() - kArrowSize - kArrowMargin, kArrowSize, kArrowSize};
}

void TSaleOrderList::DrawArrows(QImage& picture, int offset, bool upPressed, bool downPressed) const
{
    QPainter painter(&picture);
    // The picture is drawn `offset` pixels up, so the panel's places lie that much lower on it.
    DrawArrow(painter, UpArrow().translated(upPressed ? 1 : 0, (upPressed ? 1 : 0) - offset), true);
    DrawArrow(painter, DownArrow().translated(downPressed ? 1 : 0, (downPressed ? 1 : 0) - offset), false);
}

void TSaleOrderList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Picture row y lands on panel row y + m_offset, so a negative offset scrolls the picture up.
    // The white fill covers any part of the panel the picture leaves bare.
    painter.drawImage(0, m_offset, m_picture);
}

void TSaleOrderList::mousePressEvent(QMouseEvent* event)
{
    // The handlers are optional. The press position is in panel pixels, the same space as UpArrow
    // and DownArrow.
    if (m_onPress)
        m_onPress(event->position().toPoint());
}

void TSaleOrderList::mouseReleaseEvent(QMouseEvent*)
{
    if (m_onRelease)
        m_onRelease();
}

} // namespace zentova
