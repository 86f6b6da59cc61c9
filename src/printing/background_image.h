// Reading the picture the user chose for the admin background: a bitmap as it is, any other
// picture through a bitmap copy written beside it. The questions and the settings are the store's
// (store/background_picture.h).
#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

struct TBackgroundImage {
    QImage picture;
    // The file the picture now comes from: the chosen bitmap, or the bitmap copy.
    std::string path;
    // The average of its pixels, 0x00BBGGRR.
    std::uint32_t averageColour = 0;
};

// Reads the picture at `path`. A file whose name is not a bitmap's is converted: the copy is
// written to BitmapCopyPath(path) (the original is left alone) and used from then on; the caller
// asks the user first. Nothing when the picture cannot be read, has no pixels, or the copy
// cannot be written.
std::optional<TBackgroundImage> LoadBackgroundImage(const std::string& path);

} // namespace zentova
