// Reading the admin background picture: bitmaps as they are, other pictures through a copy.
#include "printing/background_image.h"

#include "../store/scratch_folder.h"
#include "store/settings_record.h"

#include <gtest/gtest.h>

#include <QColor>

#include <filesystem>
#include <iterator>

namespace zentova {
namespace {

namespace fs = std::filesystem;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// Two pixels: pure red and (0, 101, 51): the average is (127, 50, 25).
QImage TwoPixels()
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixelColor(0, 0, QColor(255, 0, 0));
    image.setPixelColor(1, 0, QColor(0, 101, 51));
    return image;
}

class BackgroundImageTest : public ::testing::Test {
protected:
    std::string Save(const std::string& name, const char* format)
    {
        const std::string path = m_folder.Path() + name;
        EXPECT_TRUE(TwoPixels().save(QString::fromStdString(path), format));
        return path;
    }

    TScratchFolder m_folder;
};

TEST_F(BackgroundImageTest, ABitmapIsUsedWhereItIs)
{
    const std::string path = Save("shop.BMP", "BMP");
    const std::optional<TBackgroundImage> image = LoadBackgroundImage(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path, path);
    EXPECT_EQ(image->picture.size(), QSize(2, 1));
    EXPECT_EQ(image->averageColour, RgbColour(127, 50, 25));
    // No copy was made.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.Path()), fs::directory_iterator{}), 1);
}

TEST_F(BackgroundImageTest, AnotherFormatIsConvertedToABitmapCopyBesideIt)
{
    const std::string path = Save("shop.png", "PNG");
    const std::string original = ReadFileBytes(path);
    const std::optional<TBackgroundImage> image = LoadBackgroundImage(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path, m_folder.Path() + "shop.bmp");
    EXPECT_EQ(image->averageColour, RgbColour(127, 50, 25));
    EXPECT_EQ(ReadFileBytes(path), original);
    // The copy is a bitmap of the same picture.
    QImage copy;
    ASSERT_TRUE(copy.load(QString::fromStdString(image->path), "BMP"));
    EXPECT_EQ(copy.convertToFormat(QImage::Format_RGB32), TwoPixels());
}

TEST_F(BackgroundImageTest, UnreadablePicturesAndUnwritableCopiesGiveNothing)
{
    WriteFileBytes(m_folder.Path() + "broken.bmp", "BM not really a bitmap");
    EXPECT_FALSE(LoadBackgroundImage(m_folder.Path() + "broken.bmp"));
    EXPECT_FALSE(LoadBackgroundImage(m_folder.Path() + "missing.png"));

    // The copy's place is taken by a folder, so it cannot be written.
    const std::string path = Save("taken.png", "PNG");
    fs::create_directory(m_folder.Path() + "taken.bmp");
    EXPECT_FALSE(LoadBackgroundImage(path));
}

} // namespace
} // namespace zentova
