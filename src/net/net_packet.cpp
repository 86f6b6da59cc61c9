// Framing, checksum and scrambling of terminal packets.
#include "net/net_packet.h"

#include "common/bit_scrambler.h"

#include <algorithm>
#include <cctype>

namespace zentova {

bool IsVersionPacketText(std::string_view body)
{
    // The length is compared first, so std::equal never reads past the end of kVersionPacketText.
    // Each byte is lowered as an unsigned char, so bytes above 127 never reach std::tolower as
    // negative values.
    return body.size() == kVersionPacketText.size() &&
           std::equal(body.begin(), body.end(), kVersionPacketText.begin(), [](unsigned char a, unsigned char b) {
               return std::tolower(a) == std::tolower(b);
           });
}

std::int32_t ReadPacketLength(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Lowest byte first: 01 00 00 00 reads as 1. 00 00 00 80 is 0x80000000, which turns negative
    // as int32, and a reader that checks for a negative length refuses it.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

void AppendPacketLength(std::string& packet, std::int32_t length)
{
    const auto value = static_cast<std::uint32_t>(length);
    // Writes the lowest byte first, the order ReadPacketLength expects.
    for (int shift = 0; shift < 32; shift += 8)
        packet.push_back(static_cast<char>(value >> shift));
}

std::string FramePacket(std::string_view body, const TAlignmentKey* key)
{
    std::string scrambled;
    if (key) {
        // Scrambling comes first, so the checksum covers the bytes that actually travel.
        scrambled = UnalignBits(body, *key);
        body = scrambled;
    }
    const std::size_t checksumSize = ChecksumSizeForBody(body.size());
    std::string packet;
    packet.reserve(kPacketLengthBytes + checksumSize + body.size());
    // The prefix counts the checksum and the body but not its own 4 bytes.
    AppendPacketLength(packet, static_cast<std::int32_t>(checksumSize + body.size()));
    packet += PacketChecksum(body, checksumSize);
    packet += body;
    return packet;
}

bool ValidatePayload(std::string& payload, const TAlignmentKey* key)
{
    // The receiver knows only the payload length, so the checksum size must follow from it. A size
    // of zero, or a payload shorter than the checksum, is refused.
    const std::size_t checksumSize = ChecksumSizeForPayload(static_cast<std::int64_t>(payload.size()));
    if (payload.size() < checksumSize || checksumSize == 0)
        return false;
    const std::string_view body = std::string_view(payload).substr(checksumSize);
    if (PacketChecksum(body, checksumSize) != std::string_view(payload).substr(0, checksumSize))
        return false;
    if (!key) {
        // With no key, the body is kept in place by dropping the leading checksum bytes.
        payload.erase(0, checksumSize);
        return true;
    }
    std::string plain;
    // `body` views `payload`, so the unscrambled bytes go to a separate string. `payload` is
    // replaced only after AlignBits succeeds.
    if (!AlignBits(body, plain, *key))
        return false;
    payload = std::move(plain);
    return true;
}

} // namespace zentova
