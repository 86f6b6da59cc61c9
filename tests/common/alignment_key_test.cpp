#include "common/alignment_key.h"
#include "common/builtin_keys.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

constexpr TKeySalt kNoSalt{};

TEST(AlignmentKeyTest, KeyLengthGivesKeyBitsAndBlockSize)
{
    struct Case {
        size_t textLength;
        int keyBits;
        int blockSize;
    };
    const Case cases[] = {{1, 64, 64}, {10, 64, 64}, {11, 128, 256}, {21, 128, 256}, {22, 192, 576}};
    for (const Case& c : cases) {
        TAlignmentKey key(kNoSalt);
        key.SetKeyString(std::string(c.textLength, 'K'));
        EXPECT_EQ(key.KeyBits(), c.keyBits) << c.textLength;
        EXPECT_EQ(key.GetHorizontalStrength(), c.blockSize) << c.textLength;
    }
}

TEST(AlignmentKeyTest, Key64OffsetsAreItsBytesPlusSalt)
{
    TAlignmentKey key(TKeySalt{10, 20, 30, 40, 50, 60, 70, 250});
    key.SetKey64(0x08070605040302FFull);
    // Byte 0 is 0xFF: plus salt 10 the offset is 265, no carry into byte 1.
    const std::array<int64_t, 8> expected{265, 22, 33, 44, 55, 66, 77, 258};
    EXPECT_EQ(key.Offsets(), expected);
    EXPECT_EQ(key.KeyBits(), 64);
    EXPECT_EQ(key.GetHorizontalStrength(), 64);
}

TEST(AlignmentKeyTest, KeyTextUsesSixBitsPerCharacterRepeatedTo64)
{
    // 'A' is 65, 65 mod 64 = 1: the bits 100000 repeat; every 24 bits the byte pattern
    // 0x41, 0x10, 0x04 comes round again.
    TAlignmentKey key(kNoSalt);
    key.SetKeyString("A");
    const std::array<int64_t, 8> expected{0x41, 0x10, 0x04, 0x41, 0x10, 0x04, 0x41, 0x10};
    EXPECT_EQ(key.Offsets(), expected);
}

TEST(AlignmentKeyTest, WideChunksAreLittleEndianAndBitsRepeatCyclically)
{
    // 65 bits with only bit 0 set fill 128 bits as bit 0 and bit 65; 16-bit chunks: chunk 0 = 1,
    // chunk 4 (bits 64..79) = 2.
    TBitArray bits(65, false);
    bits[0] = true;
    TAlignmentKey key(TKeySalt{0, 0, 0, 0, 0, 0, 0, 3});
    key.SetKeyBits(bits);
    const std::array<int64_t, 8> expected{1, 0, 0, 0, 2, 0, 0, 3};
    EXPECT_EQ(key.Offsets(), expected);
    EXPECT_EQ(key.GetHorizontalStrength(), 256);
}

TEST(AlignmentKeyTest, EmptyKeyTextIsAnAssertionFailure)
{
    TAlignmentKey key;
    EXPECT_THROW(key.SetKeyString(""), EAssertionFailed);
    EXPECT_THROW(key.SetKeyBits({}), EAssertionFailed);
}

TEST(AlignmentKeyTest, NullKeysAndAssign)
{
    EXPECT_TRUE(TAlignmentKey(kNoSalt).GetNull());
    TAlignmentKey zero(kNoSalt);
    zero.SetKey64(0);
    EXPECT_TRUE(zero.GetNull());

    // The package key is the value 0: its offsets are the default salt, so it is not null.
    const TAlignmentKey package = PackageKey();
    EXPECT_FALSE(package.GetNull());
    for (size_t j = 0; j < 8; ++j)
        EXPECT_EQ(package.Offsets()[j], KeySettings().defaultSalt[j]);

    TAlignmentKey copy(kNoSalt);
    copy.Assign(ResourceKey());
    EXPECT_EQ(copy.Offsets(), ResourceKey().Offsets());
    EXPECT_EQ(copy.Salt(), KeySettings().resourceSalt);
    EXPECT_EQ(copy.KeyBits(), 64);
}

TEST(InflatedByteTest, BothBitOrdersRoundTrip)
{
    const TInflatedByte low(TInflatedByte::TBitOrder::LowFirst);
    const TInflatedByte high(TInflatedByte::TBitOrder::HighFirst);
    const auto lowBits = low.Inflate(0x01);
    const auto highBits = high.Inflate(0x01);
    EXPECT_TRUE(lowBits[0]);
    EXPECT_FALSE(lowBits[7]);
    EXPECT_TRUE(highBits[7]);
    EXPECT_FALSE(highBits[0]);
    for (int value = 0; value < 256; ++value) {
        EXPECT_EQ(low.Deflate(low.Inflate(static_cast<uint8_t>(value))), value);
        EXPECT_EQ(high.Deflate(high.Inflate(static_cast<uint8_t>(value))), value);
    }
    TBitArray bits;
    low.AppendBits("\x12\xAB", bits);
    EXPECT_EQ(low.PackBits(bits, 0, bits.size()), "\x12\xAB");
}

} // namespace
} // namespace zentova
