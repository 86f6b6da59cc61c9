// The main-menu panel built from the module profile, and the loading window's nesting.
#include "common/exception.h"
#include "common/ui/click_area.h"
#include "shell/ui/loading_window.h"
#include "shell/ui/main_menu.h"
#include "shell/ui/resource_pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace zentova {
namespace {


// A plain white RGB32 image; the tests depend only on its size.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(MainMenuTest, SalesOnlyProfileGivesOneButtonThatActsAsTheSalesArea)
{
    TMainMenuPanel panel;
    TModuleProfile profile;
    profile.Enabled[1] = true;
    // Only module 1 is enabled. The main picture is 739x200 and every button picture is 150x35.
    panel.BuildMenu(profile, Picture(739, 200), [](int) { return Picture(150, 35); }, QColor(99, 117, 214));
    // 274 is the 200 of the picture plus 18 plus 56; the version label sits 21 above the bottom,
    // at 253.
    EXPECT_EQ(panel.height(), 200 + 18 + 56);
    EXPECT_EQ(panel.MenuPicture().height(), 200 + 18 + 56);
    // The base picture is filled with the panel colour.
    EXPECT_EQ(panel.MenuPicture().pixelColor(5, 5), QColor(99, 117, 214));
    auto* button = panel.findChild<TClickArea*>("bmlab0area");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(panel.findChild<TClickArea*>("bmlab1area"), nullptr);
    EXPECT_EQ(button->geometry(), QRect(63, 147, 164, 49));
    EXPECT_EQ(button->accessibleName(), "Sales");
    EXPECT_EQ(panel.VersionLabel()->y(), 274 - 21);

    // The single button bmlab0area stands for module 1's area: a click emits ModuleArea(1)'s
    // clicked and not ModuleArea(0)'s.
    QSignalSpy sales(panel.ModuleArea(1), &TClickArea::clicked);
    QSignalSpy server(panel.ModuleArea(0), &TClickArea::clicked);
    panel.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(sales.count(), 1);
    EXPECT_EQ(server.count(), 0);
}

TEST(MainMenuTest, MissingAreaControlIsAnError)
{
    TMainMenuPanel panel;
    // With module 3's area control deleted, enabling that module makes BuildMenu throw Exception
    // with the text below.
    delete panel.ModuleArea(3);
    TModuleProfile profile;
    profile.Enabled[3] = true;
    try {
        panel.BuildMenu(profile, Picture(739, 200), [](int) { return Picture(150, 35); }, Qt::blue);
        FAIL() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "inavlid module type component name");
    }
}

TEST(LoadingWindowTest, NestsAndTurnsFifteenDegreesAStep)
{
    QWidget frame;
    TLoadingWindow loading;
    loading.SetBlockedWindow(&frame);
    std::vector<QImage> frames;
    TResourcePictures pictures;
    for (int angle = 0; angle < 360; angle += 15)
        frames.push_back(LoadingFrame(pictures, angle));
    EXPECT_EQ(frames.front().size(), QSize(49, 49));
    loading.SetFrames(frames);
    EXPECT_EQ(loading.size(), QSize(345, 105));

    // Showing and hiding nest. Two shows need two hides before the window hides and the blocked
    // frame is enabled again.
    loading.ShowLoading();
    loading.ShowLoading();
    EXPECT_TRUE(loading.isVisible());
    EXPECT_FALSE(frame.isEnabled());
    loading.HideLoading();
    EXPECT_TRUE(loading.isVisible());
    loading.HideLoading();
    EXPECT_FALSE(loading.isVisible());
    EXPECT_TRUE(frame.isEnabled());

    // Showing took one step; 23 more bring the picture back to 0 degrees.
    EXPECT_EQ(loading.Angle(), 15);
    // 15 plus 23 steps of 15 makes 360, which wraps to 0.
    for (int i = 0; i < 23; ++i)
        loading.Step();
    EXPECT_EQ(loading.Angle(), 0);
}

} // namespace
} // namespace zentova
