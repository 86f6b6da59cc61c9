// The checksum that protects every terminal packet (and, with a fixed size, the self-extracting
// file): a byte-wise sum of the data in chunks of the checksum's own size, plus the data length.
// No framing or sockets here, so programs that only need the sum can build this file alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentova {

// Largest payload (checksum plus body) that a receiver accepts.
inline constexpr std::int32_t kMaxPayloadLength = 0x2000000;

// Checksum size chosen by a sender for a body of `bodyLength` bytes: round(B * 0.1 + 1), ties to even.
std::size_t ChecksumSizeForBody(std::size_t bodyLength);
// The same size as a receiver derives it from the payload length L = S + B alone:
// round(L - (L - 1) / 1.1), ties to even. Both give the same S for every body length.
std::size_t ChecksumSizeForPayload(std::int64_t payloadLength);

// Accumulates the checksum of a byte stream that may arrive in several pieces. Byte k of the
// stream is added (modulo 256) into byte k mod S of the sum; Finish then adds the 4 little-endian
// bytes of the stream length into the first min(S, 4) sum bytes, unless the stream was empty.
class TChecksumAccumulator {
public:
    explicit TChecksumAccumulator(std::size_t size);

    void Add(const std::uint8_t* data, std::size_t count);
    void Add(std::string_view data) { Add(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()); }
    // The finished sum (S bytes); the accumulator must not be used afterwards.
    std::string Finish();

private:
    std::string m_sum;
    std::size_t m_phase = 0; // position inside the current chunk
    std::uint64_t m_length = 0;
};

// Checksum of `body` with `size` bytes (size >= 1).
std::string PacketChecksum(std::string_view body, std::size_t size);

} // namespace zentova
