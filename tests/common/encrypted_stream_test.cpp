/*
 * Checks TEncryptedStream, a plain-byte view of a scrambled image whose size comes from the
 * image's trailer: reads restore only the blocks covering a request, writes restore, patch and
 * scramble those blocks again while keeping the trailer valid, and progress is reported per block.
 * TRecordingStream logs which image ranges were read so block access can be checked. The last two
 * tests cover TSeekStream's seek callback through TBoundsStream, and TBoundsStream's window over
 * an inner stream.
 */
#include "common/bounds_stream.h"
#include "common/encrypted_stream.h"

#include "random_bytes.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace zentova {
namespace {

TAlignmentKey TestKey()
{
    // Fixed salt and key, so every image built here with UnalignBits opens with every stream in
    // these tests.
    TAlignmentKey key(TKeySalt{3, 1, 4, 1, 5, 9, 2, 6});
    key.SetKey64(0x0F1E2D3C4B5A6978ull);
    return key;
}

// A memory stream that remembers which byte ranges were read from it.
class TRecordingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t from = GetPosition();
        // The position is taken before the read, so each entry is the half-open range actually
        // read.
        const int64_t read = TMemoryStream::Read(buffer, count);
        reads.emplace_back(from, from + read);
        return read;
    }
    std::vector<std::pair<int64_t, int64_t>> reads;
};

TEST(EncryptedStreamTest, ReadingRestoresOnlyTheCoveringBlocks)
{
    const std::string plain = RandomBytes(300, 1);
    TRecordingStream image(UnalignBits(plain, TestKey()));
    TEncryptedStream stream(image, TStreamAccess::ReadOnly, TestKey());
    ASSERT_EQ(stream.GetSize(), 300);
    // Opening the stream reads from the image, so the record is cleared to keep only the reads for
    // the request below.
    image.reads.clear();

    stream.SetPosition(60);
    char bytes[10];
    ASSERT_EQ(stream.Read(bytes, 10), 10);
    EXPECT_EQ(std::string(bytes, 10), plain.substr(60, 10));
    ASSERT_EQ(image.reads.size(), 1u);
    // Bytes 60 to 69 lie in the first two 64-byte blocks, so one read fetches image bytes 0 to 128
    // and nothing more.
    EXPECT_EQ(image.reads[0], std::make_pair(int64_t{0}, int64_t{128}));
    EXPECT_EQ(stream.GetPosition(), 70);
}

TEST(EncryptedStreamTest, RandomAccessReadsMatchThePlainBytes)
{
    const std::string plain = RandomBytes(1000, 2);
    TMemoryStream image(UnalignBits(plain, TestKey()));
    TEncryptedStream stream(image, TStreamAccess::ReadOnly, TestKey());
    struct Case {
        int64_t position, count, expected;
    };
    // A count past the end is cut to what remains (5000 gives 1000, 10 at 999 gives 1); at or past
    // the end, or with a count of 0, nothing is read.
    const Case cases[] = {{0, 1000, 1000}, {0, 5000, 1000}, {63, 2, 2}, {64, 64, 64},
                          {999, 10, 1}, {1000, 10, 0}, {1200, 5, 0}, {500, 0, 0}};
    for (const Case& c : cases) {
        std::string bytes(static_cast<size_t>(c.count), '\0');
        stream.SetPosition(c.position);
        EXPECT_EQ(stream.Read(bytes.data(), c.count), c.expected) << c.position;
        if (c.expected > 0) {
            EXPECT_EQ(bytes.substr(0, static_cast<size_t>(c.expected)),
                      plain.substr(static_cast<size_t>(c.position), static_cast<size_t>(c.expected)));
        }
    }
}

