// File-name rules and the average colour of the admin background picture.
#include "store/background_picture.h"

#include "store/settings_record.h"

#include <algorithm>
#include <cctype>

namespace zentova {

namespace {

// Where the extension starts (at its "."), or npos when the file name has none.
std::size_t ExtensionStart(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

bool IsBitmapFileName(const std::string& path)
{
    const std::size_t start = ExtensionStart(path);
    if (start == std::string::npos)
        return false;
    std::string extension = path.substr(start);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".bmp";
}

std::string BitmapCopyPath(const std::string& path)
{
    return path.substr(0, ExtensionStart(path)) + ".bmp";
}

std::optional<std::uint32_t> TColourAverage::Colour() const
{
    if (m_count == 0)
        return std::nullopt;
    return RgbColour(static_cast<std::uint8_t>(m_red / m_count), static_cast<std::uint8_t>(m_green / m_count),
                     static_cast<std::uint8_t>(m_blue / m_count));
}

} // namespace zentova
