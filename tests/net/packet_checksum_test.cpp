#include "net/packet_checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace zentova {
namespace {

TEST(PacketChecksumTest, SizesAgreeBetweenSenderAndReceiver)
{
    struct Case {
        std::size_t body;
        std::size_t size;
    };
    // Halves round to the even neighbour: 1.5 -> 2, 2.5 -> 2, 3.5 -> 4.
    const Case cases[] = {{0, 1}, {3, 1}, {4, 1}, {5, 2}, {15, 2}, {25, 4}, {200, 21}, {1000, 101}};
    for (const auto& c : cases) {
        EXPECT_EQ(ChecksumSizeForBody(c.body), c.size) << "body " << c.body;
        EXPECT_EQ(ChecksumSizeForPayload(static_cast<std::int64_t>(c.body + c.size)), c.size) << "body " << c.body;
    }
    for (std::size_t body = 0; body < 200000; ++body) {
        const std::size_t size = ChecksumSizeForBody(body);
        ASSERT_EQ(ChecksumSizeForPayload(static_cast<std::int64_t>(body + size)), size) << "body " << body;
    }
    EXPECT_EQ(ChecksumSizeForPayload(kMaxPayloadLength - 1 + ChecksumSizeForBody(kMaxPayloadLength - 1)),
              ChecksumSizeForBody(kMaxPayloadLength - 1));
}

TEST(PacketChecksumTest, SumsChunksAndTheLength)
{
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    std::string counting;
    for (int i = 1; i <= 25; ++i)
        counting += static_cast<char>(i);
    const Case cases[] = {
        {"empty body gives one zero byte", "", std::string(1, '\0')},
        // 3 bytes: a 1-byte sum of the bytes plus the low length byte 3.
        {"three bytes", "\x10\x20\x30", std::string(1, '\x63')},
        // Wraps modulo 256 in every byte; the length 5 lands in the first byte only.
        {"five 0xFF", std::string(5, '\xFF'), std::string("\x02\xFE", 2)},
        // 25 bytes 1..25 in chunks of 4; the length 25 adds into byte 0.
        {"counting 25", counting, std::string("\x74\x48\x4E\x54", 4)},
        // 100 bytes, S = 11: byte 0 gets ten 0xFF and the length 100, the others nine 0xFF.
        {"hundred 0xFF", std::string(100, '\xFF'), std::string(1, char(90)) + std::string(10, char(247))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PacketChecksum(c.body, ChecksumSizeForBody(c.body.size())), c.expected) << c.name;
}

TEST(PacketChecksumTest, PiecesGiveTheSameSumAsTheWhole)
{
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data += static_cast<char>(i * 37 + (i >> 3));
    for (std::size_t size : {1u, 3u, 8u, 13u, 1024u}) {
        TChecksumAccumulator pieces(size);
        std::size_t at = 0;
        for (std::size_t step = 1; at < data.size(); step = step * 3 % 1031 + 1) {
            const std::size_t count = std::min(step, data.size() - at);
            pieces.Add(std::string_view(data).substr(at, count));
            at += count;
        }
        EXPECT_EQ(pieces.Finish(), PacketChecksum(data, size)) << "size " << size;
    }
}

} // namespace
} // namespace zentova
