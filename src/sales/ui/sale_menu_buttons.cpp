// Creating, placing and colouring the sale screen's menu buttons.
#include "sales/ui/sale_menu_buttons.h"

#include "common/ui/widget_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace zentova {

namespace {

// The scroll arrows sit side by side under the column, below the raised help button.
constexpr int kArrowTop = 544;
constexpr int kArrowWidth = 36;
constexpr int kArrowHeight = 40;
constexpr int kUpArrowLeft = kColumnLeft;
// The down arrow's right edge lines up with the right edge of the category column, and the up
// arrow starts at the column's left edge.
constexpr int kDownArrowLeft = kColumnLeft + kCategoryButtonWidth - kArrowWidth;

// Dynamic properties tag each button with its indices so eventFilter can tell which button the
// pointer reached without searching: category buttons carry only the category, item buttons carry
// both.
const char* const kCategoryProperty = "zentovaCategory";
const char* const kItemProperty = "zentovaItem";

// Lets the layout, which measures through TTextMeasure, wrap captions with the sale screen's real
// font. Every text gets the font's full line height, whatever it contains.
class TFontMeasure : public TTextMeasure {
public:
    explicit TFontMeasure(const QFont& font) : m_metrics(font) {}
    int TextWidth(const std::string& text) const override { return m_metrics.horizontalAdvance(ToQString(text)); }
    int TextHeight(const std::string&) const override { return m_metrics.height(); }

private:
    QFontMetrics m_metrics;
};

// A caption as a button shows it: its line breaks as new lines, "&" as itself, not a shortcut.
QString DisplayText(const std::string& caption)
{
    QString text = ToQString(caption);
    // Doubling "&" stops Qt from reading it as a shortcut marker, so "Fish & Chips" shows as
    // written.
    text.replace(QLatin1String("&"), QLatin1String("&&"));
    // Only CR-LF pairs are converted. A lone "\n" already breaks the line and is kept as it is.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Object and accessible names take the raw caption, without DisplayText's changes, so a button can
// be found by the caption the state holds.
void Name(QPushButton* button, const std::string& caption)
{
    const QString name = ToQString(caption);
    button->setObjectName(name);
    button->setAccessibleName(name);
}

// The enabled looks only: a disabled button keeps the grey text that says it is disabled.
void SetTextColour(QPushButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    // When both colours already match, the palette is left alone, so repeated recolouring of
    // unchanged buttons costs nothing.
    if (palette.color(QPalette::Active, QPalette::ButtonText) == colour &&
        palette.color(QPalette::Inactive, QPalette::ButtonText) == colour)
        return;
    palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
    button->setPalette(palette);
}

} // namespace

// The sale screen is the QObject parent, so this object goes with the screen. The arrows start
// hidden, and only a Full arrangement shows them, when the layout says so.
TSaleMenuButtons::TSaleMenuButtons(QWidget* saleScreen, tsmen& state, QWidget* discountButton, QWidget* helpButton)
    : QObject(saleScreen), m_saleScreen(saleScreen), m_state(state), m_discountButton(discountButton),
      m_helpButton(helpButton)
{
    m_upArrow = MakeArrow("catupbtn", "Previous Categories", kUpArrowLeft);
    m_upArrow->setIcon(saleScreen->style()->standardIcon(QStyle::SP_ArrowUp));
    m_downArrow = MakeArrow("catdownbtn", "Next Categories", kDownArrowLeft);
    m_downArrow->setIcon(saleScreen->style()->standardIcon(QStyle::SP_ArrowDown));
    connect(m_upArrow, &QPushButton::clicked, this, [this] { Scroll(false); });
    connect(m_downArrow, &QPushButton::clicked, this, [this] { Scroll(true); });
}

TSaleMenuButtons::~TSaleMenuButtons() = default;

QPushButton* TSaleMenuButtons::MakeArrow(const char* name, const char* accessibleName, int left)
{
    // The arrow is a child of the sale screen, not of any category panel, so it stays on screen
    // whichever category is current.
    auto* arrow = new QPushButton(m_saleScreen);
    arrow->setObjectName(name);
    arrow->setAccessibleName(accessibleName);
    arrow->setGeometry(left, kArrowTop, kArrowWidth, kArrowHeight);
    arrow->hide();
    // A pressed arrow is drawn a pixel further right and down until it is released.
    connect(arrow, &QPushButton::pressed, arrow, [arrow, left] { arrow->move(left + 1, kArrowTop + 1); });
    connect(arrow, &QPushButton::released, arrow, [arrow, left] { arrow->move(left, kArrowTop); });
    return arrow;
}

QPushButton* TSaleMenuButtons::CategoryButton(std::size_t category) const
{
    // An index past the last category gives null rather than failing. The same holds for ItemPanel
    // and ItemButton.
    return category < m_categories.size() ? m_categories[category].button : nullptr;
}

QWidget* TSaleMenuButtons::ItemPanel(std::size_t category) const
{
    return category < m_categories.size() ? m_categories[category].panel : nullptr;
}

QPushButton* TSaleMenuButtons::ItemButton(std::size_t category, std::size_t item) const
{
    if (category >= m_categories.size() || item >= m_categories[category].items.size())
        return nullptr;
    return m_categories[category].items[item];
}

// One button per category and item of the state; buttons beyond it go (later, since a touch of
// one of them may be what changed the menu).
void TSaleMenuButtons::Synchronise()
{
    const auto& categories = m_state.Categories();
    // Deleting a surplus panel also deletes its item buttons, which are its children. The resize
    // below then drops the pointers.
    for (std::size_t index = categories.size(); index < m_categories.size(); ++index) {
        m_categories[index].button->deleteLater();
        m_categories[index].panel->deleteLater();
    }
    // New slots start with null pointers, and the loop fills them. Existing widgets at lower
    // indices are reused, so their captured index and properties stay correct.
    m_categories.resize(categories.size());
    for (std::size_t index = 0; index < categories.size(); ++index) {
        auto& widgets = m_categories[index];
        if (!widgets.button) {
            widgets.button = new QPushButton(m_saleScreen);
            widgets.button->resize(kCategoryButtonWidth, kCategoryButtonHeight);
            widgets.button->setProperty(kCategoryProperty, static_cast<qulonglong>(index));
            widgets.button->installEventFilter(this);
            // The lambda captures the slot's index at creation. This stays right because a slot
            // never changes position; only trailing slots are added or removed.
            connect(widgets.button, &QPushButton::clicked, this, [this, index] { CategoryTouched(index); });
            widgets.panel = new QWidget(m_saleScreen);
            // Every panel covers the same menu area and stays hidden until ChangeMenu shows it.
            widgets.panel->setGeometry(kMenuAreaLeft, kMenuAreaTop, kMenuAreaWidth, kMenuAreaHeight);
            widgets.panel->hide();
        }
        // The name is refreshed on every call because the category at this index may have been
        // renamed. The visible text is set later, by Apply.
        Name(widgets.button, categories[index].name);
        const auto& items = categories[index].items;
        for (std::size_t item = items.size(); item < widgets.items.size(); ++item)
            widgets.items[item]->deleteLater();
        widgets.items.resize(items.size());
        for (std::size_t item = 0; item < items.size(); ++item) {
            QPushButton*& button = widgets.items[item];
            if (!button) {
                button = new QPushButton(widgets.panel);
                button->resize(kItemButtonWidth, kItemButtonHeight);
                button->setProperty(kCategoryProperty, static_cast<qulonglong>(index));
                button->setProperty(kItemProperty, static_cast<qulonglong>(item));
                button->installEventFilter(this);
                connect(button, &QPushButton::clicked, this, [this, index, item] { ItemTouched(index, item, true); });
                // show() is needed for a button added to a panel that is already on screen. On a
                // hidden panel, the button appears when the panel does.
                button->show();
            }
            Name(button, items[item].caption);
        }
    }
}

void TSaleMenuButtons::ArrangeButtons(TArrangeMode mode)
{
    // Synchronise runs first so the widget vectors match the categories the layout is about to
    // place, because Apply indexes both in step.
    Synchronise();
    m_layout.ArrangeButtons(m_state.Categories(), mode, TFontMeasure(m_saleScreen->font()));
    Apply(mode);
}

void TSaleMenuButtons::DeArrangeButtons()
{
    m_layout.DeArrangeButtons();
    // KeepPositions only rewrites texts, so the plain captions appear without any button moving.
    Apply(TArrangeMode::KeepPositions);
}

void TSaleMenuButtons::ApplyColumn()
{
    const auto& places = m_layout.Categories();
    // Bounding by both sizes keeps a layout computed for fewer categories from indexing past its
    // places.
    for (std::size_t index = 0; index < m_categories.size() && index < places.size(); ++index) {
        m_categories[index].button->move(places[index].left, places[index].top);
        m_categories[index].button->setVisible(places[index].visible);
    }
    if (m_discountButton)
        m_discountButton->move(m_layout.Discount().left, m_layout.Discount().top);
}

// KeepPositions rewrites texts only. CategoryColumnOnly places the column and stops. Any other
// mode places the column and sets texts, and only Full also moves the item buttons, recolours, and
// places the arrows and help button.
void TSaleMenuButtons::Apply(TArrangeMode mode)
{
    if (mode != TArrangeMode::KeepPositions)
        ApplyColumn();
    if (mode == TArrangeMode::CategoryColumnOnly)
        return;
    const auto& places = m_layout.Categories();
    const auto& itemPlaces = m_layout.Items();
    for (std::size_t index = 0; index < m_categories.size() && index < places.size(); ++index) {
        auto& widgets = m_categories[index];
        widgets.button->setText(DisplayText(places[index].caption));
        for (std::size_t item = 0; item < widgets.items.size(); ++item) {
            // Indexes the layout's item places by the widget counts, so both must come from the
            // same categories.
            const TButtonPlace& place = itemPlaces[index][item];
            if (mode == TArrangeMode::Full)
                widgets.items[item]->move(place.left, place.top);
            widgets.items[item]->setText(DisplayText(place.caption));
        }
    }
    if (mode == TArrangeMode::Full) {
        const QColor normal = m_saleScreen->palette().color(QPalette::WindowText);
        for (std::size_t index = 0; index < m_categories.size(); ++index)
            SetTextColour(m_categories[index].button, index == m_state.currentCategory ? QColor(Qt::blue) : normal);
        m_upArrow->setVisible(m_layout.ArrowsVisible());
        m_downArrow->setVisible(m_layout.ArrowsVisible());
        if (m_helpButton)
            m_helpButton->move(m_helpButton->x(), m_layout.HelpTop());
    }
}

void TSaleMenuButtons::Scroll(bool down)
{
    const TFontMeasure measure(m_saleScreen->font());
    // The scroll functions report whether the column moved. Only then is the column placed again;
    // item buttons, captions and colours are untouched.
    const bool moved = down ? m_layout.ScrollDown(m_state.Categories(), measure)
                            : m_layout.ScrollUp(m_state.Categories(), measure);
    if (moved)
        ApplyColumn();
}

void TSaleMenuButtons::ChangeMenu(std::uint8_t category)
{
    const QColor normal = m_saleScreen->palette().color(QPalette::WindowText);
    // An out-of-range old index, such as none, has no panel to hide.
    if (const std::size_t old = m_state.currentCategory; old < m_categories.size()) {
        m_categories[old].panel->hide();
        SetTextColour(m_categories[old].button, normal);
    }
    // The new index is stored even when it is out of range, so "none" is recorded and no panel is
    // shown.
    m_state.currentCategory = category;
    if (category >= m_categories.size())
        return;
    auto& widgets = m_categories[category];
    widgets.panel->show();
    // All panels share one rectangle, so raise() puts the shown one above the others.
    widgets.panel->raise();
    SetTextColour(widgets.button, Qt::blue);
    // Redraws the category's remembered highlighted item in blue, so switching back restores the
    // previous choice.
    HighlightItem(category, m_state.Category(category).highlightedItem);
}

void TSaleMenuButtons::HighlightItem(std::size_t category, std::uint8_t item)
{
    if (category >= m_categories.size())
        return;
    // The state records the highlight first. An item index past the buttons leaves every button in
    // the normal colour.
    m_state.HighlightItem(category, item);
    const QColor normal = m_saleScreen->palette().color(QPalette::WindowText);
    auto& buttons = m_categories[category].items;
    for (std::size_t index = 0; index < buttons.size(); ++index)
        SetTextColour(buttons[index], index == item ? QColor(Qt::blue) : normal);
}

void TSaleMenuButtons::CategoryTouched(std::size_t category)
{
    // A touch on the current category does nothing, so hovering over it never emits
    // categoryChanged again.
    if (category >= m_categories.size() || category == m_state.currentCategory)
        return;
    ChangeMenu(static_cast<std::uint8_t>(category));
    emit categoryChanged(static_cast<int>(category));
}

void TSaleMenuButtons::ItemTouched(std::size_t category, std::size_t item, bool clicked)
{
    // Hovering highlights too, but only a real click (clicked true) emits itemClicked, after the
    // highlight. For example, a finger landing on item 3 first sends Enter, which highlights it,
    // and the release then sends clicked, which emits itemClicked.
    HighlightItem(category, static_cast<std::uint8_t>(item));
    if (clicked)
        emit itemClicked(static_cast<int>(category), static_cast<int>(item));
}

// Touch screens deliver the pointer's arrival before the click, so arriving counts as a touch.
bool TSaleMenuButtons::eventFilter(QObject* watched, QEvent* event)
{
    // The filter always returns false, so the button still gets the event and its press and click
    // work as usual.
    if (event->type() != QEvent::Enter && event->type() != QEvent::MouseMove)
        return false;
    const QVariant category = watched->property(kCategoryProperty);
    if (!category.isValid())
        return false;
    const QVariant item = watched->property(kItemProperty);
    // An item property marks an item button; without one, the watched object is a category button.
    if (item.isValid())
        ItemTouched(category.toULongLong(), item.toULongLong(), false);
    else
        CategoryTouched(category.toULongLong());
    return false;
}

} // namespace zentova
