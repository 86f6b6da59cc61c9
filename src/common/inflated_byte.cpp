// Bit splitting in either order.
#include "common/inflated_byte.h"

namespace zentova {

// Position k of the result holds the bit of weight k in LowFirst order and of weight 7 - k in
// HighFirst: for 6, LowFirst sets positions 1 and 2, HighFirst positions 5 and 6.
std::array<bool, 8> TInflatedByte::Inflate(uint8_t value) const
{
    std::array<bool, 8> bits{};
    for (int k = 0; k < 8; ++k) {
        const int weight = m_order == TBitOrder::LowFirst ? k : 7 - k;
        bits[k] = ((value >> weight) & 1) != 0;
    }
    return bits;
}

// The inverse of Inflate under the same order, so Deflate(Inflate(v)) gives v back.
uint8_t TInflatedByte::Deflate(const std::array<bool, 8>& bits) const
{
    unsigned value = 0;
    for (int k = 0; k < 8; ++k) {
        const int weight = m_order == TBitOrder::LowFirst ? k : 7 - k;
        if (bits[k])
            value |= 1u << weight;
    }
    return static_cast<uint8_t>(value);
}

void TInflatedByte::AppendBits(std::string_view bytes, TBitArray& bits) const
{
    for (const char c : bytes) {
        const auto split = Inflate(static_cast<uint8_t>(c));
        bits.insert(bits.end(), split.begin(), split.end());
    }
}

std::string TInflatedByte::PackBits(const TBitArray& bits, size_t first, size_t count) const
{
    std::string bytes;
    // One byte per started group of 8 bits: a count of 10 gives 2 bytes, the second built from 2
    // bits and six zeros.
    for (size_t start = first; start < first + count; start += 8) {
        std::array<bool, 8> split{};
        for (size_t k = 0; k < 8; ++k) {
            const size_t index = start + k;
            split[k] = index < first + count && index < bits.size() && bits[index];
        }
        bytes.push_back(static_cast<char>(Deflate(split)));
    }
    return bytes;
}

} // namespace zentova
