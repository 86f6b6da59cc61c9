// The backup indicator's pictures and fade frames.
#include "shell/ui/backup_pictures.h"

#include "common/resource_manifest.h"
#include "shell/ui/resource_pictures.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace zentova {
namespace {

constexpr QSize kDrawnSize(160, 40);

// Halves go to the even neighbour, whatever the thread's rounding mode.
int RoundHalfEven(double value)
{
    // std::floor and std::fmod ignore the rounding mode; 2.5 gives 2 and 3.5 gives 4, since the
    // whole part decides on an exact half.
    const double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        return static_cast<int>(whole) + 1;
    return static_cast<int>(whole);
}

bool IsComplete(TBackupPicture picture)
{
    return picture == TBackupPicture::Complete || picture == TBackupPicture::CompleteHighlighted;
}

const char* Caption(TBackupPicture picture)
{
    return IsComplete(picture) ? "Backup complete" : "Backing up";
}

// Stands in for a picture the containers do not have: the caption on a light panel, brighter
// when highlighted.
QImage DrawnPicture(TBackupPicture picture)
{
    // Highlighted variants get a lighter panel and blue text.
    const bool highlighted = picture == TBackupPicture::BackingHighlighted || picture == TBackupPicture::CompleteHighlighted;
    QImage image(kDrawnSize, QImage::Format_RGB888);
    image.fill(highlighted ? QColor(235, 242, 255) : QColor(223, 223, 234));
    QPainter painter(&image);
    painter.setPen(highlighted ? QColor(49, 106, 197) : QColor(30, 40, 90));
    painter.drawText(image.rect().adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     IsComplete(picture) ? "Backup complete" : "Backing up...");
    return image;
}

void Show(const QImage& image, const char* caption, QLabel* control)
{
    control->setPixmap(QPixmap::fromImage(image));
    // The control is resized to the picture, so a larger picture widens it.
    control->resize(image.size());
    control->setAccessibleName(caption);
}

} // namespace

// With eight frames, frame 3 is 37.5, which rounds to 38 because 37 is odd.
int FadePercent(int frame)
{
    return RoundHalfEven(frame / static_cast<double>(kBackupFadeFrames) * 100.0);
}

int FadeAlpha(int frame)
{
    // The weight comes from the rounded percent, not the frame: with eight frames, frame 1 is 12 %
    // and 0.12 x 255 = 30.6 gives 31, where 1/8 x 255 would give 32.
    return RoundHalfEven(FadePercent(frame) / 100.0 * 255.0);
}

QRgb BlendRGB(QRgb background, QRgb picture, int alpha)
{
    // The weighted sum over 255 is never exactly half way (255 is odd), so adding 127 before
    // the integer division rounds it to nearest.
    const auto channel = [alpha](int back, int front) { return (back * alpha + front * (255 - alpha) + 127) / 255; };
    return qRgb(channel(qRed(background), qRed(picture)), channel(qGreen(background), qGreen(picture)),
                channel(qBlue(background), qBlue(picture)));
}

TBackupImageProvider::TBackupImageProvider(std::array<QImage, 4> pictures)
{
    for (int i = 0; i < 4; ++i) {
        const QImage& given = pictures[i];
        // Every stored picture ends up in the same 24-bit format, drawn or given.
        m_pictures[i] = given.isNull() ? DrawnPicture(static_cast<TBackupPicture>(i))
                                       : given.convertToFormat(QImage::Format_RGB888);
    }
    // Runs after all four pictures are filled: the top-right pixel of the highlighted "complete"
    // picture is the colour it fades into.
    const QImage& final = Image(FinalImage());
    const QRgb background = final.pixel(final.width() - 1, 0);
    // Frame 0 has weight 0 and equals the picture; frames stop at the count less one, so no frame
    // is wholly the background.
    for (int frame = 0; frame < kBackupFadeFrames; ++frame) {
        const int alpha = FadeAlpha(frame);
        QImage faded = final.copy();
        for (int y = 0; y < faded.height(); ++y)
            for (int x = 0; x < faded.width(); ++x)
                faded.setPixel(x, y, BlendRGB(background, final.pixel(x, y), alpha));
        m_fadeFrames[frame] = std::move(faded);
    }
}

std::array<QImage, 4> TBackupImageProvider::PicturesOf(const TResourcePictures& resources)
{
    std::array<QImage, 4> pictures;
    for (const TResourceContainer& container : ResourceContainers()) {
        if (container.name != "BackupRes")
            continue;
        // Entries are taken by position; one that is missing leaves a null image for the
        // constructor to draw, and a later "BackupRes" container overwrites an earlier one's
        // pictures.
        for (std::size_t i = 0; i < pictures.size() && i < container.entries.size(); ++i)
            pictures[i] = resources.Picture(container.entries[i]);
    }
    return pictures;
}

void TBackupImageProvider::SetImage(TBackupPicture picture, QLabel* control) const
{
    Show(Image(picture), Caption(picture), control);
}

void TBackupImageProvider::SetFadeImage(int frame, QLabel* control) const
{
    // Every fade frame carries the final picture's caption, "Backup complete"; `frame` must lie
    // within 0 to the frame count less one, as std::array's [] does no check.
    Show(FadeImage(frame), Caption(FinalImage()), control);
}

} // namespace zentova
