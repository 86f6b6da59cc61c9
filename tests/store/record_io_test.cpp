// Field encodings: the exact bytes of every field kind, round trips, cut over-long strings and
// reads past the end of a file.
#include "store/record_io.h"

#include "common/exception.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentova {
namespace {

using namespace std::string_literals;
using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

using TWriter = std::function<void(TFileChannel&)>;
using TReader = std::function<void(TFileChannel&)>;

// Encode writes through a rewrite channel and returns the file's bytes, and Decode puts bytes in
// the file and reads them through a read channel.
class RecordIoTest : public ::testing::Test {
protected:
    // Close commits the rewrite, and only then do the bytes appear under m_path to be read back.
    std::string Encode(const TWriter& write)
    {
        TFileChannel file;
        file.OpenRewrite(m_path);
        write(file);
        file.Close();
        return ReadFileBytes(m_path);
    }

    // Reads `bytes` with `read`, which must consume all of them.
    void Decode(const std::string& bytes, const TReader& read)
    {
        WriteFileBytes(m_path, bytes);
        TFileChannel file;
        file.OpenRead(m_path);
        read(file);
        // Eof after `read` shows the reader took exactly the bytes written; any unread trailing
        // byte fails here.
        EXPECT_TRUE(file.Eof()) << "stopped at byte " << file.Position() << " of " << bytes.size();
        file.Close();
    }

    TScratchFolder m_folder;
    std::string m_path = m_folder.Path() + "REC.dynamic";
};

// This gives 16 consecutive byte values from `first`, wrapping at 256. Counting(0xF0) runs from
// 0xF0 to 0xFF.
std::array<std::uint8_t, 16> Counting(std::uint8_t first)
{
    std::array<std::uint8_t, 16> block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(first + i);
    return block;
}

// Values above 127 become the char with the same low 8 bits, so 0xAB gives the byte 0xAB.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int value : values)
        bytes += static_cast<char>(value);
    return bytes;
}

// The address holds "\r\n" and one field is empty, so neither line breaks nor empty text may upset
// the record encoding.
const storerec kStore{"Corner Cafe", "1 High St\r\nTown", "Ann", "0123", "", "ann@cafe.example"};

struct TEncodingCase {
    const char* name;
    TWriter write;
    std::string bytes;
    TReader read;
};

