// The self-extracting file's layout, checksum, entry data and read-ahead pass.
#include "common/lzhuf.h"
#include "unpack/read_ahead_file.h"
#include "unpack/self_extracting_file.h"
#include "unpack_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace zentova {
namespace {

// Four little-endian bytes, low byte first: 3 becomes 03 00 00 00.
std::string Int32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>(value >> (8 * i));
    return bytes;
}

// A 256-byte field: the first byte holds the length and the text follows, padded with zeros.
// "Hello" gives 05, the five letters, then 250 zero bytes.
std::string Field(const std::string& text)
{
    std::string field(256, '\0');
    field[0] = static_cast<char>(text.size());
    field.replace(1, text.size(), text);
    return field;
}

// The sum written out the long way: byte k into sum byte k mod 1024, then the byte count's four
// little-endian bytes into the first four.
std::string SlowChecksum(const std::string& bytes)
{
    // Each addition wraps modulo 256 through the char conversion.
    std::string sum(1024, '\0');
    for (size_t k = 0; k < bytes.size(); ++k)
        sum[k % 1024] = static_cast<char>(sum[k % 1024] + bytes[k]);
    for (int i = 0; i < 4; ++i)
        sum[i] = static_cast<char>(sum[i] + static_cast<char>(bytes.size() >> (8 * i)));
    return sum;
}

