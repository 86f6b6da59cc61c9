// Where the sale screen's menu buttons go: the category column with the "Discount" button below
// it, paged by the scroll arrows, and each category's grid of item buttons with their captions
// wrapped to fit. Pure figures computed from the categories and a text measure; the widgets that
// follow them are sales/ui/sale_menu_buttons.h.
#pragma once

#include "sales/sales_menu.h"
#include "sales/table_layout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

// The area behind the item buttons, and each category's item panel within the 800 x 600 screen.
inline constexpr int kMenuAreaLeft = 105;
inline constexpr int kMenuAreaTop = 0;
inline constexpr int kMenuAreaWidth = 487;
inline constexpr int kMenuAreaHeight = 600;

inline constexpr int kCategoryButtonWidth = 75;
inline constexpr int kCategoryButtonHeight = 50;
inline constexpr int kItemButtonWidth = 88;
inline constexpr int kItemButtonHeight = 50;

// The category column: buttons 16 px apart from top 16; none may reach below 478.
inline constexpr int kColumnLeft = 16;
inline constexpr int kColumnTop = 16;
inline constexpr int kColumnGap = 16;
inline constexpr int kColumnBottom = 478;
inline constexpr int kColumnPitch = kCategoryButtonHeight + kColumnGap;
inline constexpr int kColumnPageButtons = (kColumnBottom - kColumnTop) / kColumnPitch;
inline constexpr int kColumnPage = kColumnPageButtons * kColumnPitch;

// Item buttons: 22 px margins and gaps, filling a column of the panel before the next.
inline constexpr int kItemGap = 22;
inline constexpr int kItemRows = (kMenuAreaHeight - kItemGap) / (kItemButtonHeight + kItemGap);

// The sale screen's help button: higher up when the scroll arrows take the bottom.
inline constexpr int kHelpTopWithArrows = 486;
inline constexpr int kHelpTop = 562;
// The help buttons of the sale and table screens: 9 mm under a finger on a 15.6" wide screen,
// where the screens are drawn 1.8 times their size.
inline constexpr int kHelpButtonSize = 28;

// Widths and heights of text in a button's font, in pixels.
class TTextMeasure {
public:
    virtual ~TTextMeasure() = default;
    virtual int TextWidth(const std::string& text) const = 0;
    virtual int TextHeight(const std::string& text) const = 0;
};

// Breaks a caption into lines (joined by CR LF) at spaces so that each line fits a button of
// the given size where it can. Lines that fit, hold no space, or lie below the button's height
// in lines are left as they are.
std::string WordWrap(const std::string& caption, int buttonWidth, int buttonHeight, const TTextMeasure& measure);

struct TButtonPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool visible = false;
    // What the button shows: the plain caption, or wrapped with CR LF after a full layout.
    std::string caption;

    bool Parked() const { return top == kParkedTop; }
    bool operator==(const TButtonPlace&) const = default;
};

enum class TArrangeMode {
    // Everything placed and every caption wrapped.
    Full,
    // Nothing moves; captions are wrapped.
    KeepPositions,
    // Only the category column and the "Discount" button move; captions and arrows stay.
    CategoryColumnOnly,
};

class TSaleButtonLayout {
public:
    // One per category, in list order; extras categories are never visible.
    const std::vector<TButtonPlace>& Categories() const { return m_categories; }
    // Per category, its item buttons, placed within the category's item panel.
    const std::vector<std::vector<TButtonPlace>>& Items() const { return m_items; }
    const TButtonPlace& Discount() const { return m_discount; }
    bool ArrowsVisible() const { return m_arrowsVisible; }
    int HelpTop() const { return m_helpTop; }
    // The category column's offset: 0 or minus whole pages.
    int ScrollOffset() const { return m_scrollOffset; }

    // Back to the first page, as when the sale screen opens.
    void ResetScroll() { m_scrollOffset = 0; }

    void ArrangeButtons(const TCategoryList& categories, TArrangeMode mode, const TTextMeasure& measure);
    // Captions plain again (line breaks removed, "&" kept).
    void DeArrangeButtons();

    // The scroll arrows: a page up or down within the pages the column needs, then the column
    // laid out again. False when the column was already at that end.
    bool ScrollUp(const TCategoryList& categories, const TTextMeasure& measure);
    bool ScrollDown(const TCategoryList& categories, const TTextMeasure& measure);

private:
    void Resize(const TCategoryList& categories);
    void PlaceColumn(const TCategoryList& categories);
    void PlaceItems(const TCategoryList& categories);
    void WrapCaptions(const TCategoryList& categories, const TTextMeasure& measure);

    std::vector<TButtonPlace> m_categories;
    std::vector<std::vector<TButtonPlace>> m_items;
    TButtonPlace m_discount{kColumnLeft, kColumnTop, kCategoryButtonWidth, kCategoryButtonHeight, true, "Discount"};
    bool m_arrowsVisible = false;
    int m_helpTop = kHelpTop;
    int m_scrollOffset = 0;
};

} // namespace zentova
