// The self-extracting file: a program with an archive, a caption and a checksum appended. Its
// layout from the end (Z = file size, integers 32-bit little-endian):
//   Z - 1284 - J   the archive, J bytes
//   Z - 1284       J
//   Z - 1280       caption, a 256-byte short string (length byte, then up to 255 characters)
//   Z - 1024       checksum of bytes 0 .. Z - 1025 (1024 bytes)
// The archive: file count F; F entries of name (256-byte short string, a relative path), stored
// size n and n bytes of entry data (method byte, payload); then the 256-byte main-file field,
// whose last byte is the pass-own-path flag. Here are the reader's checks and the writer.
#pragma once

#include "common/exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentova {

// A carried file that cannot be unpacked, or a file that is not a self-extracting file.
ZENTOVA_EXCEPTION(EExtractError, Exception);

inline constexpr int64_t kCarrierChecksumSize = 1024;
inline constexpr int64_t kCaptionFieldSize = 256;
inline constexpr int64_t kShortStringSize = 256;
// Archive length, caption and checksum.
inline constexpr int64_t kCarrierTrailerSize = 4 + kCaptionFieldSize + kCarrierChecksumSize;

inline constexpr const char* kFormatErrorMessage = "DeCompress Data Format Error";

enum class TPackMethod : uint8_t { Stored = 0, Compressed = 1 };
enum class TPassOwnPath { No, Yes };

// The checksum of the file's bytes 0 .. Z - 1025, read once from the front through a read-ahead
// buffer; EExtractError when the file is too short to carry one.
std::string CarrierChecksum(const std::string& path);
// Whether the file's last 1024 bytes are the checksum of everything before them.
bool CarrierChecksumMatches(const std::string& path);
// The caption field's text (empty: no caption).
std::string ReadCarrierCaption(const std::string& path);

// The text of a 256-byte short string field: the length byte, then that many characters.
std::string ShortStringText(std::string_view field);
// A 256-byte field holding `text` (cut to 255 characters), the rest zero.
std::string ShortStringField(std::string_view text);

// The bytes of one entry: method byte and payload.
std::string PackEntryData(std::string_view plain, TPackMethod method);
// The plain bytes of one entry; EExtractError kFormatErrorMessage for an unknown method or no
// method byte, ELZHError for coded bits that do not decode.
std::string UnpackEntryData(std::string_view data);

struct TCarriedFile {
    std::string name; // relative path inside the extraction folder; "\" or "/" between folders
    std::string bytes;
    TPackMethod method = TPackMethod::Compressed;
};

struct TCarrierContents {
    std::string caption;
    std::vector<TCarriedFile> files;
    std::string mainFile; // empty: start nothing; at most 254 characters beside the flag
    TPassOwnPath passOwnPath = TPassOwnPath::No;
};

// The whole self-extracting file: `program` followed by the archive, its length, the caption and
// the checksum. EExtractError when a name does not fit its field.
std::string BuildCarrier(std::string_view program, const TCarrierContents& contents);

} // namespace zentova
