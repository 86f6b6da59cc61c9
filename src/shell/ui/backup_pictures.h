// The pictures of the main menu's backup indicator: the four pictures of "BackupRes" as 24-bit
// images and the eight frames that fade the "complete" picture into its background.
#pragma once

#include "common/menu_backup_thread.h"

#include <QImage>
#include <QRgb>

#include <array>
#include <cstdint>

class QLabel;

namespace zentova {

class TResourcePictures;

// Frame i of the fade covers the picture with round(i / 8 x 100) percent of the background,
// that is a weight of round(p / 100 x 255); halves round to even (frame 4: 50 %, 128).
int FadePercent(int frame);
int FadeAlpha(int frame);
// Channel by channel round(background x a / 255 + picture x (255 - a) / 255).
QRgb BlendRGB(QRgb background, QRgb picture, int alpha);

class TBackupImageProvider {
public:
    // The pictures in TBackupPicture order; a null one is drawn instead.
    explicit TBackupImageProvider(std::array<QImage, 4> pictures);
    // The pictures of the opened resource containers.
    static std::array<QImage, 4> PicturesOf(const TResourcePictures& resources);

    const QImage& Image(TBackupPicture picture) const { return m_pictures[static_cast<int>(picture)]; }
    static constexpr int FadeImageCount() { return kBackupFadeFrames; }
    static constexpr TBackupPicture FinalImage() { return TBackupPicture::CompleteHighlighted; }
    const QImage& FadeImage(int frame) const { return m_fadeFrames[frame]; }
    // Shows the picture in the control, which becomes as wide as the picture.
    void SetImage(TBackupPicture picture, QLabel* control) const;
    void SetFadeImage(int frame, QLabel* control) const;

private:
    std::array<QImage, 4> m_pictures;
    std::array<QImage, kBackupFadeFrames> m_fadeFrames;
};

} // namespace zentova
