// The sale screen's order list as figures: where its picture is drawn (an offset of whole steps
// of 60 pixels, never leaving the panel's bottom empty), the scroll arrows and their pressed
// marks, and which row a touch selects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zentova {

inline constexpr int kOrderListStep = 60;
// The picture's first text row begins this far down (its top margin).
inline constexpr int kOrderPictureTop = 8;
// The rows above the first order line: the header, the dash line and the table heading.
inline constexpr int kRowsBeforeLines = 4;

enum class TScrollToEnd { No, Yes };

class TOrderListScroll {
public:
    // 0 or negative: how far up the picture is drawn.
    int Offset() const { return m_offset; }
    bool UpPressed() const { return m_upPressed; }
    bool DownPressed() const { return m_downPressed; }

    // Places a picture in the panel: with TScrollToEnd::Yes at the step that shows its end, then
    // moved down a step at a time while its bottom is above the panel's.
    void Fit(int pictureHeight, int panelHeight, TScrollToEnd toEnd);
    // The arrows are drawn when the picture is higher than the panel.
    static bool ArrowsShown(int pictureHeight, int panelHeight) { return pictureHeight > panelHeight; }

    // A press on an arrow: a step up (never above the top) or down; the arrow counts as pressed.
    void PressUp();
    void PressDown();
    // Releasing the touch clears both marks.
    void Release();

private:
    int m_offset = 0;
    bool m_upPressed = false;
    bool m_downPressed = false;
};

// The row a touch at `y` (panel pixels) selects, or none when it is above the first line or
// below the last of `rows` lines.
std::optional<std::uint16_t> TouchedRow(int y, int offset, int rowHeight, std::size_t rows);

} // namespace zentova
