// The geometry check of the screen tests.
#include "geometry_check.h"

#include "common/ui/click_area.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextDocument>

namespace zentova::testing {

namespace {

// Room a push button's frame and padding take from its caption.
constexpr int kButtonPadding = 6;
// Room the box or circle of a check box or radio button takes.
constexpr int kIndicatorRoom = 20;
// Rounding of text measurements.
constexpr int kSlack = 2;

// The object name identifies a widget in problem messages, with its class name used when no object
// name was set.
std::string Name(const QWidget& widget)
{
    const QString name = widget.objectName();
    return name.isEmpty() ? std::string(widget.metaObject()->className()) : name.toStdString();
}

bool EndsWithAny(const QString& name, std::initializer_list<const char*> endings)
{
    for (const char* ending : endings)
        if (name.endsWith(QLatin1String(ending)))
            return true;
    return false;
}

// Drawn behind its siblings: the picture of a panel, the white rectangle behind a box, a cover.
bool IsBackdrop(const QWidget& child)
{
    // A child whose rectangle covers all of its parent's is taken to be drawn behind its siblings.
    const QWidget* parent = child.parentWidget();
    if (parent && child.geometry().contains(parent->rect()))
        return true;
    // A plain painted area with nothing on it is a backdrop for what lies over it.
    if (child.metaObject() == &QWidget::staticMetaObject && child.autoFillBackground() && child.children().isEmpty())
        return true;
    // Otherwise the name's ending decides, for example a name ending in "img" or "cover".
    return EndsWithAny(child.objectName(), {"bkxpb", "bkimg", "img", "frame", "rect", "cover"});
}

bool IsToolkitPart(const QWidget& widget)
{
    // Widgets whose object name starts with qt_ are skipped by the checks.
    return widget.objectName().startsWith(QLatin1String("qt_"));
}

QString PlainCaption(const QString& text, bool mnemonics)
{
    QString plain = text;
    if (mnemonics)
        plain.replace(QLatin1String("&&"), QLatin1String("\x01")).remove('&').replace('\x01', '&');
    return plain;
}

int TextWidth(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    // A caption with line breaks needs the width of its widest line.
    for (const QString& line : text.split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void CheckCaption(const QWidget& control, std::vector<std::string>& problems)
{
    QString text;
    int room = control.contentsRect().width();
    int height = control.contentsRect().height();
    if (const auto* label = qobject_cast<const QLabel*>(&control)) {
        // Wrapped text, pictures and rich text do not lay out as one plain line per line break, so
        // such labels are not measured.
        if (label->wordWrap() || !label->pixmap().isNull() || Qt::mightBeRichText(label->text()))
            return;
        text = PlainCaption(label->text(), false);
        room -= 2 * label->margin() + std::max(label->indent(), 0);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&control)) {
        // Buttons with icons are skipped, since the icon takes part of the width.
        if (!button->icon().isNull())
            return;
        text = PlainCaption(button->text(), true);
        if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
            room -= kIndicatorRoom;
        else
            room -= 2 * kButtonPadding;
    } else {
        return;
    }
    if (text.trimmed().isEmpty())
        return;
    const QFontMetrics metrics(control.font());
    const int needed = TextWidth(metrics, text);
    // Measurements may exceed the room by up to kSlack. A caption needing 102 px passes with 100
    // px of room, and one needing 103 px is reported.
    if (needed > room + kSlack)
        problems.push_back(Name(control) + ": caption \"" + text.toStdString() + "\" needs " +
                           std::to_string(needed) + " px, has " + std::to_string(room));
    const int lines = static_cast<int>(text.count('\n')) + 1;
    // Each line takes the font's full height. Two lines of height 16 need 32 px, which passes with
    // 30 px and fails with 29 px.
    if (lines * metrics.height() > height + kSlack)
        problems.push_back(Name(control) + ": caption \"" + text.toStdString() + "\" needs " +
                           std::to_string(lines * metrics.height()) + " px of height, has " + std::to_string(height));
}

void CheckChildren(const QWidget& parent, std::vector<std::string>& problems)
{
    // The content of a scrolled area is meant to be larger than what shows of it.
    const bool scrolled = qobject_cast<const QScrollArea*>(parent.parentWidget()) != nullptr;
    // Whatever lies beneath a cover (a prompt asking over the panel) is not on show.
    const QObjectList& children = parent.children();
    // The loop ends on the last visible child named with "cover", so only that child and those
    // after it are checked. With no visible cover, all children are checked.
    qsizetype firstShown = 0;
    for (qsizetype index = 0; index < children.size(); ++index) {
        const auto* child = qobject_cast<const QWidget*>(children[index]);
        if (child && child->isVisible() && child->objectName().endsWith(QLatin1String("cover")))
            firstShown = index;
    }
    std::vector<const QWidget*> controls;
    for (const QObject* object : children.mid(firstShown)) {
        const auto* child = qobject_cast<const QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible() || IsToolkitPart(*child))
            continue;
        // Parked wholly outside: not on show.
        if (!child->geometry().intersects(parent.rect()))
            continue;
        // Every shown child is checked inside and for its caption before being sorted out as a
        // backdrop. A backdrop's own contents are therefore still checked, while the backdrop
        // takes no part in the sticking-out and overlap checks.
        CheckChildren(*child, problems);
        CheckCaption(*child, problems);
        if (IsBackdrop(*child))
            continue;
        // Inside a scroll area's viewport, children may extend beyond the parent.
        if (!scrolled && !parent.rect().contains(child->geometry()))
            problems.push_back(Name(*child) + ": sticks out of " + Name(parent));
        controls.push_back(child);
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            // A caption's colon is a label of its own placed on the caption's line, inside it.
            const QString first = controls[i]->objectName(), second = controls[j]->objectName();
            if ((!first.isEmpty() && second == first + "colon") || (!second.isEmpty() && first == second + "colon"))
                continue;
            const QRect shared = controls[i]->geometry().intersected(controls[j]->geometry());
            // Two controls overlap only when their shared rectangle is more than kSlack in both
            // width and height, so touching edges and 2 px rounding pass.
            if (shared.width() > kSlack && shared.height() > kSlack)
                problems.push_back(Name(*controls[i]) + " and " + Name(*controls[j]) + " overlap in " +
                                   Name(parent));
        }
}

} // namespace

std::vector<std::string> TouchTargetProblems(const QWidget& window, double leastUnits)
{
    std::vector<std::string> problems;
    // findChildren searches all descendants, so controls in nested panels are checked too.
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!qobject_cast<const QAbstractButton*>(control) && !qobject_cast<const TClickArea*>(control))
            continue;
        // Hidden or disabled controls, and those lying wholly outside the window, are not checked.
        // Each position is mapped into window coordinates before the test against the window's
        // rectangle.
        if (!control->isVisibleTo(&window) || !control->isEnabled() || !window.rect().intersects(
                QRect(control->mapTo(&window, QPoint(0, 0)), control->size())))
            continue;
        // A control is too small when either its width or its height is below leastUnits.
        if (control->width() < leastUnits || control->height() < leastUnits)
            problems.push_back(Name(*control) + ": " + std::to_string(control->width()) + " x " +
                               std::to_string(control->height()) + ", needs " + std::to_string(leastUnits));
    }
    return problems;
}

std::vector<std::string> GeometryProblems(const QWidget& window)
{
    std::vector<std::string> problems;
    // A window not on show yields no problems.
    if (window.isVisible())
        CheckChildren(window, problems);
    return problems;
}

} // namespace zentova::testing
