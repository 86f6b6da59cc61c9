/*
 * Checks the block scrambler against a bit-by-bit reference, then the image format built on it:
 * UnalignBits pads the data into whole blocks and appends a 4-byte little-endian length trailer,
 * and AlignBits checks that trailer and restores the data. Keys come from two helpers with fixed
 * salts, so every run scrambles the same way, and inputs come from RandomBytes with fixed seeds.
 * Round trips go plain to image to plain with one key; one test restores with another key, and the
 * stream overloads are checked for working from the current positions and for reporting progress.
 */
#include "common/bit_scrambler.h"

#include "random_bytes.h"

#include <gtest/gtest.h>

#include <random>

namespace zentova {
namespace {

// A fixed salt plus the 64-bit value, so the same value gives the same key on every call.
TAlignmentKey Key64(uint64_t value)
{
    TAlignmentKey key(TKeySalt{1, 2, 3, 4, 5, 6, 7, 8});
    key.SetKey64(value);
    return key;
}

TAlignmentKey TextKey(const std::string& text)
{
    TAlignmentKey key(TKeySalt{9, 8, 7, 6, 5, 4, 3, 2});
    key.SetKeyString(text);
    return key;
}

// The permutation as written out bit by bit: bit (7 - j) of output byte i is bit (7 - j) of input
// byte (i + o_j) mod B, o_j the low 32 bits of offset j as a signed number, with 32-bit wrap.
std::string BitByBitScramble(const std::string& block, const TAlignmentKey& key)
{
    const int size = key.GetHorizontalStrength();
    std::string out(static_cast<size_t>(size), '\0');
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < 8; ++j) {
            const auto offset = static_cast<uint32_t>(key.Offsets()[static_cast<size_t>(j)] & 0xFFFFFFFF);
            // The sum is taken in 32 bits and read as signed, so an offset of 0xFFFFFFFF acts as
            // -1: for i = 0 that gives -1 % size = -1, which the next line turns into size - 1.
            int source = static_cast<int32_t>(static_cast<uint32_t>(i) + offset) % size;
            if (source < 0)
                source += size;
            // j = 0 picks the top bit, so each of the eight bit planes of a byte is shifted by its
            // own offset.
            const int mask = 1 << (7 - j);
            out[static_cast<size_t>(i)] = static_cast<char>(out[static_cast<size_t>(i)] | (block[static_cast<size_t>(source)] & mask));
        }
    return out;
}

TEST(BitScramblerTest, BlockPermutationMatchesTheBitwiseDefinition)
{
    // Two 64-bit keys and two text keys of different lengths, so more than one horizontal
    // strength, the block size here, is exercised; the strength is streamed out on failure.
    const TAlignmentKey keys[] = {Key64(0x0123456789ABCDEFull), Key64(0xFFFFFFFFFFFFFFFFull),
                                  TextKey("ELEVENCHARS"), TextKey("TWENTYTWOCHARACTERSXYZ")};
    for (const TAlignmentKey& key : keys) {
        const std::string block = RandomBytes(static_cast<size_t>(key.GetHorizontalStrength()), 7);
        std::string scrambled(block.size(), '\0'), restored(block.size(), '\0');
        ScrambleBlock(reinterpret_cast<const uint8_t*>(block.data()), reinterpret_cast<uint8_t*>(scrambled.data()), key);
        EXPECT_EQ(scrambled, BitByBitScramble(block, key)) << key.GetHorizontalStrength();
        // Without this a key that leaves the block as it was would pass the comparison above.
        EXPECT_NE(scrambled, block);
        RestoreBlock(reinterpret_cast<const uint8_t*>(scrambled.data()), reinterpret_cast<uint8_t*>(restored.data()), key);
        EXPECT_EQ(restored, block);
    }
}

TEST(BitScramblerTest, ImageSizesAndRoundTrips)
{
    struct Case {
        size_t length;
        size_t imageSize;
    };
    // With this key the blocks are 64 bytes: 1 to 64 bytes fill one block (64 + 4 = 68), 65 needs
    // two (132), 1000 needs sixteen (1024 + 4 = 1028), and an empty input is the trailer alone.
    const Case cases[] = {{0, 4}, {1, 68}, {63, 68}, {64, 68}, {65, 132}, {1000, 1028}};
    const TAlignmentKey key = Key64(0x5555AAAA1234FEDCull);
    for (const Case& c : cases) {
        const std::string plain = RandomBytes(c.length, static_cast<unsigned>(c.length));
        const std::string image = UnalignBits(plain, key);
        ASSERT_EQ(image.size(), c.imageSize) << c.length;
        // The trailer holds the length low byte first; for 1000 that is 232, 3, 0, 0. Only the two
        // low bytes are built, which covers every length in the table.
        EXPECT_EQ(image.substr(image.size() - 4),
                  std::string({static_cast<char>(c.length & 0xFF), static_cast<char>(c.length >> 8), 0, 0}));
        // Prefilled so the check below shows AlignBits replaces the output instead of appending to
        // it.
        std::string restored = "left over";
        ASSERT_TRUE(AlignBits(image, restored, key)) << c.length;
        EXPECT_EQ(restored, plain) << c.length;
    }
    EXPECT_EQ(UnalignBits("", key), std::string(4, '\0'));
}

TEST(BitScramblerTest, NullKeyCopiesTheDataIntoTheBlocks)
{
    TAlignmentKey fresh(TKeySalt{});
    const std::string plain = RandomBytes(100, 3);
    const std::string image = UnalignBits(plain, fresh);
    // 100 bytes need two 64-byte blocks plus the trailer.
    ASSERT_EQ(image.size(), 132u);
    EXPECT_EQ(image.substr(0, plain.size()), plain);
}

TEST(BitScramblerTest, InvalidImagesAreRefused)
{
    const TAlignmentKey key = Key64(42);
    // 70 bytes give two 64-byte blocks, an image of 132 bytes whose trailer reads 70 with zero
    // high bytes.
    std::string image = UnalignBits(RandomBytes(70, 1), key);
    struct Case {
        const char* what;
        std::string image;
    };
    std::string claimsMore = image;
    claimsMore[claimsMore.size() - 4] = static_cast<char>(129); // 129 > 128 bytes of blocks
    std::string negative = image;
    // Setting the top bit of the last trailer byte makes the signed 32-bit length negative.
    negative[negative.size() - 1] = static_cast<char>(0x80);
    const Case cases[] = {
        {"trailer claims more than the blocks hold", claimsMore},
        {"negative length", negative},
        {"blocks not a multiple of the block size", image.substr(1)},
        {"shorter than a trailer", "\0\0\0"},
    };
    // Both overloads must refuse each image and leave their output as it was: the string
    // untouched, the stream still empty.
    for (const Case& c : cases) {
        std::string plain = "untouched";
        EXPECT_FALSE(AlignBits(c.image, plain, key)) << c.what;
        EXPECT_EQ(plain, "untouched") << c.what;
        TMemoryStream source(c.image), destination;
        EXPECT_FALSE(AlignBits(source, destination, static_cast<int64_t>(c.image.size()), nullptr, key)) << c.what;
        EXPECT_EQ(destination.GetSize(), 0) << c.what;
    }
}

TEST(BitScramblerTest, StreamLoopsWorkFromThePositionAndReportProgress)
{
    const TAlignmentKey key = TextKey("NETWORKKEY");
    const std::string plain = RandomBytes(1000, 11);
    // Two leading bytes and position 2 show UnalignBits reads from the current position, not from
    // the start; "head" at position 4 shows it writes from there on.
    TMemoryStream source("xx" + plain);
    source.SetPosition(2);
    TMemoryStream image("head");
    image.SetPosition(4);
    std::vector<int> reports;
    const int64_t written = UnalignBits(source, image, 1000, [&](int percent) { reports.push_back(percent); }, key);
    // 1000 bytes fill sixteen 64-byte blocks, plus the trailer.
    EXPECT_EQ(written, 1028);
    EXPECT_EQ(image.GetSize(), 4 + 1028);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    // Reports start at 0, end at 100 and never go down.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));

    image.SetPosition(4);
    TMemoryStream restored;
    ASSERT_TRUE(AlignBits(image, restored, 1028, nullptr, key));
    EXPECT_EQ(restored.Bytes(), plain);
    // AlignBits consumes exactly the 1028 bytes asked for, leaving the position right after them.
    EXPECT_EQ(image.GetPosition(), 4 + 1028);
    EXPECT_EQ(image.Bytes().substr(0, 4), "head");
}

TEST(BitScramblerTest, ARestoreWithAnotherKeyDoesNotGiveThePlainBack)
{
    const std::string plain = RandomBytes(256, 5);
    std::string restored;
    // Both the image and the key are well formed, so AlignBits accepts it; only the restored
    // content differs.
    ASSERT_TRUE(AlignBits(UnalignBits(plain, Key64(1)), restored, Key64(2)));
    EXPECT_NE(restored, plain);
}

TEST(BitScramblerTest, LargeOffsetsNearTheSignedLimitStillRoundTrip)
{
    // 320 key bits give blocks of 1600 bytes, which do not divide 2^32; an offset whose low
    // 32 bits are just below 2^31 would wrap inside the block.
    TBitArray bits(320, false);
    const uint64_t nearLimit = 0x7FFFFFF0;
    // Each of the eight offsets takes 40 key bits, least significant first; offset j is 0x7FFFFFF0
    // + 3j, so j = 6 gives 0x80000002 and j = 7 gives 0x80000005, whose low 32 bits are negative
    // as signed numbers.
    for (int j = 0; j < 8; ++j)
        for (int k = 0; k < 40; ++k)
            bits[static_cast<size_t>(40 * j + k)] = ((nearLimit + static_cast<uint64_t>(j) * 3) >> k) & 1;
    TAlignmentKey key(TKeySalt{});
    key.SetKeyBits(bits);
    // Confirms the block size the comment above relies on before the round trip.
    ASSERT_EQ(key.GetHorizontalStrength(), 1600);
    // 3000 bytes span two blocks of 1600, so the second block is padded.
    const std::string plain = RandomBytes(3000, 17);
    std::string restored;
    ASSERT_TRUE(AlignBits(UnalignBits(plain, key), restored, key));
    EXPECT_EQ(restored, plain);
}

} // namespace
} // namespace zentova
