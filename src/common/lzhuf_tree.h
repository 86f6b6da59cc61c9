// The adaptive Huffman tree and the bit I/O of the LZHUF codec: 314 symbols (256 bytes and 58
// match lengths) in a tree of 627 nodes kept in frequency order, rebuilt with halved frequencies
// when the root reaches 0x8000.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zentova::lzhuf {

inline constexpr int kWindow = 4096;     // N
inline constexpr int kLookAhead = 60;    // F
inline constexpr int kThreshold = 2;     // matches longer than this are coded
inline constexpr int kSymbols = 256 - kThreshold + kLookAhead; // 314
inline constexpr int kNodes = kSymbols * 2 - 1;                // 627
inline constexpr int kRoot = kNodes - 1;
inline constexpr unsigned kMaxFrequency = 0x8000;

// Writes codes most significant bit first into bytes.
class TBitWriter {
public:
    explicit TBitWriter(std::string& out) : m_out(out) {}
    // The low `length` bits of code (length ≤ 32).
    void Put(uint32_t code, int length)
    {
        m_buffer = (m_buffer << length) | code;
        m_count += length;
        while (m_count >= 8) {
            m_count -= 8;
            m_out.push_back(static_cast<char>(m_buffer >> m_count));
        }
    }
    // Pads the last byte with zero bits.
    void Flush()
    {
        if (m_count > 0)
            m_out.push_back(static_cast<char>(m_buffer << (8 - m_count)));
        m_count = 0;
    }

private:
    std::string& m_out;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

// Reads bits most significant first; past the end of the input every bit is 0.
class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int GetBit()
    {
        if (m_count == 0)
            Refill();
        const int bit = static_cast<int>(m_buffer >> 63);
        m_buffer <<= 1;
        --m_count;
        return bit;
    }
    // n ≤ 32 bits as a number, the first bit read the highest.
    uint32_t GetBits(int n)
    {
        if (m_count < n)
            Refill();
        const auto value = static_cast<uint32_t>(m_buffer >> (64 - n));
        m_buffer <<= n;
        m_count -= n;
        return value;
    }
    // Bytes taken from the input so far.
    size_t Consumed() const { return m_position; }

private:
    void Refill()
    {
        while (m_count <= 56) {
            const uint64_t byte = m_position < m_size ? m_data[m_position++] : 0;
            m_buffer |= byte << (56 - m_count);
            m_count += 8;
        }
    }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    uint64_t m_buffer = 0;
    int m_count = 0;
};

class THuffmanTree {
public:
    THuffmanTree();

    // Codes the symbol and adapts the tree to it.
    void Encode(int symbol, TBitWriter& writer);
    int Decode(TBitReader& reader);
    // The symbol's current code (root bit first, in the low bits) and its length.
    std::pair<uint32_t, int> CodeOf(int symbol) const;
    void Update(int symbol);

private:
    void Rebuild();

    std::array<uint16_t, kNodes + 1> m_frequency{}; // the extra last entry is a sentinel
    std::array<int, kNodes + kSymbols> m_parent{};  // parents of nodes, then of leaves (at kNodes + symbol)
    std::array<int, kNodes> m_child{};              // left child of a node, or kNodes + symbol for a leaf
};

// The fixed prefix code of the upper 6 bits of a match position, and its decoding table.
struct TPositionCode {
    std::array<uint8_t, 64> length{};
    std::array<uint8_t, 64> code{};       // left-aligned in 8 bits
    std::array<uint8_t, 256> decodeUpper{}; // by the next 8 bits: the upper 6 bits
    std::array<uint8_t, 256> decodeLength{};
};
const TPositionCode& PositionCode();

} // namespace zentova::lzhuf
