// The field encodings that every data file shares, read and written at a file channel's current
// position. Numbers are little-endian on every host; there is no padding between fields. The
// layout of each file (which fields, in which order) belongs to that file's own loader.
#pragma once

#include "common/date_time.h"
#include "store/file_channel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// Width of a string's length prefix: string/1 holds up to 255 bytes, string/2 up to 65535.
enum TStringWidth : int { kString1 = 1, kString2 = 2 };

inline constexpr std::size_t kMaxString1 = 255;
inline constexpr std::size_t kMaxString2 = 65535;
// Bytes of a string[255] field: its length byte and 255 bytes of room.
inline constexpr std::size_t kShortStringSize = 256;

// One entry of a string list: its text (string/1) and the 16 bytes kept beside it.
struct TStringListEntry {
    std::string text;
    std::array<std::uint8_t, 16> attachment{};

    bool operator==(const TStringListEntry&) const = default;
};
using TStringList = std::vector<TStringListEntry>;

// The details of a supplier or of the store itself, stored as six prefixed strings in this order.
struct storerec {
    std::string name;        // string/1
    std::string address;     // string/2, several lines
    std::string contactName; // string/1
    std::string phone;       // string/1
    std::string fax;         // string/1
    std::string email;       // string/2

    bool operator==(const storerec&) const = default;
};

// Readers raise EInOutError (naming the file and the offset) when the file ends too soon.
std::uint8_t blockreadbyte(TFileChannel& file);
// Any non-zero byte reads as true.
bool blockreadbool(TFileChannel& file);
std::uint16_t blockreadword(TFileChannel& file);
std::int16_t blockreadsmallint(TFileChannel& file);
std::int32_t blockreadinteger(TFileChannel& file);
// A colour as 0x00BBGGRR.
std::uint32_t blockreadcolour(TFileChannel& file);
// `width` bytes (1..8) into the low end of a zeroed 8-byte value; files always use 8.
double blockreaddouble(TFileChannel& file, int width = 8);
TDateTime blockreaddatetime(TFileChannel& file);
std::string blockreadstr(TFileChannel& file, TStringWidth width);
// A string[255] field: 256 bytes, of which the text is the first `length byte` after it.
std::string blockreadshortstr(TFileChannel& file);
TStringList blockreadstrs(TFileChannel& file);
storerec blockreadstorerec(TFileChannel& file);
// `count` raw bytes; a damaged count fails at the file's end without allocating what it claims.
std::string blockreadbytes(TFileChannel& file, std::uint64_t count);

void blockwritebyte(TFileChannel& file, std::uint8_t value);
void blockwritebool(TFileChannel& file, bool value);
void blockwriteword(TFileChannel& file, std::uint16_t value);
void blockwritesmallint(TFileChannel& file, std::int16_t value);
void blockwriteinteger(TFileChannel& file, std::int32_t value);
void blockwritecolour(TFileChannel& file, std::uint32_t value);
void blockwritedouble(TFileChannel& file, double value);
void blockwritedatetime(TFileChannel& file, TDateTime value);
// Text longer than its prefix allows is cut to 255 / 65535 bytes, so the file stays readable.
void blockwritestr(TFileChannel& file, const std::string& text, TStringWidth width);
// Text cut to 255 bytes; the unused room is written as zeros.
void blockwriteshortstr(TFileChannel& file, const std::string& text);
// At most 65535 entries are written, each text cut to 255 bytes.
void blockwritestrs(TFileChannel& file, const TStringList& list);
void blockwritestorerec(TFileChannel& file, const storerec& record);
void blockwritebytes(TFileChannel& file, const std::string& bytes);

} // namespace zentova
