// The background picture's file-name rules and average colour.
#include "store/background_picture.h"

#include "store/settings_record.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// A bitmap name is its own copy, only its extension lowered ("SHOP.BMP" gives "SHOP.bmp"). Any
// other extension is replaced by ".bmp", and only the last one counts ("shop.bmp.jpg" gives
// "shop.bmp.bmp"). A name with no extension gets ".bmp" added, even when a folder has a dot or the
// name itself is "bmp".
TEST(BackgroundPictureTest, OnlyBitmapNamesSkipTheConversion)
{
    const struct {
        std::string path;
        bool bitmap;
        std::string copy;
    } cases[] = {
        {"/p/shop.bmp", true, "/p/shop.bmp"},
        {"/p/SHOP.BMP", true, "/p/SHOP.bmp"},
        {"/p/shop.png", false, "/p/shop.bmp"},
        {"/p/shop.bmp.jpg", false, "/p/shop.bmp.bmp"},
        {"/p/shop", false, "/p/shop.bmp"},
        {"/p.d/shop", false, "/p.d/shop.bmp"},
        {"/p/bmp", false, "/p/bmp.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsBitmapFileName(c.path), c.bitmap);
        EXPECT_EQ(BitmapCopyPath(c.path), c.copy);
    }
}

TEST(BackgroundPictureTest, TheAverageTakesEachChannelByIntegerDivision)
{
    // An average with nothing added has no colour at all, so Colour() tests false.
    TColourAverage none;
    EXPECT_FALSE(none.Colour());

    TColourAverage average;
    average.Add(255, 0, 10);
    average.Add(0, 255, 11);
    average.Add(0, 0, 12);
    // 255 / 3 = 85 for red and green; (10 + 11 + 12) / 3 = 11 for blue.
    EXPECT_EQ(average.Colour(), RgbColour(85, 85, 11));

    // Each channel is cut, never rounded up: (1+2)/2 = 1, (2+3)/2 = 2, (3+4)/2 = 3.
    TColourAverage rounding;
    rounding.Add(1, 2, 3);
    rounding.Add(2, 3, 4);
    EXPECT_EQ(rounding.Colour(), RgbColour(1, 2, 3));
}

} // namespace
} // namespace zentova
