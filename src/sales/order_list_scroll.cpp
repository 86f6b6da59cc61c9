// Scrolling and touching the order list.
#include "sales/order_list_scroll.h"

#include <algorithm>

namespace zentova {

void TOrderListScroll::Fit(int pictureHeight, int panelHeight, TScrollToEnd toEnd)
{
    if (toEnd == TScrollToEnd::Yes)
        m_offset = -(pictureHeight / kOrderListStep) * kOrderListStep;
    while (pictureHeight + m_offset < panelHeight && m_offset < 0)
        m_offset += kOrderListStep;
}

void TOrderListScroll::PressUp()
{
    m_upPressed = true;
    m_offset = std::min(m_offset + kOrderListStep, 0);
}

void TOrderListScroll::PressDown()
{
    m_downPressed = true;
    m_offset -= kOrderListStep;
}

void TOrderListScroll::Release()
{
    m_upPressed = false;
    m_downPressed = false;
}

std::optional<std::uint16_t> TouchedRow(int y, int offset, int rowHeight, std::size_t rows)
{
    if (rowHeight <= 0)
        return std::nullopt;
    // With offset -60, row height 20 and y 100, d is 152; less the 80 pixels of the four leading
    // rows that gives row 3.
    const long long d = static_cast<long long>(y) - offset - kOrderPictureTop;
    const long long first = static_cast<long long>(kRowsBeforeLines) * rowHeight;
    if (d < first || d >= (static_cast<long long>(rows) + kRowsBeforeLines) * rowHeight)
        return std::nullopt;
    return static_cast<std::uint16_t>((d - first) / rowHeight);
}

} // namespace zentova
