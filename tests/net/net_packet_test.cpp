/*
 * Checks the packet framing helpers. FramePacket puts a 4-byte length before a checksum whose size
 * grows with the body. Given an alignment key, it first scrambles the body into 64-byte blocks.
 * ValidatePayload reverses this in place: it checks and strips the checksum and, with a key,
 * unscrambles. The tests cover round trips, refusal of damaged payloads, case-insensitive matching
 * of the version packet text, and how NetKey shifts a base text by a version's digits.
 */
#include "common/alignment_key.h"
#include "net/net_key.h"
#include "net/net_packet.h"

#include <gtest/gtest.h>

#include <string>

namespace zentova {
namespace {

// The same key scrambles and unscrambles, so every keyed round trip here uses this one helper.
TAlignmentKey TestKey()
{
    TAlignmentKey key;
    key.SetKeyString("K3Y4TESTS0");
    return key;
}

TEST(NetPacketTest, FramesBodiesWithLengthAndChecksum)
{
    // An empty body is a one-byte payload holding a zero checksum.
    EXPECT_EQ(FramePacket("", nullptr), std::string("\x01\x00\x00\x00\x00", 5));

    struct Case {
        std::size_t body;
        std::int32_t payload;
        std::size_t checksum;
    };
    // Each case pairs a body size with its expected payload length and checksum size: a 25-byte
    // body takes a 4-byte checksum, making a 29-byte payload, and 1000 bytes take 101, making
    // 1101.
    for (const Case& c : {Case{3, 4, 1}, Case{5, 7, 2}, Case{15, 17, 2}, Case{25, 29, 4}, Case{1000, 1101, 101}}) {
        const std::string body(c.body, 'x');
        const std::string packet = FramePacket(body, nullptr);
        ASSERT_EQ(packet.size(), 4 + static_cast<std::size_t>(c.payload)) << c.body;
        EXPECT_EQ(ReadPacketLength(packet.data()), c.payload) << c.body;
        EXPECT_EQ(packet.substr(4, c.checksum), PacketChecksum(body, c.checksum)) << c.body;
        EXPECT_EQ(packet.substr(4 + c.checksum), body) << c.body;

        std::string payload = packet.substr(4);
        // The payload is rewritten in place, so after a checksum match only the body is left.
        ASSERT_TRUE(ValidatePayload(payload, nullptr)) << c.body;
        EXPECT_EQ(payload, body);
    }
}

TEST(NetPacketTest, ScrambledBodiesTravelAndComeBack)
{
    const TAlignmentKey key = TestKey();
    // Bodies of one repeated byte look the same scrambled, so the long ones count upwards.
    auto counting = [](std::size_t size) {
        std::string text(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            text[i] = static_cast<char>(i * 7 + (i >> 8));
        return text;
    };
    for (const std::string& body : {std::string(), std::string("hello"), counting(200), counting(70000)}) {
        const std::string packet = FramePacket(body, &key);
        // The scrambled image is whole 64-byte blocks plus its 4-byte length.
        const std::size_t image = (body.size() + 63) / 64 * 64 + 4;
        // For a 200-byte body the image is 4 * 64 + 4 = 260, and the prefix adds the checksum size
        // for 260 bytes. An empty body still gives a 4-byte image.
        ASSERT_EQ(ReadPacketLength(packet.data()), static_cast<std::int32_t>(image + ChecksumSizeForBody(image)));
        // Only a full 64-byte block is searched for, since a short body could turn up in the
        // scrambled bytes by chance.
        if (body.size() >= 64) {
            EXPECT_EQ(packet.find(body.substr(0, 64)), std::string::npos) << "body travels in the clear";
        }
        std::string payload = packet.substr(4);
        ASSERT_TRUE(ValidatePayload(payload, &key)) << body.size();
        EXPECT_EQ(payload, body);
        // Without the key the payload only loses its checksum: still scrambled.
        std::string unkeyed = packet.substr(4);
        ASSERT_TRUE(ValidatePayload(unkeyed, nullptr));
        EXPECT_EQ(unkeyed.size(), image);
    }
}

TEST(NetPacketTest, RejectsDamagedPayloads)
{
    const TAlignmentKey key = TestKey();
    const std::string plain = FramePacket("some message body", nullptr).substr(4);
    const std::string keyed = FramePacket("some message body", &key).substr(4);
    // A scrambled image whose length trailer claims more than its blocks hold, with a valid checksum.
    std::string image(64, 'q');
    image += std::string("\xff\x00\x00\x00", 4);
    // The checksum is computed over the faulty image itself, so under the key only the
    // unscrambling step can refuse it.
    const std::string badImage = PacketChecksum(image, ChecksumSizeForBody(image.size())) + image;

    struct Case {
        const char* name;
        std::string payload;
        const TAlignmentKey* key;
    };
    std::string flippedChecksum = plain;
    // The first byte lies in the checksum, while the last byte flipped below belongs to the body.
    flippedChecksum[0] ^= 1;
    std::string flippedBody = plain;
    flippedBody.back() ^= 0x40;
    std::string flippedKeyed = keyed;
    flippedKeyed[10] ^= 2;
    const Case cases[] = {
        {"empty payload", "", nullptr},
        {"checksum byte changed", flippedChecksum, nullptr},
        {"body byte changed", flippedBody, nullptr},
        {"scrambled byte changed", flippedKeyed, &key},
        {"body cut short", plain.substr(0, plain.size() - 1), nullptr},
        {"image that does not unscramble", badImage, &key},
    };
    for (const auto& c : cases) {
        // The payload is copied because ValidatePayload may change it.
        std::string payload = c.payload;
        EXPECT_FALSE(ValidatePayload(payload, c.key)) << c.name;
    }
    std::string unkeyedImage = badImage;
    EXPECT_TRUE(ValidatePayload(unkeyedImage, nullptr)) << "the checksum itself is sound";
}

TEST(NetPacketTest, VersionTextMatchesInAnyCase)
{
    std::string lower(kVersionPacketText);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsVersionPacketText(kVersionPacketText));
    EXPECT_TRUE(IsVersionPacketText(lower));
    // Matching ignores case but not length, so a missing first character or an extra space fails.
    EXPECT_FALSE(IsVersionPacketText(lower.substr(1)));
    EXPECT_FALSE(IsVersionPacketText(lower + " "));
    EXPECT_FALSE(IsVersionPacketText("NetSet:Version2:"));
}

TEST(NetPacketTest, NetKeyMovesTheBaseTextByTheVersionDigits)
{
    struct Case {
        const char* version;
        std::string expected;
    };
    // "2.5.0.1" gives 2501, which is 197 modulo 256: 'A' (65) + 197 wraps to 6.
    const Case cases[] = {
        {"1.2", "MNOPQRSTUV"},
        {"", "ABCDEFGHIJ"},
        {"2.5.0.1", "\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"},
        {"25.6", "ABCDEFGHIJ"},
    };
    // The version's digits form one number taken modulo 256 and added to each byte: "1.2" gives
    // 12, moving 'A' to 'M', while "25.6" gives 256, which wraps to 0.
    for (const auto& c : cases)
        EXPECT_EQ(NetKey("ABCDEFGHIJ", c.version), c.expected) << c.version;
    // The one-argument form yields ten characters, and different versions give different keys.
    EXPECT_EQ(NetKey("1.0.0.0").size(), 10u);
    EXPECT_NE(NetKey("1.0.0.0"), NetKey("1.0.0.1"));
}

} // namespace
} // namespace zentova
