// The back-office look.
#include "common/ui/back_office_look.h"

#include "common/exception.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <cmath>
#include <functional>

namespace zentova {

namespace {

// Styles a back-office panel by walking its child widgets once and choosing a treatment from the
// ending of each control's object name and from its widget type. ApplyBackOfficeLook paints the
// "xpb" backgrounds first, then draws each "xpr" heading into the background picture that contains
// it, then styles every control. The helpers that must follow a control (outlines, rectangles,
// link colours) attach a TEventHook that forwards its events to a lambda. Dynamic properties on
// the widgets hold the shared state: the exemption, the kept colour picture and the flag that
// stops a panel or caption from being styled twice. kEditHeight is the pixel height a borderless
// edit box is given.
constexpr int kEditHeight = 13;
constexpr int kRectangleMargin = 2;
constexpr int kBandHeight = 20;
constexpr int kHeadingFillTop = 21;
constexpr int kHeadingTextLeft = 11;
constexpr int kStepPictureSide = 48;
const QColor kBandEdge(198, 211, 247);
const QColor kHeadingFill(238, 242, 251);
constexpr const char* kExemptionProperty = "zentovaLookExemption";
constexpr const char* kColourPictureProperty = "zentovaColourPicture";
constexpr const char* kStyledProperty = "zentovaLookApplied";

// std::lround rounds halves away from zero, so 226.5 becomes 227.
int Round(double value) { return static_cast<int>(std::lround(value)); }

// Runs a function on each event of one kind of the watched control.
class TEventHook : public QObject {
public:
    // The hook is a child of the watched control, so it is deleted with it, and the lambda's
    // captured pointers never outlive the control.
    TEventHook(QWidget* watched, std::function<void(QEvent::Type)> onEvent)
        : QObject(watched), m_onEvent(std::move(onEvent))
    {
        watched->installEventFilter(this);
    }

protected:
    // Only the seven listed event types reach the function. Returning false lets every event go on
    // to the control; the hook never consumes one.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::EnabledChange:
            m_onEvent(event->type());
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void(QEvent::Type)> m_onEvent;
};

// The match ignores case, so "HeadXPB" counts as ending in "xpb".
bool EndsWith(const QWidget* control, const char* ending)
{
    return control->objectName().endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// The property holds a single int, so a control carries at most one exemption; a control without
// the property has none.
bool HasExemption(const QWidget* control, TLookExemption exemption)
{
    const QVariant value = control->property(kExemptionProperty);
    return value.isValid() && value.toInt() == static_cast<int>(exemption);
}

// For kLinkColour and no underline this gives "color: #215dc6; text-decoration: none;", since
// QColor::name yields #rrggbb.
QString LinkStyle(const QColor& colour, bool underlined)
{
    return QString("color: %1; text-decoration: %2;").arg(colour.name(), underlined ? "underline" : "none");
}

// Width and height are at least 1, so a label of zero size still gets a picture. Drawn gives each
// row GradientColour(row, height); Plain fills every row with GradientColour(height, height), the
// bottom colour (99, 118, 214).
void DrawGradient(QLabel* picture, TGradients gradients)
{
    const int width = std::max(1, picture->width());
    const int height = std::max(1, picture->height());
    QImage image(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row) {
        const QRgb colour = (gradients == TGradients::Drawn ? GradientColour(row, height) : GradientColour(height, height)).rgb();
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        std::fill(line, line + width, colour);
    }
    picture->setPixmap(QPixmap::fromImage(image));
}

// Looks among the heading's direct siblings for the first "xpb" label whose rectangle fully
// contains the heading's. It throws when there is none or when the heading has no parent.
QLabel* HeadingBackground(QLabel* heading)
{
    const QWidget* parent = heading->parentWidget();
    if (parent) {
        for (QLabel* candidate : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (candidate != heading && EndsWith(candidate, "xpb") && candidate->geometry().contains(heading->geometry()))
                return candidate;
    }
    throw Exception("rel bk not found");
}

// Paints into a copy of the background's picture. If the background has no picture yet, a fill of
// the top gradient colour GradientColour(0, 1) stands in for it. The heading's rectangle is moved
// into the background's coordinates before drawing.
void DrawHeading(QLabel* heading)
{
    QLabel* background = HeadingBackground(heading);
    QPixmap picture = background->pixmap();
    if (picture.isNull()) {
        picture = QPixmap(background->size());
        picture.fill(GradientColour(0, 1));
    }
    const QRect bounds = heading->geometry().translated(-background->pos());
    QPainter painter(&picture);
    painter.fillRect(bounds, Qt::white);
    painter.fillRect(bounds.adjusted(0, kHeadingFillTop, 0, 0), kHeadingFill);
    // The band leaves one pixel free at each side: a heading 200 wide gets columns 0 to 197, drawn
    // at x + 1 to x + 198 with HeadingBandColour(column, 200).
    const int bandWidth = bounds.width() - 2;
    for (int column = 0; column < bandWidth; ++column)
        painter.fillRect(bounds.x() + 1 + column, bounds.y(), 1, kBandHeight, HeadingBandColour(column, bounds.width()));
    painter.fillRect(bounds.x() + 1, bounds.y() + kBandHeight, bandWidth, 1, kBandEdge);
    QFont font = heading->font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(kLinkColour);
    painter.drawText(QRect(bounds.x() + kHeadingTextLeft, bounds.y(), bounds.width() - kHeadingTextLeft, kBandHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, heading->text());
    painter.end();
    background->setPixmap(picture);
    // The heading is drawn into the background; the label stays for its name and accessible text.
    heading->setAccessibleName(heading->text());
    // With transparent text the label no longer paints a second copy over the drawn heading.
    heading->setStyleSheet("color: transparent; background: transparent;");
}

// Labels with white text are left as they are. Otherwise the link gets the link colour, and is
// underlined in the hover colour while the mouse is over it.
void StyleLink(QLabel* link)
{
    if (link->palette().color(QPalette::WindowText) == Qt::white)
        return;
    link->setStyleSheet(LinkStyle(kLinkColour, false));
    new TEventHook(link, [link](QEvent::Type type) {
        if (type == QEvent::Enter)
            link->setStyleSheet(LinkStyle(kLinkHoverColour, true));
        else if (type == QEvent::Leave)
            link->setStyleSheet(LinkStyle(kLinkColour, false));
    });
}

// The outline's name drops the last four characters ("area") and adds "rect", so "payarea" looks
// for "payrect". An existing sibling with that name is used; otherwise a frame is made at the
// area's geometry that lets mouse events through.
void OutlineArea(QWidget* area)
{
    QWidget* parent = area->parentWidget();
    if (!parent)
        return;
    const QString shapeName = area->objectName().left(area->objectName().size() - 4) + "rect";
    QWidget* outline = parent->findChild<QWidget*>(shapeName, Qt::FindDirectChildrenOnly);
    if (!outline) {
        auto* frame = new QFrame(parent);
        frame->setObjectName(shapeName);
        frame->setGeometry(area->geometry());
        frame->setStyleSheet("border: 1px solid rgb(33, 93, 198); background: transparent;");
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        outline = frame;
    }
    outline->hide();
    // The outline appears only when the mouse enters an enabled area. Leave, Hide, or any
    // forwarded event while the area is disabled hides it.
    new TEventHook(area, [area, outline](QEvent::Type type) {
        if (type == QEvent::Enter && area->isEnabled())
            outline->show();
        else if (type == QEvent::Leave || type == QEvent::Hide || !area->isEnabled())
            outline->hide();
    });
}

// A 24 x 24 right-pointing arrow: a seven-point polygon filled with the link colour on a
// transparent background.
QPixmap ArrowPicture()
{
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kLinkColour);
    const QPointF arrow[] = {{4, 9}, {12, 9}, {12, 3}, {21, 12}, {12, 21}, {12, 15}, {4, 15}};
    painter.drawPolygon(arrow, 7);
    return picture;
}

// Skips captions that do not end in ':', that have four characters or fewer, or that were already
// split. "Name:" (5) is split; "Qty:" (4) stays whole.
void SplitColon(QLabel* label)
{
    const QString text = label->text();
    if (!text.endsWith(':') || text.size() <= 4 || label->property(kStyledProperty).toBool())
        return;
    // The flag is set before the text loses its colon, so a second pass over the same label does
    // nothing.
    label->setProperty(kStyledProperty, true);
    label->setText(text.left(text.size() - 1));
    auto* colon = new QLabel(":", label->parentWidget());
    colon->setObjectName(label->objectName() + "colon");
    QFont font = label->font();
    font.setFamily("MS Reference Sans Serif");
    colon->setFont(font);
    colon->adjustSize();
    // As high as the caption and aligned as it is, so that both sit on one text line.
    colon->setAlignment(Qt::AlignLeft | (label->alignment() & Qt::AlignVertical_Mask));
    // The colon starts where the shortened caption's text ends: a caption at x = 10 whose text
    // "Name" advances 30 pixels gets its colon at x = 40.
    colon->setGeometry(label->x() + label->fontMetrics().horizontalAdvance(label->text()), label->y(), colon->width(),
                       label->height());
    // The colon is visible only when the caption is visible within its parent.
    colon->setVisible(label->isVisibleTo(label->parentWidget()));
}

// A white rectangle with a black outline reaching 2 pixels beyond the control, shown with it.
void FrameControl(QWidget* control)
{
    auto* rectangle = new QFrame(control->parentWidget());
    rectangle->setObjectName(control->objectName() + "frame");
    rectangle->setStyleSheet("QFrame { background: white; border: 1px solid black; }");
    // The rectangle reaches kRectangleMargin beyond each side: a box at (10, 20) sized 100 x 13
    // gets a rectangle at (8, 18) sized 104 x 17. Stacking it under the control keeps the control
    // drawn on top.
    const auto place = [control, rectangle] {
        rectangle->setGeometry(control->geometry().adjusted(-kRectangleMargin, -kRectangleMargin, kRectangleMargin,
                                                            kRectangleMargin));
        rectangle->setVisible(control->isVisibleTo(control->parentWidget()));
        rectangle->stackUnder(control);
    };
    place();
    // Every forwarded event except Enter and Leave places the rectangle again, so it follows
    // moves, resizes and showing or hiding.
    new TEventHook(control, [place](QEvent::Type type) {
        if (type != QEvent::Enter && type != QEvent::Leave)
            place();
    });
}

void StyleEditBox(QLineEdit* box)
{
    // The line edit inside a combo box is skipped, so drop-downs keep their own border.
    if (HasExemption(box, TLookExemption::KeepBorder) || qobject_cast<QComboBox*>(box->parentWidget()))
        return;
    box->setFrame(false);
    if (!HasExemption(box, TLookExemption::KeepHeight)) {
        // The box keeps its vertical centre: at height 21, lost is 8, so it moves down 4 and
        // becomes 13 high. A box shorter than 13 moves up instead.
        const int lost = box->height() - kEditHeight;
        box->setGeometry(box->x(), box->y() + lost / 2, box->width(), kEditHeight);
    }
    FrameControl(box);
}

void StyleList(QAbstractScrollArea* list)
{
    // Lists without a parent, inside a combo box, or with an empty object name are left untouched.
    if (HasExemption(list, TLookExemption::KeepBorder) || !list->parentWidget()
        || qobject_cast<QComboBox*>(list->parentWidget()) || !list->objectName().size())
        return;
    list->setFrameShape(QFrame::NoFrame);
    FrameControl(list);
}

// At most one name-based treatment applies, chosen in the order shown. The type-based styling
// below applies independently of the name.
void StyleControl(QWidget* control)
{
    auto* label = qobject_cast<QLabel*>(control);
    if (label && EndsWith(label, "nox")) {
        const QString name = label->objectName();
        // The step number is the fourth character from the end: "frmfield3nox" gives "3". Names of
        // three characters or fewer give "1".
        label->setPixmap(StepNumberPicture(name.size() > 3 ? QString(name.at(name.size() - 4)) : QString("1")));
        label->resize(kStepPictureSide, kStepPictureSide);
    } else if (label && EndsWith(label, "mov")) {
        label->setPixmap(ArrowPicture());
    } else if (label && EndsWith(label, "xpt")) {
        StyleLink(label);
    } else if (EndsWith(control, "area")) {
        OutlineArea(control);
    } else if (label && !EndsWith(label, "xpb") && !EndsWith(label, "xpr")) {
        SplitColon(label);
    }
    if (auto* box = qobject_cast<QLineEdit*>(control))
        StyleEditBox(box);
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        combo->setEditable(false);
    else if (auto* list = qobject_cast<QAbstractScrollArea*>(control))
        StyleList(list);
}

} // namespace

// x runs from 1 at row 0 to 0 at row == height. Row 0 is (123, 162, 231) and row height is (99,
// 118, 214).
QColor GradientColour(int row, int height)
{
    const double x = 1.0 - static_cast<double>(row) / height;
    return QColor(Round(99 + 24 * x), Round(118 + 44 * x), Round(214 + 17 * x));
}

// Column 0 is white (255, 255, 255), and column width - 2 is (198, 211, 247), the band edge
// colour. For width 200, column 99 gives x = 0.5 and so (227, 233, 251).
QColor HeadingBandColour(int column, int width)
{
    const double x = 1.0 - static_cast<double>(column) / (width - 2);
    return QColor(Round(198 + 57 * x), Round(211 + 44 * x), Round(247 + 8 * x));
}

// Converting to ARGB32 makes each scan line an array of QRgb. Alpha is kept, and the integer
// average of (33, 93, 198) is 108.
QImage GreyPicture(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int s = (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3;
            line[x] = qRgba(s, s, s, qAlpha(line[x]));
        }
    }
    return grey;
}

// The ring is inset 6 pixels, leaving a 36-pixel circle with a 2-pixel link-colour edge. The
// number is drawn centred in white, bold, 18 pixels high.
QPixmap StepNumberPicture(const QString& number)
{
    QPixmap picture(kStepPictureSide, kStepPictureSide);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kLinkColour, 2));
    painter.setBrush(QColor(99, 118, 214));
    painter.drawEllipse(QRectF(6, 6, kStepPictureSide - 12, kStepPictureSide - 12));
    QFont font = painter.font();
    font.setPixelSize(18);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, number);
    return picture;
}

