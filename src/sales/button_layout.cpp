// The figures of the sale screen's category column and item grids.
#include "sales/button_layout.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cstdint>

namespace zentova {

namespace {

// Counts the categories that take a place in the column, which are the ones that are not extras
// lists; ScrollDown uses this count to work out how many pages the column needs.
std::size_t CountNormal(const TCategoryList& categories)
{
    return static_cast<std::size_t>(
        std::count_if(categories.begin(), categories.end(), [](const tmenu& category) { return !category.IsExtras(); }));
}

// The top of the k-th button of the column, or the parking place when it does not fit.
int ColumnTop(std::size_t k, int scrollOffset)
{
    // Visible buttons stack down from kColumnTop, shifted by the scroll offset. Worked example:
    // the pitch is 66 and a page is 7 × 66 = 462. At offset 0, k = 6 gives top 412 and a bottom of
    // 462, which fits. k = 7 gives top 478 and a bottom of 528, past 478, so it is parked. At
    // offset −462, k = 7 gives top 16, the first slot of page two.
    const long top = kColumnTop + scrollOffset + static_cast<long>(k) * kColumnPitch;
    // A button above the column (from an earlier page) or one reaching past kColumnBottom goes to
    // kParkedTop, which Parked() then recognises.
    if (top < 0 || top + kCategoryButtonHeight > kColumnBottom)
        return kParkedTop;
    return static_cast<int>(top);
}

// A button keeps its wrapped caption while it still stands for the same text.
void KeepCaption(std::string& shown, const std::string& plain)
{
    // Compares the captions with their line breaks stripped. A caption wrapped by an earlier
    // layout therefore survives Resize while its text is unchanged, and the CategoryColumnOnly
    // mode, which does not wrap, keeps the wrapping. A renamed button gets the plain text.
    if (WipeSC(shown, TAmpersands::Keep) != WipeSC(plain, TAmpersands::Keep))
        shown = plain;
}

} // namespace

std::string WordWrap(const std::string& caption, int buttonWidth, int buttonHeight, const TTextMeasure& measure)
{
    // Starts from one line with any earlier breaks removed, so wrapping an already wrapped caption
    // does not stack breaks.
    std::vector<std::string> lines{WipeSC(caption, TAmpersands::Keep)};
    int lineHeight = measure.TextHeight(lines[0]);
    // An empty caption measures 0 high, so a sample letter's height is used instead. The clamp to
    // 1 keeps the division below from dividing by zero.
    if (lineHeight == 0)
        lineHeight = measure.TextHeight("H");
    lineHeight = std::max(lineHeight, 1);
    // The lines a button can show, and one more; kept in a byte as the screen always has.
    const auto lastLine = static_cast<std::uint8_t>(buttonHeight / lineHeight + 1);
    const int room = buttonWidth - 8;
    for (;;) {
        std::size_t index = 0;
        // Finds the first checked line that is too wide and still has a space to break at. Single
        // words that are too wide are left as they are.
        for (; index < lines.size() && index <= lastLine; ++index) {
            if (lines[index].find(' ') != std::string::npos && measure.TextWidth(lines[index]) > room)
                break;
        }
        if (index >= lines.size() || index > lastLine)
            break;
        std::string& line = lines[index];
        // Moves the last word of that line to the front of the next line, or onto a new line. Each
        // pass shortens a line, so the loop ends. Example: if "Chicken Tikka Masala" is too wide,
        // "Masala" moves down. If "Chicken Tikka" is still too wide, "Tikka" joins it, and the
        // line "Tikka Masala" is checked in turn.
        const auto space = line.rfind(' ');
        std::string moved = line.substr(space + 1);
        line.resize(space);
        if (index + 1 == lines.size())
            lines.push_back(std::move(moved));
        else
            lines[index + 1] = moved + " " + lines[index + 1];
    }
    std::string wrapped = lines[0];
    for (std::size_t index = 1; index < lines.size(); ++index)
        wrapped += "\r\n" + lines[index];
    return wrapped;
}

// Sizes the places to the categories and resets their sizes and visibility. It leaves left and top
// as they were, so KeepPositions really keeps them; buttons new to the vectors start at 0, 0.
void TSaleButtonLayout::Resize(const TCategoryList& categories)
{
    m_categories.resize(categories.size());
    m_items.resize(categories.size());
    for (std::size_t index = 0; index < categories.size(); ++index) {
        auto& place = m_categories[index];
        place.width = kCategoryButtonWidth;
        place.height = kCategoryButtonHeight;
        place.visible = !categories[index].IsExtras();
        KeepCaption(place.caption, categories[index].name);
        auto& items = m_items[index];
        items.resize(categories[index].items.size());
        for (std::size_t item = 0; item < items.size(); ++item) {
            items[item].width = kItemButtonWidth;
            items[item].height = kItemButtonHeight;
            items[item].visible = true;
            KeepCaption(items[item].caption, categories[index].items[item].caption);
        }
    }
}

// k counts only non‑extras categories, so extras lists leave no gap and keep whatever place they
// had. Discount takes the slot after the last category, so it pages with them.
void TSaleButtonLayout::PlaceColumn(const TCategoryList& categories)
{
    std::size_t k = 0;
    for (std::size_t index = 0; index < categories.size(); ++index) {
        if (categories[index].IsExtras())
            continue;
        auto& place = m_categories[index];
        place.left = kColumnLeft;
        place.top = ColumnTop(k++, m_scrollOffset);
    }
    m_discount.left = kColumnLeft;
    m_discount.top = ColumnTop(k, m_scrollOffset);
}

void TSaleButtonLayout::PlaceItems(const TCategoryList& categories)
{
    for (std::size_t index = 0; index < categories.size(); ++index) {
        auto& items = m_items[index];
        for (std::size_t j = 0; j < items.size(); ++j) {
            // Items fill a column before the next. kItemRows is 578 / 72 = 8, so item 9 is in
            // column 1, row 1, at left 132 and top 94.
            items[j].left = kItemGap + static_cast<int>(j / kItemRows) * (kItemButtonWidth + kItemGap);
            items[j].top = kItemGap + static_cast<int>(j % kItemRows) * (kItemButtonHeight + kItemGap);
        }
    }
}

void TSaleButtonLayout::WrapCaptions(const TCategoryList& categories, const TTextMeasure& measure)
{
    for (std::size_t index = 0; index < categories.size(); ++index) {
        // Wraps from the menu's own names rather than the shown captions, so repeated layouts give
        // the same result.
        m_categories[index].caption =
            WordWrap(categories[index].name, kCategoryButtonWidth, kCategoryButtonHeight, measure);
        const auto& items = categories[index].items;
        for (std::size_t j = 0; j < items.size(); ++j)
            m_items[index][j].caption = WordWrap(items[j].caption, kItemButtonWidth, kItemButtonHeight, measure);
    }
}

void TSaleButtonLayout::ArrangeButtons(const TCategoryList& categories, TArrangeMode mode, const TTextMeasure& measure)
{
    // Every mode resizes first, so the places always match the current categories before anything
    // reads them.
    Resize(categories);
    switch (mode) {
    case TArrangeMode::KeepPositions:
        WrapCaptions(categories, measure);
        return;
    case TArrangeMode::CategoryColumnOnly:
        // Returns before the arrows and the help position are worked out; those keep the values
        // from the last full layout.
        PlaceColumn(categories);
        return;
    case TArrangeMode::Full:
        break;
    }
    PlaceColumn(categories);
    // The arrows show once the Discount button or any visible category is parked. Hidden extras
    // lists are skipped because their places are stale.
    m_arrowsVisible = m_discount.Parked() ||
                      std::any_of(m_categories.begin(), m_categories.end(),
                                  [](const TButtonPlace& place) { return place.visible && place.Parked(); });
    PlaceItems(categories);
    WrapCaptions(categories, measure);
    m_helpTop = m_arrowsVisible ? kHelpTopWithArrows : kHelpTop;
}

void TSaleButtonLayout::DeArrangeButtons()
{
    for (auto& place : m_categories)
        place.caption = WipeSC(place.caption, TAmpersands::Keep);
    for (auto& items : m_items) {
        for (auto& place : items)
            place.caption = WipeSC(place.caption, TAmpersands::Keep);
    }
}

bool TSaleButtonLayout::ScrollUp(const TCategoryList& categories, const TTextMeasure& measure)
{
    // Moves one page toward 0 and stops there. For example, −462 becomes 0, and a second call
    // leaves 0 and returns false. The column is laid out again either way.
    const int offset = std::min(m_scrollOffset + kColumnPage, 0);
    const bool moved = offset != m_scrollOffset;
    m_scrollOffset = offset;
    ArrangeButtons(categories, TArrangeMode::CategoryColumnOnly, measure);
    return moved;
}

bool TSaleButtonLayout::ScrollDown(const TCategoryList& categories, const TTextMeasure& measure)
{
    // Pages the column needs, the "Discount" button included.
    const auto pages = static_cast<int>((CountNormal(categories) + 1 + kColumnPageButtons - 1) / kColumnPageButtons);
    // Example: 10 categories plus Discount make 11 buttons, so pages = (11 + 6) / 7 = 2 and the
    // lowest offset is −462. From 0 the first call moves there; the next call stays and returns
    // false.
    const int offset = std::max(m_scrollOffset - kColumnPage, -kColumnPage * (pages - 1));
    const bool moved = offset != m_scrollOffset;
    m_scrollOffset = offset;
    ArrangeButtons(categories, TArrangeMode::CategoryColumnOnly, measure);
    return moved;
}

} // namespace zentova
