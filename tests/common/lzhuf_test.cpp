#include "common/lzhuf.h"
#include "common/lzhuf_tree.h"

#include "random_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace zentova {
namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (const int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

std::string Text(size_t count)
{
    static const char* words[] = {"table ", "order ", "kitchen ", "receipt ", "cash ", "stock ", "menu ", "bar ",
                                  "printer ", "waiter ", "\r\n", "gratuity ", "3.50 ", "VAT "};
    std::mt19937 generator(99);
    std::string text;
    while (text.size() < count)
        text += words[generator() % (sizeof words / sizeof *words)];
    text.resize(count);
    return text;
}

// Worked out by hand from the method: a fresh tree, the window of spaces, and the bytes beyond
// the input compared as zeros.
TEST(LZHUFTest, CodedBitsOfSmallInputs)
{
    struct Case {
        const char* what;
        std::string plain;
        std::string packed;
    };
    const Case cases[] = {
        // Leaf 65 of the initial tree: 1 1 1 0 0 1 1 0 1.
        {"one literal", "A", Bytes({0xE6, 0x80, 0x01, 0, 0, 0})},
        // Three spaces match the window at distance 1: symbol 256 (1 0 0 0 1 1 0 0) and
        // position 0 (0 0 0, then six 0 bits).
        {"match into the initial spaces", "   ", Bytes({0x8C, 0x00, 0x00, 0x03, 0, 0, 0})},
        // 'A', then the three following bytes match it at distance 1; the tree's change after
        // 'A' leaves the code of symbol 256 as it was.
        {"literal then overlapping match", "AAAA", Bytes({0xE6, 0xC6, 0x00, 0x00, 0x04, 0, 0, 0})},
        {"empty input", "", Bytes({0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LZHCompress(c.plain), c.packed) << c.what;
        if (!c.plain.empty()) {
            EXPECT_EQ(LZHDecompress(c.packed), c.plain) << c.what;
        }
    }
}

TEST(LZHUFTest, PositionCodeIsTheClassicTable)
{
    const int lengths[64] = {3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                             6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
                             7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    const int codes[64] = {0x00, 0x20, 0x30, 0x40, 0x50, 0x58, 0x60, 0x68, 0x70, 0x78, 0x80, 0x88, 0x90,
                           0x94, 0x98, 0x9C, 0xA0, 0xA4, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0xC2,
                           0xC4, 0xC6, 0xC8, 0xCA, 0xCC, 0xCE, 0xD0, 0xD2, 0xD4, 0xD6, 0xD8, 0xDA, 0xDC,
                           0xDE, 0xE0, 0xE2, 0xE4, 0xE6, 0xE8, 0xEA, 0xEC, 0xEE, 0xF0, 0xF1, 0xF2, 0xF3,
                           0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    const lzhuf::TPositionCode& table = lzhuf::PositionCode();
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(table.length[k], lengths[k]) << k;
        EXPECT_EQ(table.code[k], codes[k]) << k;
    }
    // Decoding by the next 8 bits: 0x00-0x1F is upper part 0 (3 bits), 0xF0 is 48, 0xFF is 63.
    EXPECT_EQ(table.decodeUpper[0x1F], 0);
    EXPECT_EQ(table.decodeLength[0x1F], 3);
    EXPECT_EQ(table.decodeUpper[0x2F], 1);
    EXPECT_EQ(table.decodeUpper[0xF0], 48);
    EXPECT_EQ(table.decodeUpper[0xFF], 63);
    EXPECT_EQ(table.decodeLength[0xFF], 8);
}

TEST(LZHUFTest, RoundTrips)
{
    std::string allBytes;
    for (int repeat = 0; repeat < 40; ++repeat)
        for (int c = 0; c < 256; ++c)
            allBytes.push_back(static_cast<char>(c));
    std::string farMatch = RandomBytes(100, 1) + RandomBytes(3990, 2) + RandomBytes(100, 1);
    struct Case {
        const char* what;
        std::string plain;
    };
    const Case cases[] = {
        {"one byte", "z"},
        {"spaces", std::string(5000, ' ')},
        {"zeros", std::string(100000, '\0')},
        {"text", Text(50000)},
        {"random", RandomBytes(30000, 3)},
        {"every byte value", allBytes},
        {"match near the window's far end", farMatch},
        {"input shorter than the look-ahead", "abcabcab"},
    };
    for (const Case& c : cases) {
        const std::string packed = LZHCompress(c.plain);
        EXPECT_EQ(LZHDecompress(packed), c.plain) << c.what;
    }
    EXPECT_LT(LZHCompress(Text(50000)).size(), 25000u);
}

TEST(LZHUFTest, ShortOrImpossibleInputIsRefused)
{
    TCustom_lzh codec;
    const std::string shortInputs[] = {"", "\x01", Bytes({1, 0, 0, 0})};
    for (const std::string& input : shortInputs) {
        codec.SetInput(input);
        EXPECT_FALSE(codec.Decompress()) << input.size();
        EXPECT_NE(codec.LastError().find("longer than 4 bytes"), std::string::npos);
    }
    // Two coded bytes cannot give 97 bytes (a match of 60 bytes costs at least 10 bits).
    const std::string impossible = Bytes({0xFF, 0xFF, 97, 0, 0, 0});
    codec.SetInput(impossible);
    EXPECT_FALSE(codec.Decompress());
    EXPECT_EQ(codec.LastError(), "LZH : Compressed data is damaged: 2 coded bytes cannot give 97 bytes");
    EXPECT_EQ(codec.Output().GetSize(), 0);
    EXPECT_THROW(LZHDecompress(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), ELZHError);
}

TEST(LZHUFTest, TruncatedOrDamagedInputDecodesToTheClaimedLength)
{
    const std::string plain = Text(20000);
    const std::string packed = LZHCompress(plain);
    const std::string trailer = packed.substr(packed.size() - 4);
    // Cut: the decoder reads 0 bits past the end and still gives exactly the claimed bytes.
    const std::string cut = packed.substr(0, packed.size() / 2) + trailer;
    const std::string fromCut = LZHDecompress(cut);
    ASSERT_EQ(fromCut.size(), plain.size());
    EXPECT_EQ(fromCut.substr(0, 100), plain.substr(0, 100));

    std::string damaged = packed;
    for (size_t k = 10; k + 4 < damaged.size(); k += 97)
        damaged[k] = static_cast<char>(damaged[k] ^ 0x5A);
    EXPECT_EQ(LZHDecompress(damaged).size(), plain.size());
}

TEST(LZHUFTest, ProgressCountsTheInputLeft)
{
    const std::string plain = Text(3000);
    TCustom_lzh codec;
    codec.SetInput(plain);
    std::vector<int64_t> left;
    codec.SetOnProgress([&](int64_t remaining) { left.push_back(remaining); });
    ASSERT_TRUE(codec.Compress());
    ASSERT_EQ(left.size(), plain.size());
    EXPECT_EQ(left.front(), 2999);
    EXPECT_EQ(left.back(), 0);
    EXPECT_EQ(codec.Consumed(), 3000);

    const std::string packed = codec.Output().Bytes();
    codec.SetInput(packed);
    left.clear();
    ASSERT_TRUE(codec.Decompress());
    EXPECT_EQ(codec.Output().Bytes(), plain);
    ASSERT_FALSE(left.empty());
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend()));
}

TEST(LZHUFTest, CodesLongerThan16BitsAreWrittenWhole)
{
    // Weights that grow like the Fibonacci numbers hang the subtree of the 305 symbols never
    // seen under a chain of nine nodes: some codes reach 18 bits.
    auto build = [] {
        const int weights[] = {306, 307, 612, 919, 1531, 2450, 3981, 6431, 10412};
        lzhuf::THuffmanTree tree;
        for (int k = 0; k < 9; ++k)
            for (int n = 1; n < weights[k]; ++n)
                tree.Update(300 + k);
        return tree;
    };
    lzhuf::THuffmanTree encoder = build();
    lzhuf::THuffmanTree decoder = build();
    int longest = 0;
    for (int symbol = 0; symbol < lzhuf::kSymbols; ++symbol)
        longest = std::max(longest, encoder.CodeOf(symbol).second);
    ASSERT_GT(longest, 16);

    std::vector<int> symbols;
    for (int symbol = lzhuf::kSymbols - 1; symbol >= 0; --symbol)
        symbols.push_back(symbol);
    std::string bits;
    lzhuf::TBitWriter writer(bits);
    for (const int symbol : symbols)
        encoder.Encode(symbol, writer);
    writer.Flush();
    lzhuf::TBitReader reader(reinterpret_cast<const uint8_t*>(bits.data()), bits.size());
    for (const int symbol : symbols)
        ASSERT_EQ(decoder.Decode(reader), symbol);
}

std::string ReadDataFile(const std::string& name)
{
    std::ifstream in(std::string(ZENTOVA_TEST_DATA_DIR) + "/lzhuf/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Codings made by another implementation of the classic method. Both inputs code more than
// 0x8000 symbols, so they pass through the tree's rebuilds, which a round trip alone cannot
// check (the coder and the decoder share the tree).
TEST(LZHUFTest, MatchesIndependentCodings)
{
    const std::pair<const char*, const char*> files[] = {{"random-64k.bin", "random-64k.lzh"},
                                                         {"licences-200k.txt", "licences-200k.lzh"}};
    for (const auto& [plainName, packedName] : files) {
        const std::string plain = ReadDataFile(plainName);
        const std::string packed = ReadDataFile(packedName);
        ASSERT_FALSE(plain.empty()) << plainName;
        ASSERT_FALSE(packed.empty()) << packedName;
        const std::string ours = LZHCompress(plain);
        EXPECT_EQ(ours.size(), packed.size()) << plainName;
        const auto differ = std::mismatch(ours.begin(), ours.end(), packed.begin(), packed.end());
        EXPECT_TRUE(differ.first == ours.end() && differ.second == packed.end())
            << plainName << ": first difference at byte " << (differ.first - ours.begin());
        EXPECT_TRUE(LZHDecompress(packed) == plain) << packedName;
    }
}

} // namespace
} // namespace zentova
