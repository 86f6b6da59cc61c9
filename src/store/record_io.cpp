// Little-endian field encodings over the file channel. Numbers are assembled byte by byte so the
// bytes on disk do not depend on the host.
#include "store/record_io.h"

#include "common/exception.h"

#include <algorithm>
#include <cstring>

namespace zentova {

namespace {

std::uint64_t ReadLittleEndian(TFileChannel& file, int width)
{
    // Eight bytes is the widest field any reader asks for; blockreaddouble checks its width before
    // calling.
    std::uint8_t bytes[8] = {};
    file.Read(bytes, static_cast<std::size_t>(width));
    std::uint64_t value = 0;
    // Assembles from the last byte down, so the first byte ends lowest: bytes 0x34 0x12 at width 2
    // give 0x12, then 0x1234.
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

void WriteLittleEndian(TFileChannel& file, std::uint64_t value, int width)
{
    std::uint8_t bytes[8];
    // Lowest byte first: 0x1234 at width 2 goes out as 0x34 0x12, and bits above the width are
    // dropped.
    for (int i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    file.Write(bytes, static_cast<std::size_t>(width));
}

std::size_t LimitOf(TStringWidth width)
{
    // Any width other than kString1 gets the 65535-byte limit.
    return width == kString1 ? kMaxString1 : kMaxString2;
}

} // namespace

std::uint8_t blockreadbyte(TFileChannel& file)
{
    return static_cast<std::uint8_t>(ReadLittleEndian(file, 1));
}

bool blockreadbool(TFileChannel& file)
{
    return blockreadbyte(file) != 0;
}

std::uint16_t blockreadword(TFileChannel& file)
{
    return static_cast<std::uint16_t>(ReadLittleEndian(file, 2));
}

std::int16_t blockreadsmallint(TFileChannel& file)
{
    return static_cast<std::int16_t>(blockreadword(file));
}

std::int32_t blockreadinteger(TFileChannel& file)
{
    // Going through the unsigned value lets the top bit become the sign: bytes FF FF FF FF read as
    // -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ReadLittleEndian(file, 4)));
}

std::uint32_t blockreadcolour(TFileChannel& file)
{
    return static_cast<std::uint32_t>(ReadLittleEndian(file, 4));
}

double blockreaddouble(TFileChannel& file, int width)
{
    // The check keeps the read within the eight-byte buffer; a width of 0 or 9 raises ERangeError
    // before any byte is consumed.
    if (width < 1 || width > 8)
        throw ERangeError("Double field width " + std::to_string(width) + " is not 1 to 8");
    // With a width below 8 the bytes fill the low end of the bit pattern and the high bytes stay
    // zero.
    const std::uint64_t bits = ReadLittleEndian(file, width);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TDateTime blockreaddatetime(TFileChannel& file)
{
    return blockreaddouble(file);
}

std::string blockreadstr(TFileChannel& file, TStringWidth width)
{
    // The prefix is one or two bytes as `width` says; a length of 0 gives an empty string and
    // reads nothing more.
    const auto length = static_cast<std::size_t>(ReadLittleEndian(file, width));
    std::string text(length, '\0');
    file.Read(text.data(), length);
    return text;
}

std::string blockreadshortstr(TFileChannel& file)
{
    // All 256 bytes are consumed whatever the length byte says, so the next field starts right
    // after the room.
    char field[kShortStringSize];
    file.Read(field, sizeof field);
    // A length byte is at most 255, so the text never runs past the 255 bytes of room.
    return std::string(field + 1, static_cast<std::uint8_t>(field[0]));
}

TStringList blockreadstrs(TFileChannel& file)
{
    // Each entry is a string/1 followed by its 16 raw bytes, in the order blockwritestrs writes
    // them.
    const std::uint16_t count = blockreadword(file);
    TStringList list(count);
    for (auto& entry : list) {
        entry.text = blockreadstr(file, kString1);
        file.Read(entry.attachment.data(), entry.attachment.size());
    }
    return list;
}

storerec blockreadstorerec(TFileChannel& file)
{
    // The six fields are read in the order and with the widths blockwritestorerec uses; changing
    // one side alone shifts every later field.
    storerec record;
    record.name = blockreadstr(file, kString1);
    record.address = blockreadstr(file, kString2);
    record.contactName = blockreadstr(file, kString1);
    record.phone = blockreadstr(file, kString1);
    record.fax = blockreadstr(file, kString1);
    record.email = blockreadstr(file, kString2);
    return record;
}

std::string blockreadbytes(TFileChannel& file, std::uint64_t count)
{
    // Grows with what is really there: a damaged length fails at the file's end instead of
    // allocating whatever it claims.
    constexpr std::uint64_t kChunk = 64 * 1024;
    std::string bytes;
    while (count > 0) {
        const auto take = static_cast<std::size_t>(std::min(count, kChunk));
        const std::size_t done = bytes.size();
        // Each pass grows the string only by the chunk about to be read: a count of 150000 reads
        // 65536, 65536, then 18928 bytes.
        bytes.resize(done + take);
        file.Read(bytes.data() + done, take);
        count -= take;
    }
    return bytes;
}

void blockwritebyte(TFileChannel& file, std::uint8_t value)
{
    file.Write(&value, 1);
}

void blockwritebool(TFileChannel& file, bool value)
{
    // True is always stored as 1, though any non-zero byte reads back as true.
    blockwritebyte(file, value ? 1 : 0);
}

void blockwriteword(TFileChannel& file, std::uint16_t value)
{
    WriteLittleEndian(file, value, 2);
}

void blockwritesmallint(TFileChannel& file, std::int16_t value)
{
    // The cast keeps the two's complement bits: -2 goes out as FE FF and reads back as -2.
    WriteLittleEndian(file, static_cast<std::uint16_t>(value), 2);
}

void blockwriteinteger(TFileChannel& file, std::int32_t value)
{
    WriteLittleEndian(file, static_cast<std::uint32_t>(value), 4);
}

void blockwritecolour(TFileChannel& file, std::uint32_t value)
{
    WriteLittleEndian(file, value, 4);
}

void blockwritedouble(TFileChannel& file, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // All eight bytes are always written, matching the reader's default width.
    WriteLittleEndian(file, bits, 8);
}

void blockwritedatetime(TFileChannel& file, TDateTime value)
{
    blockwritedouble(file, value);
}

void blockwritestr(TFileChannel& file, const std::string& text, TStringWidth width)
{
    // A 300-byte text with kString1 writes the prefix 255 and its first 255 bytes, so the prefix
    // always matches the bytes that follow.
    const std::size_t length = std::min(text.size(), LimitOf(width));
    WriteLittleEndian(file, length, width);
    file.Write(text.data(), length);
}

void blockwriteshortstr(TFileChannel& file, const std::string& text)
{
    // Zeroed first, so the room past the text is written as zeros.
    char field[kShortStringSize] = {};
    const std::size_t length = std::min(text.size(), kMaxString1);
    field[0] = static_cast<char>(length);
    std::memcpy(field + 1, text.data(), length);
    file.Write(field, sizeof field);
}

void blockwritestrs(TFileChannel& file, const TStringList& list)
{
    // The count is capped to fit the two-byte word prefix; entries past the 65535th are not
    // written.
    const std::size_t count = std::min(list.size(), kMaxString2);
    blockwriteword(file, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
        blockwritestr(file, list[i].text, kString1);
        file.Write(list[i].attachment.data(), list[i].attachment.size());
    }
}

void blockwritestorerec(TFileChannel& file, const storerec& record)
{
    // Same order and widths as blockreadstorerec.
    blockwritestr(file, record.name, kString1);
    blockwritestr(file, record.address, kString2);
    blockwritestr(file, record.contactName, kString1);
    blockwritestr(file, record.phone, kString1);
    blockwritestr(file, record.fax, kString1);
    blockwritestr(file, record.email, kString2);
}

void blockwritebytes(TFileChannel& file, const std::string& bytes)
{
    // No length is written; the reader must already know how many bytes to take.
    file.Write(bytes.data(), bytes.size());
}

} // namespace zentova