TEST(EncryptedStreamTest, TrailerThatDoesNotFitMakesTheStreamEmpty)
{
    const std::string valid = UnalignBits(RandomBytes(100, 3), TestKey()); // 128 bytes of blocks
    auto withLength = [&](std::string image, int32_t length) {
        for (int k = 0; k < 4; ++k)
            image[image.size() - 4 + static_cast<size_t>(k)] = static_cast<char>(static_cast<uint32_t>(length) >> (8 * k));
        return image;
    };
    struct Case {
        const char* what;
        std::string image;
        int64_t size;
    };
    // Lengths 100 and 128 fit two blocks; 64 leaves one spare block and is accepted, while 63
    // needs one and leaves a second spare; the cut image has 100 bytes of blocks, which are
    // neither whole blocks nor enough for 96.
    const Case cases[] = {
        {"valid", valid, 100},
        {"exactly the blocks", withLength(valid, 128), 128},
        {"one spare block", withLength(valid, 64), 64},
        {"more than one spare block", withLength(valid, 63), 0},
        {"longer than the blocks", withLength(valid, 129), 0},
        {"negative", withLength(valid, -1), 0},
        {"blocks missing for the length", withLength(valid.substr(0, 100) + valid.substr(128), 96), 0},
        {"shorter than a trailer", "abc", 0},
    };
    for (const Case& c : cases) {
        TMemoryStream image(c.image);
        TEncryptedStream stream(image, TStreamAccess::ReadOnly, TestKey());
        EXPECT_EQ(stream.GetSize(), c.size) << c.what;
        // A refused image gives an empty stream, so reading the rest returns nothing.
        EXPECT_EQ(stream.ReadRest().size(), static_cast<size_t>(c.size)) << c.what;
    }
}

TEST(EncryptedStreamTest, WritesPatchBlocksAndKeepTheImageValid)
{
    std::string expected = RandomBytes(150, 4);
    TMemoryStream image(UnalignBits(expected, TestKey()));
    TEncryptedStream stream(image, TStreamAccess::ReadWrite, TestKey());

    // Inside the data, across a block edge.
    stream.SetPosition(60);
    // Bytes 60 to 67 cross the edge at 64, so two blocks are patched.
    ASSERT_EQ(stream.Write("ABCDEFGH", 8), 8);
    expected.replace(60, 8, "ABCDEFGH");
    // Past the end, leaving a gap that must read as zeros.
    stream.SetPosition(200);
    // Writing at 200 past the end of 150 bytes leaves 150 to 199 as zeros.
    ASSERT_EQ(stream.Write("tail", 4), 4);
    expected.resize(200, '\0');
    expected += "tail";

    EXPECT_EQ(stream.GetSize(), 204);
    // 204 bytes need four 64-byte blocks, 256 bytes, plus the 4-byte trailer.
    EXPECT_EQ(image.GetSize(), 256 + 4);
    std::string restored;
    ASSERT_TRUE(AlignBits(image.Bytes(), restored, TestKey()));
    EXPECT_EQ(restored, expected);

    // Growing by a size change shows zeros, not the old padding; shrinking cuts the image.
    stream.SetSize(250);
    ASSERT_TRUE(AlignBits(image.Bytes(), restored, TestKey()));
    EXPECT_EQ(restored, expected + std::string(46, '\0'));
    // 10 bytes need one block, so the image is cut to 64 bytes plus the trailer.
    stream.SetSize(10);
    EXPECT_EQ(image.GetSize(), 64 + 4);
    ASSERT_TRUE(AlignBits(image.Bytes(), restored, TestKey()));
    EXPECT_EQ(restored, expected.substr(0, 10));
}

TEST(EncryptedStreamTest, WritingIntoAnEmptyImage)
{
    TMemoryStream image;
    // An image with no bytes at all, not even a trailer, opens as an empty stream.
    TEncryptedStream stream(image, TStreamAccess::ReadWrite, TestKey());
    EXPECT_EQ(stream.GetSize(), 0);
    const std::string plain = RandomBytes(70, 5);
    stream.WriteBuffer(plain);
    stream.SetPosition(0);
    EXPECT_EQ(stream.ReadRest(), plain);
    std::string restored;
    ASSERT_TRUE(AlignBits(image.Bytes(), restored, TestKey()));
    EXPECT_EQ(restored, plain);
}

