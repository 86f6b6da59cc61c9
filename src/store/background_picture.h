// The admin desktop's background picture: the texts and decisions of "Set Background Image...",
// free of pictures. Reading and converting the picture file needs Qt Gui and lives with the
// pictures (printing/background_image.h); the settings take the result (TSettings).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

// Asked (OK / Cancel) before a picture that is not a bitmap is converted to one.
inline constexpr const char* kConvertPictureQuestion =
    "Sorry, this file format is not supported. Either:\r\n"
    "Press OK to convert it (no changes will be made to your original file).\r\n"
    "OR\r\n"
    "Press Cancel to do nothing.";
// Shown when the picture cannot be read.
inline constexpr const char* kUnreadablePictureText = "Please try a different file.";
inline constexpr const char* kUnreadablePictureTitle = "Invalid file or file format differs from extension";

// True when the file's extension is ".bmp" in any case; other files need the question above.
bool IsBitmapFileName(const std::string& path);

// The path with its extension replaced by ".bmp" (added when it has none): where a converted
// copy is written.
std::string BitmapCopyPath(const std::string& path);

// The average of a picture's pixels, each of red, green and blue on its own, by integer division.
class TColourAverage {
public:
    void Add(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
    {
        m_red += red;
        m_green += green;
        m_blue += blue;
        ++m_count;
    }
    // 0x00BBGGRR; nothing for a picture without pixels.
    std::optional<std::uint32_t> Colour() const;

private:
    std::uint64_t m_red = 0;
    std::uint64_t m_green = 0;
    std::uint64_t m_blue = 0;
    std::uint64_t m_count = 0;
};

} // namespace zentova
