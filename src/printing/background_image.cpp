// Loading, converting and averaging the admin background picture.
#include "printing/background_image.h"

#include "store/background_picture.h"

#include <QFile>

namespace zentova {

namespace {

QString FilePath(const std::string& path)
{
    // QFile::decodeName turns the bytes into a QString using the local file name encoding, so
    // paths with non-ASCII names reach the file they name.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::optional<std::uint32_t> AverageColour(const QImage& picture)
{
    // RGB32 gives every pixel one QRgb word per scan line, whatever format the file was loaded in,
    // so the loop can index line[x] directly.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    TColourAverage average;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            average.Add(static_cast<std::uint8_t>(qRed(line[x])), static_cast<std::uint8_t>(qGreen(line[x])),
                        static_cast<std::uint8_t>(qBlue(line[x])));
    }
    return average.Colour();
}

} // namespace

std::optional<TBackgroundImage> LoadBackgroundImage(const std::string& path)
{
    TBackgroundImage image;
    if (!image.picture.load(FilePath(path)) || image.picture.isNull())
        return std::nullopt;
    image.path = path;
    // The bitmap copy is written before the average is taken, and image.path then names the copy;
    // a failed save returns nothing rather than a path to a file that was not written.
    if (!IsBitmapFileName(path)) {
        image.path = BitmapCopyPath(path);
        if (!image.picture.save(FilePath(image.path), "BMP"))
            return std::nullopt;
    }
    const std::optional<std::uint32_t> colour = AverageColour(image.picture);
    if (!colour)
        return std::nullopt;
    image.averageColour = *colour;
    return image;
}

} // namespace zentova
