// The LOGFONTA record of the receipt font and its mapping to a plain font description. Sizes are
// converted at 96 pixels per inch, the resolution the stored heights were made for.
#include "store/receipt_font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zentova {

namespace {

// Offsets inside LOGFONTA: five 32-bit integers, eight bytes, then 32 bytes of face name.
constexpr std::size_t kHeight = 0;
constexpr std::size_t kWeight = 16;
constexpr std::size_t kItalic = 20;
constexpr std::size_t kUnderline = 21;
constexpr std::size_t kStrikeOut = 22;
constexpr std::size_t kCharSet = 23;
constexpr std::size_t kFaceName = 28;
constexpr std::size_t kFaceNameSize = 32;

constexpr std::uint8_t kDefaultCharSet = 1;
constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;
constexpr int kNormalWeight = 400;
constexpr int kBoldWeight = 700;

// a * b / c rounded half away from zero, as the platform's MulDiv does.
int MulDiv(long long a, int b, int c)
{
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

std::int32_t GetLittleEndian(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) |
                                     static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
}

void PutLittleEndian(std::string& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
}

} // namespace

TReceiptFont::TReceiptFont() : TReceiptFont(TFontDescription{"Arial", 9, kBoldWeight})
{
}

TReceiptFont::TReceiptFont(const TFontDescription& description) : m_colour(description.colour)
{
    // A height below zero asks for the character height without internal leading, which is what
    // a size in points means.
    SetInteger(kHeight, -MulDiv(description.pointSize, kPixelsPerInch, kPointsPerInch));
    SetInteger(kWeight, description.weight);
    m_logFont[kItalic] = description.italic ? 1 : 0;
    m_logFont[kUnderline] = description.underline ? 1 : 0;
    m_logFont[kStrikeOut] = description.strikeOut ? 1 : 0;
    m_logFont[kCharSet] = kDefaultCharSet;
    // The face name is zero-terminated inside its 32 bytes.
    const std::size_t length = std::min(description.family.size(), kFaceNameSize - 1);
    std::copy_n(description.family.begin(), length, m_logFont.begin() + kFaceName);
}

TFontDescription TReceiptFont::Description() const
{
    TFontDescription description;
    const auto face = m_logFont.begin() + kFaceName;
    description.family.assign(face, std::find(face, face + kFaceNameSize, 0));
    // A positive height is the cell height (leading included); it is read as the size too,
    // which errs by the leading only.
    const std::int64_t height = Integer(kHeight);
    description.pointSize = height == 0 ? TFontDescription{}.pointSize
                                        : MulDiv(std::llabs(height), kPointsPerInch, kPixelsPerInch);
    const int weight = Integer(kWeight);
    description.weight = weight <= 0 ? kNormalWeight : std::min(weight, 1000);
    description.italic = m_logFont[kItalic] != 0;
    description.underline = m_logFont[kUnderline] != 0;
    description.strikeOut = m_logFont[kStrikeOut] != 0;
    // The high byte marks a system colour; the receipt font's only one is window text.
    description.colour = (m_colour >> 24) != 0 ? 0 : m_colour;
    return description;
}

std::string TReceiptFont::Serialise() const
{
    std::string bytes;
    bytes.reserve(kSerialisedSize);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(kDescriptionSize));
    PutLittleEndian(bytes, m_colour);
    bytes.append(reinterpret_cast<const char*>(m_logFont.data()), m_logFont.size());
    return bytes;
}

bool TReceiptFont::Parse(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() < kSerialisedSize || GetLittleEndian(data) != kDescriptionSize)
        return false;
    m_colour = static_cast<std::uint32_t>(GetLittleEndian(data + 4));
    std::copy_n(data + 8, kLogFontSize, m_logFont.begin());
    return true;
}

std::int32_t TReceiptFont::Integer(std::size_t offset) const
{
    return GetLittleEndian(m_logFont.data() + offset);
}

void TReceiptFont::SetInteger(std::size_t offset, std::int32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_logFont[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

} // namespace zentova
