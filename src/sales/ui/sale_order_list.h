// The sale screen's order list: a panel that draws the order's picture at the scroll offset and
// reports presses and releases. What the picture holds and where it is drawn is decided by the
// sale screen (GetReceipt and TOrderListScroll); this widget only shows it.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace zentova {

class TSaleOrderList : public QWidget {
public:
    explicit TSaleOrderList(QWidget* parent);

    void SetPicture(QImage picture, int offset);
    const QImage& Picture() const { return m_picture; }
    int Offset() const { return m_offset; }

    // Where the scroll arrows are, in the panel's pixels.
    QRect UpArrow() const;
    QRect DownArrow() const;
    // Draws the arrows on a picture drawn at `offset`, a pressed one a pixel further right and
    // down.
    void DrawArrows(QImage& picture, int offset, bool upPressed, bool downPressed) const;

    void SetPressHandler(std::function<void(QPoint)> handler) { m_onPress = std::move(handler); }
    void SetReleaseHandler(std::function<void()> handler) { m_onRelease = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_picture;
    int m_offset = 0;
    std::function<void(QPoint)> m_onPress;
    std::function<void()> m_onRelease;
};

} // namespace zentova
