// The back-office look given by the endings of the control names, on a small panel.
#include "common/exception.h"
#include "common/ui/back_office_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace zentova {
namespace {

// Makes a child control of the panel, named and placed. The panel owns it through Qt's parent, so
// nothing deletes it here. The name's ending decides which look ApplyBackOfficeLook gives it.
template <class T>
T* Add(QWidget& panel, const char* name, QRect bounds)
{
    auto* control = new T(&panel);
    control->setObjectName(name);
    control->setGeometry(bounds);
    return control;
}

TEST(BackOfficeLookTest, GradientAndHeadingColours)
{
    // Row 0 of the gradient is its top colour.
    EXPECT_EQ(GradientColour(0, 100), QColor(123, 162, 231));
    // x = 1 - 99/100 = 0.01: (99.24, 118.44, 214.17).
    EXPECT_EQ(GradientColour(99, 100), QColor(99, 118, 214));
    EXPECT_EQ(GradientColour(50, 100), QColor(111, 140, 223));
    // The heading band runs from white at column 0 of a 202 wide heading towards (198, 211, 247)
    // at column 200.
    EXPECT_EQ(HeadingBandColour(0, 202), QColor(255, 255, 255));
    EXPECT_EQ(HeadingBandColour(100, 202), QColor(227, 233, 251));
    EXPECT_EQ(HeadingBandColour(200, 202), QColor(198, 211, 247));
}

TEST(BackOfficeLookTest, StylesControlsByTheirNames)
{
    QWidget panel;
    panel.resize(400, 300);
    // It covers the whole 400 by 300 panel and receives the painted background as its pixmap.
    auto* background = Add<QLabel>(panel, "setbkxpb", QRect(0, 0, 400, 300));
    // It is 202 wide, the width the band colours are checked against below.
    auto* heading = Add<QLabel>(panel, "settasksxpr", QRect(10, 10, 202, 60));
    heading->setText("Related Tasks");
    auto* link = Add<QLabel>(panel, "setprintxpt", QRect(10, 80, 150, 20));
    auto* box = Add<QLineEdit>(panel, "setnamebox", QRect(10, 120, 150, 25));
    auto* port = Add<QLineEdit>(panel, "setportbox", QRect(10, 160, 150, 25));
    SetLookExemption(port, TLookExemption::KeepHeight);
    auto* keypad = Add<QLineEdit>(panel, "setkeypadbox", QRect(10, 200, 150, 25));
    SetLookExemption(keypad, TLookExemption::KeepBorder);
    auto* caption = Add<QLabel>(panel, "setnamelab", QRect(200, 120, 100, 20));
    caption->setText("Name:");
    // "Qty:" is four characters with its colon, so it stays whole. "Name:" has five.
    auto* shortCaption = Add<QLabel>(panel, "setqtylab", QRect(200, 150, 100, 20));
    shortCaption->setText("Qty:");
    auto* choice = Add<QComboBox>(panel, "setkindbox", QRect(200, 180, 100, 20));
    choice->setEditable(true);
    auto* list = Add<QListWidget>(panel, "setitemsbox", QRect(200, 210, 150, 60));
    auto* step = Add<QLabel>(panel, "setstep3nox", QRect(300, 10, 10, 10));
    auto* area = Add<QLabel>(panel, "setdonearea", QRect(300, 80, 80, 20));
    // Shown before the look is applied, so the isVisible checks on the frames it creates follow
    // their owners.
    panel.show();

    ApplyBackOfficeLook(&panel);

    const QImage picture = background->pixmap().toImage();
    ASSERT_EQ(picture.size(), QSize(400, 300));
    // x 390 lies right of every control, so only the plain gradient is there: its top colour on
    // row 0.
    EXPECT_EQ(picture.pixelColor(390, 0), QColor(123, 162, 231));
    // The gradient runs down the panel's full height: the bottom row is row 299 of 300.
    EXPECT_EQ(picture.pixelColor(390, 299), GradientColour(299, 300));
    // The heading is drawn into its background: the band from white at its left edge, the
    // line under it and the light fill below.
    EXPECT_EQ(picture.pixelColor(11, 12), QColor(255, 255, 255));
    // Pixel x 11 is white, so the band's column 0 sits one pixel inside the heading's left edge at
    // 10. Column 199 is then at x 210.
    EXPECT_EQ(picture.pixelColor(10 + 1 + 199, 12), HeadingBandColour(199, 202));
    // Row 30 is 20 below the heading's top. It carries the line, in the colour the band ends in.
    EXPECT_EQ(picture.pixelColor(100, 10 + 20), QColor(198, 211, 247));
    EXPECT_EQ(picture.pixelColor(100, 10 + 40), QColor(238, 242, 251));

    EXPECT_TRUE(link->styleSheet().contains(QColor(33, 93, 198).name()));
    // Entering the link rewrites its style sheet: underlined, in the lighter blue.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->styleSheet().contains("underline"));
    EXPECT_TRUE(link->styleSheet().contains(QColor(66, 142, 255).name()));

    // Edit boxes lose their border, become 13 high and stay centred inside a rectangle.
    EXPECT_FALSE(box->hasFrame());
    // The height goes from 25 to 13 and the box moves down by (25 - 13) / 2 = 6, so y 120 becomes
    // 126 and its centre stays put.
    EXPECT_EQ(box->geometry(), QRect(10, 126, 150, 13));
    auto* rectangle = panel.findChild<QFrame*>("setnameboxframe");
    ASSERT_NE(rectangle, nullptr);
    // The rectangle is two pixels larger on every side: 10 - 2, 126 - 2, 150 + 4, 13 + 4.
    EXPECT_EQ(rectangle->geometry(), QRect(8, 124, 154, 17));
    EXPECT_TRUE(rectangle->isVisible());
    box->hide();
    // The rectangle follows the box's visibility.
    EXPECT_FALSE(rectangle->isVisible());
    EXPECT_EQ(port->height(), 25);
    EXPECT_FALSE(port->hasFrame());
    EXPECT_TRUE(keypad->hasFrame());
    // With KeepBorder the box keeps its own frame and gets no rectangle.
    EXPECT_EQ(panel.findChild<QFrame*>("setkeypadboxframe"), nullptr);
    EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
    // The list loses its frame but, like the edit boxes, gets a rectangle named after it.
    EXPECT_NE(panel.findChild<QFrame*>("setitemsboxframe"), nullptr);
    EXPECT_FALSE(choice->isEditable());

    // A colon after a caption longer than four characters becomes a label of its own.
    EXPECT_EQ(caption->text(), "Name");
    // The colon label is named after its caption with "colon" appended.
    auto* colon = panel.findChild<QLabel*>("setnamelabcolon");
    ASSERT_NE(colon, nullptr);
    EXPECT_EQ(colon->text(), ":");
    EXPECT_EQ(colon->font().family(), "MS Reference Sans Serif");
    // On the caption's text line: as high as the caption and aligned the same way.
    EXPECT_EQ(colon->y(), caption->y());
    EXPECT_EQ(colon->height(), caption->height());
    EXPECT_EQ(colon->alignment() & Qt::AlignVertical_Mask, caption->alignment() & Qt::AlignVertical_Mask);
    EXPECT_EQ(shortCaption->text(), "Qty:");

    EXPECT_EQ(step->size(), QSize(48, 48));
    EXPECT_FALSE(step->pixmap().isNull());

    // The outline starts hidden. It shows while the pointer is over an enabled area.
    auto* outline = panel.findChild<QWidget*>("setdonerect");
    ASSERT_NE(outline, nullptr);
    EXPECT_FALSE(outline->isVisible());
    QApplication::sendEvent(area, &enter);
    EXPECT_TRUE(outline->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(area, &leave);
    EXPECT_FALSE(outline->isVisible());
    area->setEnabled(false);
    QApplication::sendEvent(area, &enter);
    EXPECT_FALSE(outline->isVisible());
}

TEST(BackOfficeLookTest, HeadingWithoutBackgroundIsAnError)
{
    QWidget panel;
    Add<QLabel>(panel, "setbkxpb", QRect(0, 0, 100, 100));
    // This heading reaches x 50 + 100 = 150, past the 100-wide background label. The look must
    // throw with the message below instead of drawing.
    Add<QLabel>(panel, "settasksxpr", QRect(50, 50, 100, 40));
    try {
        ApplyBackOfficeLook(&panel);
        // Reached only when no exception was thrown.
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "rel bk not found");
    }
}

TEST(BackOfficeLookTest, UnavailableOperationsShowInGrey)
{
    QImage colour(2, 1, QImage::Format_ARGB32);
    colour.setPixelColor(0, 0, QColor(200, 100, 30));
    colour.setPixelColor(1, 0, QColor(10, 20, 31, 128));
    const QImage grey = GreyPicture(colour);
    // (200 + 100 + 30) / 3 = 110.
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(110, 110, 110));
    // (10 + 20 + 31) / 3 = 20.33, kept as 20. The alpha of 128 is carried over unchanged.
    EXPECT_EQ(grey.pixelColor(1, 0), QColor(20, 20, 20, 128));

    QLabel picture;
    picture.setPixmap(QPixmap::fromImage(colour));
    SetOperationAvailable(&picture, false);
    EXPECT_EQ(picture.pixmap().toImage().pixelColor(0, 0), QColor(110, 110, 110));
    // Making the operation available again restores the original coloured pixmap, not a copy of
    // the grey one.
    SetOperationAvailable(&picture, true);
    EXPECT_EQ(picture.pixmap().toImage().pixelColor(0, 0), QColor(200, 100, 30));
}

} // namespace
} // namespace zentova