TEST_F(RecordIoTest, EveryFieldKindHasItsExactBytesAndReadsBack)
{
    const TStringList list{{"A", Counting(0)}, {"", Counting(0xF0)}};
    // A list is a 2-byte little-endian count (2, 0), then for each entry a 1-byte text length, the
    // text, and its 16 attachment bytes. The second entry has length 0 and no text.
    std::string listBytes = Bytes({2, 0, 1, 'A'});
    for (auto b : Counting(0))
        listBytes += static_cast<char>(b);
    listBytes += '\0';
    for (auto b : Counting(0xF0))
        listBytes += static_cast<char>(b);

    // string[255] always takes 256 bytes: the length byte, the text, and zero padding, here 1 + 2
    // + 253.
    const std::string shortString = Bytes({2, 'h', 'i'}) + std::string(253, '\0');
    // Here name, contact, phone and the empty field have 1-byte length prefixes, and address and
    // e-mail have 2-byte ones: 15 = 9 + 2 + 4 for the address and 16 for the e-mail. "\x0B" is
    // split from "Corner" because 'C' is a hex digit.
    const std::string storeBytes = std::string("\x0B" "Corner Cafe") + std::string("\x0F\x00", 2) +
                                   "1 High St\r\nTown" + "\x03" "Ann" + "\x04" "0123" + std::string(1, '\0') +
                                   std::string("\x10\x00", 2) + "ann@cafe.example";

    // Multi-byte values are little-endian, as the word 0x1234 written as 34 12 shows. The
    // date-time 36526.75 has a fraction of 0.75 of a day, and 0.75 × 24 = 18 hours, matching the
    // 18:00 in its name.
    const std::vector<TEncodingCase> cases = {
        {"byte", [](auto& f) { blockwritebyte(f, 0xAB); }, Bytes({0xAB}),
         [](auto& f) { EXPECT_EQ(blockreadbyte(f), 0xAB); }},
        {"boolean true", [](auto& f) { blockwritebool(f, true); }, Bytes({1}),
         [](auto& f) { EXPECT_TRUE(blockreadbool(f)); }},
        {"boolean false", [](auto& f) { blockwritebool(f, false); }, Bytes({0}),
         [](auto& f) { EXPECT_FALSE(blockreadbool(f)); }},
        {"word", [](auto& f) { blockwriteword(f, 0x1234); }, Bytes({0x34, 0x12}),
         [](auto& f) { EXPECT_EQ(blockreadword(f), 0x1234); }},
        {"smallint", [](auto& f) { blockwritesmallint(f, -2); }, Bytes({0xFE, 0xFF}),
         [](auto& f) { EXPECT_EQ(blockreadsmallint(f), -2); }},
        {"integer", [](auto& f) { blockwriteinteger(f, -123456789); }, Bytes({0xEB, 0x32, 0xA4, 0xF8}),
         [](auto& f) { EXPECT_EQ(blockreadinteger(f), -123456789); }},
        {"colour", [](auto& f) { blockwritecolour(f, 0x00112233); }, Bytes({0x33, 0x22, 0x11, 0x00}),
         [](auto& f) { EXPECT_EQ(blockreadcolour(f), 0x00112233u); }},
        {"double", [](auto& f) { blockwritedouble(f, 1.5); }, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}),
         [](auto& f) { EXPECT_EQ(blockreaddouble(f, 8), 1.5); }},
        {"date-time 2000-01-01 18:00", [](auto& f) { blockwritedatetime(f, 36526.75); },
         Bytes({0, 0, 0, 0, 0xD8, 0xD5, 0xE1, 0x40}), [](auto& f) { EXPECT_EQ(blockreaddatetime(f), 36526.75); }},
        {"no date-time", [](auto& f) { blockwritedatetime(f, kNoDateTime); },
         Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0xBF}), [](auto& f) { EXPECT_EQ(blockreaddatetime(f), kNoDateTime); }},
        {"string/1", [](auto& f) { blockwritestr(f, "abc", kString1); }, Bytes({3, 'a', 'b', 'c'}),
         [](auto& f) { EXPECT_EQ(blockreadstr(f, kString1), "abc"); }},
        {"string/2", [](auto& f) { blockwritestr(f, "abc", kString2); }, Bytes({3, 0, 'a', 'b', 'c'}),
         [](auto& f) { EXPECT_EQ(blockreadstr(f, kString2), "abc"); }},
        {"empty string/1", [](auto& f) { blockwritestr(f, "", kString1); }, Bytes({0}),
         [](auto& f) { EXPECT_EQ(blockreadstr(f, kString1), ""); }},
        {"text bytes kept as they are", [](auto& f) { blockwritestr(f, "\xE9\x00\xFF"s, kString1); },
         Bytes({3, 0xE9, 0, 0xFF}), [](auto& f) { EXPECT_EQ(blockreadstr(f, kString1), "\xE9\x00\xFF"s); }},
        {"string[255]", [](auto& f) { blockwriteshortstr(f, "hi"); }, shortString,
         [](auto& f) { EXPECT_EQ(blockreadshortstr(f), "hi"); }},
        {"string list", [&](auto& f) { blockwritestrs(f, list); }, listBytes,
         [&](auto& f) { EXPECT_EQ(blockreadstrs(f), list); }},
        {"empty string list", [](auto& f) { blockwritestrs(f, {}); }, Bytes({0, 0}),
         [](auto& f) { EXPECT_TRUE(blockreadstrs(f).empty()); }},
        {"store record", [](auto& f) { blockwritestorerec(f, kStore); }, storeBytes,
         [](auto& f) { EXPECT_EQ(blockreadstorerec(f), kStore); }},
        {"raw bytes", [](auto& f) { blockwritebytes(f, "\x01\x00\x02"s); }, Bytes({1, 0, 2}),
         [](auto& f) { EXPECT_EQ(blockreadbytes(f, 3), "\x01\x00\x02"s); }},
    };
    // Each case must produce exactly its bytes, and those same bytes must read back to the value
    // while being consumed in full.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.write), c.bytes);
        Decode(c.bytes, c.read);
    }
}

TEST_F(RecordIoTest, ReadersAcceptWhatTheirWritersNeverProduce)
{
    // Any non-zero boolean is true.
    Decode(Bytes({2}), [](auto& f) { EXPECT_TRUE(blockreadbool(f)); });
    // A string[255] ignores what lies after its text.
    std::string padded = Bytes({1, 'x'}) + std::string(254, '?');
    // All 256 bytes are consumed even though only "x" is returned, as Decode's end check requires.
    Decode(padded, [](auto& f) { EXPECT_EQ(blockreadshortstr(f), "x"); });
    // A narrow double fills the low end of a zeroed value.
    Decode(Bytes({1, 0, 0, 0}), [](auto& f) { EXPECT_EQ(blockreaddouble(f, 4), 4.94065645841246544e-324); });
    // A string/2 holds more than 255 bytes.
    const std::string long300(300, 'q');
    // The prefix bytes 0x2C, 0x01 are 0x012C = 300 little-endian, longer than any 1-byte prefix
    // allows.
    Decode(Bytes({0x2C, 0x01}) + long300, [&](auto& f) { EXPECT_EQ(blockreadstr(f, kString2), long300); });
}

