// Splitting bytes into bits and packing bit arrays back into bytes, in the key's bit order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentova {

using TBitArray = std::vector<bool>;

class TInflatedByte {
public:
    enum class TBitOrder {
        HighFirst = 1, // bit 7 (weight 128) first
        LowFirst = 2,  // bit 0 (weight 1) first: the order keys are built in
    };

    explicit TInflatedByte(TBitOrder order = TBitOrder::LowFirst) : m_order(order) {}

    std::array<bool, 8> Inflate(uint8_t value) const;
    uint8_t Deflate(const std::array<bool, 8>& bits) const;

    // Byte after byte, each in this order.
    void AppendBits(std::string_view bytes, TBitArray& bits) const;
    // A bit array of 8·n bits back into n bytes (a short tail counts as zero bits).
    std::string PackBits(const TBitArray& bits, size_t first, size_t count) const;

private:
    TBitOrder m_order;
};

} // namespace zentova