TEST(EncryptedStreamTest, ReadOnlyStreamRefusesWrites)
{
    const std::string original = UnalignBits("content", TestKey());
    TMemoryStream image(original);
    TEncryptedStream stream(image, TStreamAccess::ReadOnly, TestKey());
    // Write reports 0 bytes written while SetSize throws; either way the image stays as it was.
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_THROW(stream.SetSize(3), EStreamError);
    EXPECT_EQ(image.Bytes(), original);
}

TEST(EncryptedStreamTest, ProgressOfReadsAndWrites)
{
    const std::string plain = RandomBytes(640, 6);
    TMemoryStream image(UnalignBits(plain, TestKey()));
    TEncryptedStream stream(image, TStreamAccess::ReadWrite, TestKey());
    std::vector<int> reports;
    stream.SetOnProgress([&](int percent) { reports.push_back(percent); });

    // 640 bytes are ten blocks; reading 320 from 320 covers five, one report per block after a
    // first 0.
    stream.SetPosition(320);
    std::string half(320, '\0');
    stream.ReadBuffer(half.data(), 320);
    // Five blocks of the request: 0, 20, 40 … 100.
    EXPECT_EQ(reports, (std::vector<int>{0, 20, 40, 60, 80, 100}));

    reports.clear();
    stream.SetPosition(0);
    // 128 bytes at 0 are two blocks, each counted once when restored and once when scrambled.
    stream.WriteBuffer(std::string(128, 'w'));
    // Two blocks restored (first half), then scrambled again (second half).
    EXPECT_EQ(reports, (std::vector<int>{0, 25, 50, 75, 100}));

    reports.clear();
    // OfStream scales to the whole stream: starting at 320 of 640 reports 50, and each 64-byte
    // block adds 10.
    stream.SetOnProgress([&](int percent) { reports.push_back(percent); }, TProgressScale::OfStream);
    stream.SetPosition(320);
    stream.ReadBuffer(half.data(), 320);
    EXPECT_EQ(reports, (std::vector<int>{50, 60, 70, 80, 90, 100}));
}

TEST(SeekStreamTest, SeekMethodSeesOnlyRealMoves)
{
    TMemoryStream inner(std::string(100, 'x'));
    // A 50-byte window starting at inner offset 10; its positions are relative to that start.
    TBoundsStream window(inner, 10, 50);
    std::vector<std::tuple<bool, int64_t, int64_t>> seeks;
    window.SetOnSeek([&](TSeekStream&, bool forward, int64_t from, int64_t to) { seeks.emplace_back(forward, from, to); });
    window.SetPosition(20);
    window.SetPosition(20);
    window.Seek(-5, TSeekOrigin::Current);
    window.Seek(0, TSeekOrigin::End);
    // Setting 20 twice reports once, since the second call does not move; each report carries the
    // direction and the positions before and after.
    EXPECT_EQ(seeks, (std::vector<std::tuple<bool, int64_t, int64_t>>{{true, 0, 20}, {false, 20, 15}, {true, 15, 50}}));
    // A position before the window's start throws.
    EXPECT_THROW(window.Seek(-1, TSeekOrigin::Beginning), EStreamError);
}

TEST(BoundsStreamTest, AccessStaysInsideTheWindow)
{
    TMemoryStream inner(std::string("0123456789"));
    // The window covers inner bytes 3 to 6.
    TBoundsStream window(inner, 3, 4);
    EXPECT_EQ(window.ReadRest(), "3456");
    window.SetPosition(2);
    EXPECT_EQ(window.Write("abcdef", 6), 2); // no resize method: the write stops at the end
    EXPECT_EQ(inner.Bytes(), "01234ab789");

    int64_t resizedTo = -1;
    // With a resize method the window grows: writing 3 bytes at 1 needs size 4, which is reported,
    // and the inner stream grows from 10 to 12 bytes.
    TBoundsStream growing(inner, 8, 2, [&](TBoundsStream&, int64_t size) { resizedTo = size; });
    growing.SetPosition(1);
    EXPECT_EQ(growing.Write("XYZ", 3), 3);
    EXPECT_EQ(resizedTo, 4);
    EXPECT_EQ(inner.Bytes(), "01234ab78XYZ");
}

} // namespace
} // namespace zentova
