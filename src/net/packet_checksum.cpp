// Packet checksum: chunked byte-wise sum plus the data length.
#include "net/packet_checksum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <utility>

namespace zentova {
namespace {

// sum[i] += data[i] (mod 256) for i < count; eight lanes at a time without carries between bytes.
void AddBytewise(std::uint8_t* sum, const std::uint8_t* data, std::size_t count)
{
    // Adds eight sum bytes at once without a carry crossing into the next byte. Each byte's low
    // seven bits are added alone, which can reach at most 0x7f + 0x7f = 0xfe and so never carries
    // out of the byte. Bit 7 is then set to the XOR of both high bits and the carry into it.
    // Example: 0xff + 0x01 gives low sum 0x7f + 0x01 = 0x80, the high-bit term (0xff ^ 0x01) &
    // 0x80 = 0x80, and 0x80 ^ 0x80 = 0x00, which is 0x100 mod 256.
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a;
        std::uint64_t b;
        // memcpy loads and stores eight bytes at any alignment without breaking aliasing rules;
        // the tail loop below handles the last count % 8 bytes one at a time.
        std::memcpy(&a, sum + i, 8);
        std::memcpy(&b, data + i, 8);
        const std::uint64_t result = ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & kHigh);
        std::memcpy(sum + i, &result, 8);
    }
    for (; i < count; ++i)
        sum[i] = static_cast<std::uint8_t>(sum[i] + data[i]);
}

} // namespace

std::size_t ChecksumSizeForBody(std::size_t bodyLength)
{
    // Rounds with the current rounding mode, ties to even by default. Examples: body 0 gives 1,
    // body 15 gives 2.5 and so 2, body 100 gives 11.
    return static_cast<std::size_t>(std::nearbyint(static_cast<double>(bodyLength) * 0.1 + 1));
}

std::size_t ChecksumSizeForPayload(std::int64_t payloadLength)
{
    const double length = static_cast<double>(payloadLength);
    // Inverts L = S + B for S. Example: B = 100 gives S = 11 and L = 111, and 111 - 110 / 1.1 =
    // 11. A negative result is clamped to 0.
    const double size = std::nearbyint(length - (length - 1) / 1.1);
    return size < 0 ? 0 : static_cast<std::size_t>(size);
}

TChecksumAccumulator::TChecksumAccumulator(std::size_t size) : m_sum(size, '\0')
{
    // The size must be at least 1 because Add takes positions modulo the size.
    assert(size >= 1);
}

void TChecksumAccumulator::Add(const std::uint8_t* data, std::size_t count)
{
    auto* sum = reinterpret_cast<std::uint8_t*>(m_sum.data());
    const std::size_t size = m_sum.size();
    m_length += count;
    while (count > 0) {
        // Each step fills at most to the end of the current chunk. Example: size 3, phase 2, count
        // 5 gives steps of 1, 3 and 1, and the phase ends at 1.
        const std::size_t step = std::min(count, size - m_phase);
        AddBytewise(sum + m_phase, data, step);
        data += step;
        count -= step;
        m_phase = (m_phase + step) % size;
    }
}

std::string TChecksumAccumulator::Finish()
{
    if (m_length > 0) {
        // Only the low 32 bits of the stream length enter the sum.
        const auto length = static_cast<std::uint32_t>(m_length);
        const std::uint8_t lengthBytes[4] = {
            static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
        // With S below 4, only the low S bytes of the length are added; S = 1 adds just the lowest
        // byte.
        AddBytewise(reinterpret_cast<std::uint8_t*>(m_sum.data()), lengthBytes, std::min<std::size_t>(m_sum.size(), 4));
    }
    // Moving the sum out leaves the accumulator's string unspecified, which is why it must not be
    // used afterwards.
    return std::move(m_sum);
}

std::string PacketChecksum(std::string_view body, std::size_t size)
{
    TChecksumAccumulator accumulator(size);
    accumulator.Add(body);
    return accumulator.Finish();
}

} // namespace zentova
