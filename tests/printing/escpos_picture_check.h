// The check that a thermal printer's raster shows the picture it was made from.
#pragma once

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace zentova::testing {

// Every pixel of the picture, made black or white at the middle grey, against the dot in the
// middle of the block of dots it became.
inline void ExpectSamePicture(const QImage& rendered, const QImage& printed, int widthDots)
{
    ASSERT_EQ(printed.width(), widthDots);
    const double scale = static_cast<double>(widthDots) / rendered.width();
    ASSERT_EQ(printed.height(), static_cast<int>(std::ceil(rendered.height() * scale)));
    int differences = 0;
    for (int y = 0; y < rendered.height(); ++y)
        for (int x = 0; x < rendered.width(); ++x) {
            const bool black = qGray(rendered.pixel(x, y)) < 128;
            const int dotX = static_cast<int>((x + 0.5) * scale);
            const int dotY = static_cast<int>((y + 0.5) * scale);
            differences += black != (qGray(printed.pixel(dotX, dotY)) < 128);
        }
    EXPECT_EQ(differences, 0);
}

} // namespace zentova::testing
