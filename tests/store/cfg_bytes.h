// Builds settings files byte by byte, independently of the program's writer, so that tests can
// feed the reader any older layout or damage and check the writer's exact bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace zentova::testing {

class TCfgBytes {
public:
    TCfgBytes& Byte(int value)
    {
        m_bytes += static_cast<char>(value);
        return *this;
    }
    TCfgBytes& Bool(bool value) { return Byte(value ? 1 : 0); }
    TCfgBytes& Word(int value) { return Little(static_cast<std::uint32_t>(value), 2); }
    TCfgBytes& Integer(std::int32_t value) { return Little(static_cast<std::uint32_t>(value), 4); }
    TCfgBytes& Double(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            Byte(static_cast<int>((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    TCfgBytes& Str1(const std::string& text) { return Byte(static_cast<int>(text.size())).Raw(text); }
    TCfgBytes& Str2(const std::string& text) { return Word(static_cast<int>(text.size())).Raw(text); }
    // string[255]: length byte, text, zeros up to 256 bytes.
    TCfgBytes& ShortStr(const std::string& text)
    {
        Str1(text);
        m_bytes.append(255 - text.size(), '\0');
        return *this;
    }
    TCfgBytes& Raw(const std::string& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // An integer length, then the bytes.
    TCfgBytes& Block(const std::string& bytes)
    {
        return Integer(static_cast<std::int32_t>(bytes.size())).Raw(bytes);
    }

    const std::string& Bytes() const { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }

private:
    TCfgBytes& Little(std::uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            Byte(static_cast<int>((value >> (8 * i)) & 0xFF));
        return *this;
    }

    std::string m_bytes;
};

} // namespace zentova::testing