TEST_F(RecordIoTest, OverLongTextIsCutToItsPrefixAndTheFileStaysReadable)
{
    struct TCase {
        const char* name;
        TWriter write;
        std::size_t fileSize;
        TReader read;
    };
    const std::string text300(300, 'x');
    const std::string text70000(70000, 'y');
    // The list has 65536 entries, one more than a 2-byte count can hold.
    TStringList bigList(65536, {"e", Counting(1)});
    const storerec longRecord{text300, text70000, "", "", "", ""};
    // Expected sizes: a list entry is 2 count + 1 length + 255 text + 16 attachment bytes. A
    // big-list entry is 1 + 1 + 16 = 18 bytes, and the extra entry is dropped. The record is 256
    // (name) + 65537 (address) + 3 empty 1-byte fields + 2 for the empty e-mail.
    const std::vector<TCase> cases = {
        {"string/1", [&](auto& f) { blockwritestr(f, text300, kString1); }, 1 + 255,
         [&](auto& f) { EXPECT_EQ(blockreadstr(f, kString1), text300.substr(0, 255)); }},
        {"string/2", [&](auto& f) { blockwritestr(f, text70000, kString2); }, 2 + 65535,
         [&](auto& f) { EXPECT_EQ(blockreadstr(f, kString2), text70000.substr(0, 65535)); }},
        {"string[255]", [&](auto& f) { blockwriteshortstr(f, text300); }, 256,
         [&](auto& f) { EXPECT_EQ(blockreadshortstr(f), text300.substr(0, 255)); }},
        {"list entry", [&](auto& f) { blockwritestrs(f, {{text300, Counting(7)}}); }, 2 + 1 + 255 + 16,
         [&](auto& f) {
             const auto list = blockreadstrs(f);
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0].text, text300.substr(0, 255));
             EXPECT_EQ(list[0].attachment, Counting(7));
         }},
        {"list of more than 65535 entries", [&](auto& f) { blockwritestrs(f, bigList); }, 2 + 65535 * 18,
         [&](auto& f) { EXPECT_EQ(blockreadstrs(f).size(), 65535u); }},
        {"store record", [&](auto& f) { blockwritestorerec(f, longRecord); }, 256 + 65537 + 3 + 2,
         [&](auto& f) {
             const storerec read = blockreadstorerec(f);
             EXPECT_EQ(read.name, text300.substr(0, 255));
             EXPECT_EQ(read.address, text70000.substr(0, 65535));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Encode checks that the cut lengths keep the file at its exact size, and Decode then
        // shows the cut file still parses to its end.
        const std::string bytes = Encode(c.write);
        EXPECT_EQ(bytes.size(), c.fileSize);
        Decode(bytes, c.read);
    }
}

TEST_F(RecordIoTest, ReadingPastTheEndNamesTheFileAndTheOffset)
{
    struct TCase {
        const char* name;
        std::string bytes;
        TReader read;
        std::uint64_t offset;
    };
    // Each error names the offset where the failing read began. After "a" at 3, the attachment
    // starts at 4 with only 3 bytes left. string[255] fails at 0 because its 256 bytes are read as
    // one. Six zero bytes cover name, address (2), contact, phone and the empty field, so the
    // e-mail prefix starts at 6.
    const std::vector<TCase> cases = {
        {"byte of an empty file", "", [](auto& f) { blockreadbyte(f); }, 0},
        {"integer after a byte", Bytes({9, 1, 2, 3}), [](auto& f) { blockreadbyte(f); blockreadinteger(f); }, 1},
        {"text shorter than its prefix", Bytes({5, 'a', 'b'}), [](auto& f) { blockreadstr(f, kString1); }, 1},
        {"half a string/2 prefix", Bytes({5}), [](auto& f) { blockreadstr(f, kString2); }, 0},
        {"list attachment cut short", Bytes({1, 0, 1, 'a', 1, 2, 3}), [](auto& f) { blockreadstrs(f); }, 4},
        {"string[255] cut short", Bytes({1, 'x'}), [](auto& f) { blockreadshortstr(f); }, 0},
        {"store record without its e-mail", Bytes({0, 0, 0, 0, 0, 0}),
         [](auto& f) { blockreadstorerec(f); }, 6},
        {"raw bytes claiming more than the file", Bytes({1, 2}),
         [](auto& f) { blockreadbytes(f, 0xFFFFFFFFull); }, 0},
    };
    // Every case must throw EInOutError with the file's path and the offset. A case that reads
    // without error is a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(m_path, c.bytes);
        TFileChannel file;
        file.OpenRead(m_path);
        try {
            c.read(file);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(m_path), std::string::npos) << message;
            EXPECT_NE(message.find("at byte " + std::to_string(c.offset)), std::string::npos) << message;
        }
    }
}

} // namespace
} // namespace zentova