// This replaces any earlier exemption. It takes effect only when set before ApplyBackOfficeLook
// styles the control.
void SetLookExemption(QWidget* control, TLookExemption exemption)
{
    control->setProperty(kExemptionProperty, static_cast<int>(exemption));
}

// A second call on the same panel returns at once. Child widgets are collected once and
// recursively, so colons and rectangles made during styling, and controls added later, are not
// styled.
void ApplyBackOfficeLook(QWidget* panel, TGradients gradients)
{
    if (panel->property(kStyledProperty).toBool())
        return;
    panel->setProperty(kStyledProperty, true);
    const QList<QWidget*> controls = panel->findChildren<QWidget*>();
    // The backgrounds first: the headings are drawn into them.
    for (QWidget* control : controls)
        if (auto* picture = qobject_cast<QLabel*>(control); picture && EndsWith(picture, "xpb"))
            DrawGradient(picture, gradients);
    for (QWidget* control : controls)
        if (auto* heading = qobject_cast<QLabel*>(control); heading && EndsWith(heading, "xpr"))
            DrawHeading(heading);
    for (QWidget* control : controls)
        StyleControl(control);
}

// The first call keeps the picture shown at that moment as the colour picture. Each later call
// starts from that kept picture, so a grey picture is never greyed again and true always restores
// the original.
void SetOperationAvailable(QLabel* picture, bool available)
{
    QVariant kept = picture->property(kColourPictureProperty);
    if (!kept.isValid()) {
        kept = QVariant::fromValue(picture->pixmap());
        picture->setProperty(kColourPictureProperty, kept);
    }
    const QPixmap colour = kept.value<QPixmap>();
    picture->setPixmap(available ? colour : QPixmap::fromImage(GreyPicture(colour.toImage())));
}

} // namespace zentova
