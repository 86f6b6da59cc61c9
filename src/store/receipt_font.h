// The receipt font as the settings file keeps it (a colour and a 60-byte Windows LOGFONTA record,
// kept byte for byte) and the plain description a screen turns into a font. No Qt Gui here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zentova {

// What a screen needs to build the font: the family, the size in points and the style. Text is
// single-byte, as stored.
struct TFontDescription {
    std::string family;
    int pointSize = 9;
    // 100 (thin) to 900 (black) as the LOGFONT weight; 400 normal, 700 bold.
    int weight = 700;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    // 0x00BBGGRR; a system colour of the stored font reads as black (window text).
    std::uint32_t colour = 0;

    bool Bold() const { return weight >= 600; }
    bool operator==(const TFontDescription&) const = default;
};

class TReceiptFont {
public:
    static constexpr std::size_t kLogFontSize = 60;
    // The description's own size field: the bytes after it minus the colour.
    static constexpr std::int32_t kDescriptionSize = 60;
    // The size field, the colour and the LOGFONTA record.
    static constexpr std::size_t kSerialisedSize = 4 + 4 + kLogFontSize;

    // "Arial", 9 points, bold, black.
    TReceiptFont();
    // A font made from a description; the LOGFONT fields a description does not name take the
    // values a newly made font has.
    explicit TReceiptFont(const TFontDescription& description);

    TFontDescription Description() const;

    // The stored form: the size field (60), the colour and the LOGFONTA record.
    std::string Serialise() const;
    // Takes a stored description. Returns false, leaving the font as it was, when the bytes do
    // not describe a font: a size field other than 60 (a font written as "none" is the size
    // field 0 alone), or fewer bytes than a description needs.
    bool Parse(const std::string& bytes);

    std::uint32_t Colour() const { return m_colour; }
    const std::array<std::uint8_t, kLogFontSize>& LogFont() const { return m_logFont; }

    bool operator==(const TReceiptFont&) const = default;

private:
    std::int32_t Integer(std::size_t offset) const;
    void SetInteger(std::size_t offset, std::int32_t value);

    std::uint32_t m_colour = 0;
    std::array<std::uint8_t, kLogFontSize> m_logFont{};
};

} // namespace zentova
