// Checksum, fields and entry data of the self-extracting file, and its writer.
#include "unpack/self_extracting_file.h"

#include "common/lzhuf.h"
#include "net/packet_checksum.h"
#include "unpack/read_ahead_file.h"

#include <algorithm>
#include <vector>

namespace zentova {

namespace {

// Writes the four bytes least significant first, the little-endian order the layout uses; for
// example 300 (0x12C) appends 0x2C, 0x01, 0x00, 0x00.
void AppendInt32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Unlike ShortStringField, which silently cuts a long text, a name longer than `limit` raises
// EExtractError, so a carried name is never stored shortened.
std::string NameField(const std::string& name, size_t limit)
{
    if (name.size() > limit)
        throw EExtractError("Name too long for a self-extracting file: " + name);
    return ShortStringField(name);
}

} // namespace

std::string CarrierChecksum(const std::string& path)
{
    TReadAheadFile file(path);
    // Fewer than 1284 bytes cannot hold the archive length, the caption and the checksum.
    if (file.Size() < kCarrierTrailerSize)
        throw EExtractError("Not a self-extracting file: " + path);
    // Only the bytes before the trailing 1024-byte checksum are summed, in reads of at most 1024
    // bytes; for a 3000-byte file, 1976 bytes are read as 1024 and then 952.
    int64_t left = file.Size() - kCarrierChecksumSize;
    TChecksumAccumulator sum(kCarrierChecksumSize);
    std::vector<uint8_t> chunk(kCarrierChecksumSize);
    while (left > 0) {
        const int64_t got = file.Read(chunk.data(), std::min<int64_t>(left, kCarrierChecksumSize));
        // A read that yields nothing while bytes are still owed means the file ended before the
        // size measured at open.
        if (got <= 0)
            throw EExtractError("Not a self-extracting file: " + path);
        sum.Add(chunk.data(), static_cast<size_t>(got));
        left -= got;
    }
    return sum.Finish();
}

bool CarrierChecksumMatches(const std::string& path)
{
    const std::string computed = CarrierChecksum(path);
    TFileStream file(path, TFileMode::OpenRead);
    // The stored checksum is the file's last 1024 bytes, read through a second open by seeking
    // back from the end.
    file.Seek(-kCarrierChecksumSize, TSeekOrigin::End);
    std::string stored(kCarrierChecksumSize, '\0');
    file.ReadBuffer(stored.data(), kCarrierChecksumSize);
    return stored == computed;
}

std::string ReadCarrierCaption(const std::string& path)
{
    TFileStream file(path, TFileMode::OpenRead);
    if (file.GetSize() < kCarrierTrailerSize)
        throw EExtractError("Not a self-extracting file: " + path);
    // The caption field sits directly before the checksum, 256 + 1024 = 1280 bytes from the end.
    file.Seek(-(kCaptionFieldSize + kCarrierChecksumSize), TSeekOrigin::End);
    std::string field(kCaptionFieldSize, '\0');
    file.ReadBuffer(field.data(), kCaptionFieldSize);
    return ShortStringText(field);
}

std::string ShortStringText(std::string_view field)
{
    if (field.empty())
        return {};
    // The length byte is capped by what the field actually holds, so a length byte of 200 in a
    // 50-byte field yields 49 characters.
    const size_t length = std::min<size_t>(static_cast<uint8_t>(field[0]), field.size() - 1);
    return std::string(field.substr(1, length));
}

std::string ShortStringField(std::string_view text)
{
    std::string field(kShortStringSize, '\0');
    // "Setup" gives the length byte 5, the five characters, then 250 zero bytes; texts over 255
    // characters are cut.
    const size_t length = std::min<size_t>(text.size(), kShortStringSize - 1);
    field[0] = static_cast<char>(length);
    std::copy_n(text.begin(), length, field.begin() + 1);
    return field;
}

std::string PackEntryData(std::string_view plain, TPackMethod method)
{
    // The method byte leads the payload, so UnpackEntryData can pick the decoding from the entry
    // alone.
    std::string data(1, static_cast<char>(method));
    data += method == TPackMethod::Compressed ? LZHCompress(plain) : std::string(plain);
    return data;
}

std::string UnpackEntryData(std::string_view data)
{
    // An empty entry lacks even the method byte.
    if (data.empty())
        throw EExtractError(kFormatErrorMessage);
    switch (static_cast<uint8_t>(data[0])) {
    case static_cast<uint8_t>(TPackMethod::Stored):
        return std::string(data.substr(1));
    case static_cast<uint8_t>(TPackMethod::Compressed):
        return LZHDecompress(data.substr(1));
    default:
        throw EExtractError(kFormatErrorMessage);
    }
}

std::string BuildCarrier(std::string_view program, const TCarrierContents& contents)
{
    std::string archive;
    // The file count F comes first; each entry's stored length counts the method byte plus the
    // payload.
    AppendInt32(archive, static_cast<uint32_t>(contents.files.size()));
    for (const TCarriedFile& file : contents.files) {
        archive += NameField(file.name, kShortStringSize - 1);
        const std::string data = PackEntryData(file.bytes, file.method);
        AppendInt32(archive, static_cast<uint32_t>(data.size()));
        archive += data;
    }
    // The flag shares the field's last byte, so the name may use only 254 characters.
    std::string mainField = NameField(contents.mainFile, kShortStringSize - 2);
    // The length byte sits at 0 and a name of up to 254 characters at 1..254, so the flag in byte
    // 255 never overwrites a character.
    mainField.back() = contents.passOwnPath == TPassOwnPath::Yes ? 1 : 0;
    archive += mainField;

    std::string carrier(program);
    carrier += archive;
    // J follows the archive, so a reader finds the archive at Z - 1284 - J.
    AppendInt32(carrier, static_cast<uint32_t>(archive.size()));
    carrier += NameField(contents.caption, kCaptionFieldSize - 1);
    // The checksum covers everything written so far: program, archive, its length and caption.
    carrier += PacketChecksum(carrier, kCarrierChecksumSize);
    return carrier;
}

} // namespace zentova
