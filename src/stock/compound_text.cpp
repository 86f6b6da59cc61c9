// Packing and unpacking of compound texts.
#include "stock/compound_text.h"

#include <cstdint>

namespace zentova {

namespace {

// The lowest byte is written first: 5 becomes 05 00 00 00.
void PutLength(std::string& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFFu));
}

bool TakeLength(const std::string& text, std::size_t& at, std::uint32_t& value)
{
    // The subtraction needs at <= text.size(), which the reading loop keeps; fewer than 4 bytes
    // left fails without reading.
    if (text.size() - at < 4)
        return false;
    value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
    at += 4;
    return true;
}

} // namespace

bool IsCDT(const std::string& text)
{
    return !text.empty() && text.front() == ';';
}

std::string TStringsToCDT(const std::vector<std::string>& strings)
{
    std::string out = ";";
    PutLength(out, static_cast<std::uint32_t>(strings.size()));
    for (const std::string& s : strings) {
        PutLength(out, static_cast<std::uint32_t>(s.size()));
        out += s;
    }
    return out;
}

std::vector<std::string> CDTToTStrings(const std::string& text)
{
    std::vector<std::string> strings;
    if (!IsCDT(text))
        return strings;
    std::size_t at = 1;
    std::uint32_t count = 0;
    if (!TakeLength(text, at, count))
        return strings;
    // A count that claims more strings than follow ends at the first one that is not whole.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        // Comparing what is left, not at + length, keeps a huge length from overflowing the test.
        if (!TakeLength(text, at, length) || text.size() - at < length)
            break;
        strings.push_back(text.substr(at, length));
        at += length;
    }
    return strings;
}

} // namespace zentova
