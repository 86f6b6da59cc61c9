// Adaptive Huffman tree of LZHUF: start, update with node exchange, rebuild, code and decode.
#include "common/lzhuf_tree.h"

#include <cstring>

namespace zentova::lzhuf {

THuffmanTree::THuffmanTree()
{
    for (int i = 0; i < kSymbols; ++i) {
        m_frequency[i] = 1;
        m_child[i] = i + kNodes;
        m_parent[i + kNodes] = i;
    }
    // Internal nodes pair up the nodes before them in order.
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
        m_frequency[j] = static_cast<uint16_t>(m_frequency[i] + m_frequency[i + 1]);
        m_child[j] = i;
        m_parent[i] = m_parent[i + 1] = j;
    }
    m_frequency[kNodes] = 0xFFFF;
    m_parent[kRoot] = 0;
}

void THuffmanTree::Rebuild()
{
    // Gather the leaves at the front with halved frequencies (rounded up).
    int j = 0;
    for (int i = 0; i < kNodes; ++i)
        if (m_child[i] >= kNodes) {
            m_frequency[j] = static_cast<uint16_t>((m_frequency[i] + 1) / 2);
            m_child[j] = m_child[i];
            ++j;
        }
    // Join pairs from the front, inserting each new node where its frequency keeps the order.
    for (int i = 0, node = kSymbols; node < kNodes; i += 2, ++node) {
        const unsigned f = static_cast<unsigned>(m_frequency[i]) + m_frequency[i + 1];
        m_frequency[node] = static_cast<uint16_t>(f);
        int k = node - 1;
        while (f < m_frequency[k])
            --k;
        ++k;
        const size_t moved = static_cast<size_t>(node - k);
        std::memmove(&m_frequency[k + 1], &m_frequency[k], moved * sizeof m_frequency[0]);
        m_frequency[k] = static_cast<uint16_t>(f);
        std::memmove(&m_child[k + 1], &m_child[k], moved * sizeof m_child[0]);
        m_child[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
        const int k = m_child[i];
        if (k >= kNodes)
            m_parent[k] = i;
        else
            m_parent[k] = m_parent[k + 1] = i;
    }
}

void THuffmanTree::Update(int symbol)
{
    if (m_frequency[kRoot] == kMaxFrequency)
        Rebuild();
    int c = m_parent[symbol + kNodes];
    do {
        const unsigned k = ++m_frequency[c];
        // When the order is broken, exchange the node with the last one of lower frequency.
        if (k > m_frequency[c + 1]) {
            int l = c + 1;
            while (k > m_frequency[++l]) {
            }
            --l;
            m_frequency[c] = m_frequency[l];
            m_frequency[l] = static_cast<uint16_t>(k);

            const int i = m_child[c];
            m_parent[i] = l;
            if (i < kNodes)
                m_parent[i + 1] = l;

            const int j = m_child[l];
            m_child[l] = i;
            m_parent[j] = c;
            if (j < kNodes)
                m_parent[j + 1] = c;
            m_child[c] = j;

            c = l;
        }
        c = m_parent[c];
    } while (c != 0);
}

std::pair<uint32_t, int> THuffmanTree::CodeOf(int symbol) const
{
    // From the leaf up: an odd node index is the second child, a 1 bit. The frequency limit
    // keeps the tree far shallower than 32 levels.
    uint32_t code = 0;
    int length = 0;
    int k = m_parent[symbol + kNodes];
    do {
        code |= static_cast<uint32_t>(k & 1) << length;
        ++length;
        k = m_parent[k];
    } while (k != kRoot);
    return {code, length};
}

void THuffmanTree::Encode(int symbol, TBitWriter& writer)
{
    const auto [code, length] = CodeOf(symbol);
    writer.Put(code, length);
    Update(symbol);
}

int THuffmanTree::Decode(TBitReader& reader)
{
    int c = m_child[kRoot];
    while (c < kNodes)
        c = m_child[c + reader.GetBit()];
    c -= kNodes;
    Update(c);
    return c;
}

const TPositionCode& PositionCode()
{
    static const TPositionCode table = [] {
        // A canonical prefix code: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
        TPositionCode t;
        const int counts[] = {1, 3, 8, 12, 24, 16};
        int upper = 0;
        unsigned next = 0;
        for (int length = 3; length <= 8; ++length)
            for (int n = 0; n < counts[length - 3]; ++n, ++upper) {
                t.length[upper] = static_cast<uint8_t>(length);
                t.code[upper] = static_cast<uint8_t>(next);
                for (unsigned byte = next; byte < next + (1u << (8 - length)); ++byte) {
                    t.decodeUpper[byte] = static_cast<uint8_t>(upper);
                    t.decodeLength[byte] = static_cast<uint8_t>(length);
                }
                next += 1u << (8 - length);
            }
        return t;
    }();
    return table;
}

} // namespace zentova::lzhuf