std::string ProgramBytes()
{
    // The fixed seed gives the same 3000 bytes on each call, so BuildCarrier and the hand-built
    // carrier start alike.
    std::mt19937 generator(7);
    std::string bytes(3000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(generator());
    return bytes;
}

// A program of 3000 bytes carrying "a.txt" = "hi" stored, no program to start, caption "Hello".
std::string HandBuiltCarrier()
{
    // Archive: entry count 1, the name field, data length 3, method byte 0 (stored) and "hi", then
    // 256 zero bytes that form the main-file field: an empty name and a last flag byte of 0.
    const std::string archive = Int32(1) + Field("a.txt") + Int32(3) + std::string("\0hi", 3) + std::string(256, '\0');
    // The layout is program, archive (523 bytes here), archive length, caption field, checksum.
    // The whole file is 4807 bytes: the length sits at size-1284, the caption field at size-1280
    // and the checksum in the last 1024 bytes.
    std::string carrier = ProgramBytes() + archive + Int32(static_cast<uint32_t>(archive.size())) + Field("Hello");
    return carrier + SlowChecksum(carrier);
}

TEST(SelfExtractingFile, WriterLaysOutTheBytesAndTheReaderAcceptsThem)
{
    const std::string expected = HandBuiltCarrier();
    TCarrierContents contents;
    contents.caption = "Hello";
    contents.files.push_back({"a.txt", "hi", TPackMethod::Stored});
    EXPECT_EQ(BuildCarrier(ProgramBytes(), contents), expected);

    TTestFolder folder;
    WriteAll(folder / "setup", expected);
    EXPECT_TRUE(CarrierChecksumMatches(folder / "setup"));
    EXPECT_EQ(ReadCarrierCaption(folder / "setup"), "Hello");
}

TEST(SelfExtractingFile, AnyChangedByteBreaksTheChecksum)
{
    const std::string good = HandBuiltCarrier();
    const size_t size = good.size();
    const struct {
        const char* where;
        // Offset 3010 lies inside the a.txt name field. size-1279 is the caption's first letter,
        // just after its length byte.
        size_t offset;
    } cases[] = {
        {"first byte of the program", 0},
        {"last byte of the program", 2999},
        {"archive", 3010},
        {"archive length", size - 1284},
        {"caption", size - 1279},
        {"first checksum byte", size - 1024},
        {"last checksum byte", size - 1},
    };
    TTestFolder folder;
    for (const auto& c : cases) {
        std::string damaged = good;
        // Flipping the low bit of a single checksum byte must also fail, so the reader recomputes
        // the sum over the whole body instead of trusting the stored one.
        damaged[c.offset] = static_cast<char>(damaged[c.offset] ^ 0x01);
        WriteAll(folder / "setup", damaged);
        EXPECT_FALSE(CarrierChecksumMatches(folder / "setup")) << c.where;
    }
    // 1000 bytes cannot even hold the 1024-byte checksum, so the reader throws rather than
    // reporting a mismatch.
    WriteAll(folder / "setup", good.substr(0, 1000));
    EXPECT_THROW(CarrierChecksumMatches(folder / "setup"), EExtractError);
}

TEST(SelfExtractingFile, EntryDataByMethod)
{
    const std::string text = "a line of text, a line of text, a line of text";
    // The first byte names the method: 0 stores the rest as it is, 1 holds LZHCompress output.
    EXPECT_EQ(UnpackEntryData(std::string("\0abc", 4)), "abc"); // n bytes stored give n - 1
    EXPECT_EQ(UnpackEntryData(std::string(1, '\0')), "");
    EXPECT_EQ(UnpackEntryData(PackEntryData(text, TPackMethod::Compressed)), text);
    EXPECT_EQ(PackEntryData(text, TPackMethod::Compressed), std::string(1, '\1') + LZHCompress(text));

    // Empty data, method 2 and method 0xFF are each refused with the format error message.
    for (const std::string& bad : {std::string(), std::string("\2abc"), std::string("\xFF")}) {
        try {
            UnpackEntryData(bad);
            ADD_FAILURE() << "accepted method " << (bad.empty() ? -1 : static_cast<uint8_t>(bad[0]));
        } catch (const EExtractError& error) {
            EXPECT_STREQ(error.what(), kFormatErrorMessage);
        }
    }
    // Method 1 with a compressed body that does not decode raises the compressor's own error, not
    // the format error.
    EXPECT_THROW(UnpackEntryData(std::string("\1\0", 2)), ELZHError);
}

TEST(SelfExtractingFile, NamesThatDoNotFitAreRefused)
{
    TCarrierContents contents;
    // In the main-file field, byte 0 is the length and byte 255 the pass-own-path flag, leaving at
    // most 254 name bytes.
    contents.mainFile = std::string(255, 'm'); // the last byte of the field is the flag
    EXPECT_THROW(BuildCarrier("p", contents), EExtractError);
    contents.mainFile = std::string(254, 'm');
    contents.passOwnPath = TPassOwnPath::Yes;
    const std::string carrier = BuildCarrier("p", contents);
    // The main-file field is the archive's last 256 bytes, just before the archive length at
    // size-1284.
    const std::string mainField = carrier.substr(carrier.size() - 1284 - 256, 256);
    EXPECT_EQ(ShortStringText(mainField), contents.mainFile);
    EXPECT_EQ(mainField.back(), '\1');
}

TEST(ReadAheadFile, ReadsEverythingWithABufferBoundedByTheRequests)
{
    std::mt19937 generator(3);
    std::string content(1 << 20, '\0');
    for (char& c : content)
        c = static_cast<char>(generator());
    TTestFolder folder;
    WriteAll(folder / "data", content);

    // Steady 1 KiB requests over a 1 MiB file never need more than twice the 16 KiB minimum.
    {
        TReadAheadFile file(folder / "data");
        std::string read;
        char chunk[1024];
        // Read returns the number of bytes copied, and 0 at the end of the file.
        for (int64_t got; (got = file.Read(chunk, sizeof chunk)) > 0;)
            read.append(chunk, static_cast<size_t>(got));
        EXPECT_EQ(read, content);
        // 1024-byte reads over 1 MiB leave the capacity at 32768, twice the 16384 minimum.
        EXPECT_EQ(file.Capacity(), 2u * 16384u);
    }
    // Jumping sizes: every byte once, in order; the buffer follows the largest request.
    {
        TReadAheadFile file(folder / "data");
        // The sizes repeat in this order until the file is exhausted, so the buffer's final
        // capacity is 140000, twice the largest request.
        const int64_t sizes[] = {1, 70000, 3, 5000, 1024};
        std::string read;
        std::vector<char> chunk(70000);
        for (size_t i = 0;; ++i) {
            const int64_t got = file.Read(chunk.data(), sizes[i % 5]);
            if (got == 0)
                break;
            read.append(chunk.data(), static_cast<size_t>(got));
        }
        EXPECT_EQ(read, content);
        EXPECT_EQ(file.Capacity(), 2u * 70000u);
    }
}

} // namespace
} // namespace zentova
