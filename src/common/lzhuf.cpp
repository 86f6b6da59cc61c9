// LZHUF: the LZSS binary-tree match finder and the coder and decoder around the Huffman tree.
#include "common/lzhuf.h"

#include "common/lzhuf_tree.h"

#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zentova {

using namespace lzhuf;

namespace {

// One past the last window position; m_parent and m_left have an entry at this index, so writes
// through a missing child land there instead of in a node.
constexpr int kNil = kWindow; // "no node" in the match trees

// How many of bytes 1 … F-1 of a and b agree, counted from 1; F when all do. Eight bytes are
// compared at a time.
inline int CommonLength(const uint8_t* a, const uint8_t* b)
{
    // Byte 0 is not compared: every string in one tree already shares its first byte.
    int i = 1;
    while (i + 8 <= kLookAhead) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) {
            const uint64_t diff = x ^ y;
            // The first differing byte in memory is the lowest-order byte of the word on
            // little-endian machines and the highest-order on big-endian; the bit count over 8 is
            // its offset, so a first difference at a + 3 puts diff bits in 16…23 and returns 1 + 2
            // = 3.
            if constexpr (std::endian::native == std::endian::little)
                return i + std::countr_zero(diff) / 8;
            else
                return i + std::countl_zero(diff) / 8;
        }
        i += 8;
    }
    while (i < kLookAhead && a[i] == b[i])
        ++i;
    return i;
}

// The longest and, among equally long, nearest earlier string in the window for the string at
// position r, found through one binary tree per first byte; positions are inserted as the window
// moves and removed when they fall out of it.
class TMatchFinder {
public:
    // 8 spare zero bytes let the comparison read whole words up to the end of the look-ahead.
    TMatchFinder() : m_text(kWindow + kLookAhead - 1 + 8, 0), m_left(kWindow + 1), m_right(kWindow + 257), m_parent(kWindow + 1)
    {
        // Entries kWindow + 1 … kWindow + 256 of m_right are the roots of the 256 trees, one per
        // first byte, and start empty; every window position starts outside any tree.
        for (int i = kWindow + 1; i <= kWindow + 256; ++i)
            m_right[i] = kNil;
        for (int i = 0; i < kWindow; ++i)
            m_parent[i] = kNil;
    }

    std::vector<uint8_t>& Text() { return m_text; }
    int matchLength = 0;
    int matchPosition = 0; // distance - 1

    void Insert(int r)
    {
        int cmp = 1;
        const uint8_t* key = &m_text[r];
        // cmp starts positive, so the first step goes to the root's right child, the only child a
        // root ever has.
        int p = kWindow + 1 + key[0];
        m_right[r] = m_left[r] = kNil;
        matchLength = 0;
        for (;;) {
            if (cmp >= 0) {
                if (m_right[p] != kNil)
                    p = m_right[p];
                else {
                    m_right[p] = r;
                    m_parent[r] = p;
                    return;
                }
            } else {
                if (m_left[p] != kNil)
                    p = m_left[p];
                else {
                    m_left[p] = r;
                    m_parent[r] = p;
                    return;
                }
            }
            // A common length of F is a full match and leaves cmp unchanged; the loop then breaks
            // below, as matchLength reaches F.
            const int i = CommonLength(key, &m_text[p]);
            if (i < kLookAhead)
                cmp = key[i] - m_text[p + i];
            if (i > kThreshold) {
                // The distance minus one, modulo the window: r = 100 and p = 90 give 9.
                const int position = ((r - p) & (kWindow - 1)) - 1;
                if (i > matchLength) {
                    matchPosition = position;
                    if ((matchLength = i) >= kLookAhead)
                        break;
                }
                // Among equally long matches the smaller position, the nearer string, is kept.
                if (i == matchLength && position < matchPosition)
                    matchPosition = position;
            }
        }
        // A full-length match: the new position takes the old one's place in the tree.
        m_parent[r] = m_parent[p];
        // r takes over p's children and parent link, and p is marked outside the trees, so a later
        // Delete of p does nothing.
        m_left[r] = m_left[p];
        m_right[r] = m_right[p];
        m_parent[m_left[p]] = r;
        m_parent[m_right[p]] = r;
        if (m_right[m_parent[p]] == p)
            m_right[m_parent[p]] = r;
        else
            m_left[m_parent[p]] = r;
        m_parent[p] = kNil;
    }

    void Delete(int p)
    {
        // A position never inserted, or replaced after a full match, is in no tree.
        if (m_parent[p] == kNil)
            return;
        int q;
        if (m_right[p] == kNil)
            q = m_left[p];
        else if (m_left[p] == kNil)
            q = m_right[p];
        else {
            // With two children, p's predecessor q, the rightmost node of its left subtree, is
            // unlinked and takes p's place; when the left child has no right child it is that
            // predecessor and keeps its own left subtree.
            q = m_left[p];
            if (m_right[q] != kNil) {
                do
                    q = m_right[q];
                while (m_right[q] != kNil);
                m_right[m_parent[q]] = m_left[q];
                m_parent[m_left[q]] = m_parent[q];
                m_left[q] = m_left[p];
                m_parent[m_left[p]] = q;
            }
            m_right[q] = m_right[p];
            m_parent[m_right[p]] = q;
        }
        m_parent[q] = m_parent[p];
        if (m_right[m_parent[p]] == p)
            m_right[m_parent[p]] = q;
        else
            m_left[m_parent[p]] = q;
        m_parent[p] = kNil;
    }

private:
    // The window, followed by a copy of its first F - 1 bytes so that strings can be compared
    // across the wrap. Bytes not yet read stay 0.
    std::vector<uint8_t> m_text;
    // Node numbers stay below 4,353, so 16 bits keep the trees small enough for the fastest cache.
    std::vector<uint16_t> m_left, m_right, m_parent;
};

void EncodePosition(int position, TBitWriter& writer)
{
    // The upper 6 bits go through the table's variable-length code, stored left-aligned in 8 bits
    // and shifted down to its length; the lower 6 bits follow as they are.
    const TPositionCode& table = PositionCode();
    const int upper = position >> 6;
    writer.Put(table.code[upper] >> (8 - table.length[upper]), table.length[upper]);
    writer.Put(static_cast<uint32_t>(position & 0x3F), 6);
}

int DecodePosition(TBitReader& reader)
{
    const TPositionCode& table = PositionCode();
    // The table is indexed by the next 8 bits, which hold the upper code and the first 8 - length
    // plain bits, so length - 2 more bits complete the six in the low bits of bits: with length 3,
    // 3 code bits, 5 plain bits and 1 more read.
    const uint32_t first = reader.GetBits(8);
    const int extra = table.decodeLength[first] - 2;
    const uint32_t bits = first << extra | reader.GetBits(extra);
    return table.decodeUpper[first] << 6 | static_cast<int>(bits & 0x3F);
}

void AppendLength(std::string& out, uint32_t length)
{
    // Least significant byte first; Decompress reads it back from the last 4 bytes.
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>(length >> (8 * k)));
}

// Most plain bytes one coded byte can give: a match of 60 bytes costs at least 10 bits.
constexpr uint64_t kMostBytesPerCodedByte = 8 * kLookAhead / 10;

} // namespace

void TCustom_lzh::SetInput(const void* data, size_t length)
{
    // Only the pointer is kept, so the data must outlive the following Compress or Decompress.
    m_input = static_cast<const uint8_t*>(data);
    m_length = length;
}

bool TCustom_lzh::Fail(const std::string& message)
{
    m_lastError = message;
    return false;
}

bool TCustom_lzh::Compress()
{
    m_lastError.clear();
    m_output.Clear();
    m_consumed = 0;
    // The length goes into a 32-bit trailer, so longer input cannot be recorded.
    if (m_length > 0xFFFFFFFFu)
        return Fail("LZH : Input of " + std::to_string(m_length) + " bytes is too long to compress");
    try {
        std::string out;
        out.reserve(m_length / 2 + 16);
        if (m_length > 0) {
            auto finder = std::make_unique<TMatchFinder>();
            auto tree = std::make_unique<THuffmanTree>();
            TBitWriter writer(out);
            std::vector<uint8_t>& text = finder->Text();
            size_t next = 0;
            // Reports progress after every byte read; false at the end of the input.
            auto read = [&](int& c) {
                if (next >= m_length)
                    return false;
                c = m_input[next++];
                m_consumed = static_cast<int64_t>(next);
                if (m_onProgress)
                    m_onProgress(Remaining());
                return true;
            };

            int s = 0;
            // The window before r is filled with spaces, as Decompress fills it, so matches into
            // that area copy the same bytes on both sides.
            int r = kWindow - kLookAhead;
            for (int i = s; i < r; ++i)
                text[i] = ' ';
            int length = 0;
            int c = 0;
            while (length < kLookAhead && read(c))
                text[r + length++] = static_cast<uint8_t>(c);
            // The F space strings just before r are inserted so the first input can match them;
            // Insert(r) then finds the first match.
            for (int i = 1; i <= kLookAhead; ++i)
                finder->Insert(r - i);
            finder->Insert(r);
            do {
                // Near the end a match may reach past the bytes left in the look-ahead and is cut
                // to them.
                if (finder->matchLength > length)
                    finder->matchLength = length;
                // Matches of kThreshold bytes or fewer go out as a literal, and the window
                // advances by one byte.
                if (finder->matchLength <= kThreshold) {
                    finder->matchLength = 1;
                    tree->Encode(text[r], writer);
                } else {
                    // Match codes follow the 256 literals: a length of kThreshold + 1 gives code
                    // 256.
                    tree->Encode(255 - kThreshold + finder->matchLength, writer);
                    EncodePosition(finder->matchPosition, writer);
                }
                const int lastMatchLength = finder->matchLength;
                int i = 0;
                // Per byte of the match: the oldest position s leaves the trees before its byte is
                // overwritten, the first F - 1 bytes are mirrored past the window end for wrapped
                // comparisons, and the string at r is inserted.
                for (; i < lastMatchLength && read(c); ++i) {
                    finder->Delete(s);
                    text[s] = static_cast<uint8_t>(c);
                    if (s < kLookAhead - 1)
                        text[s + kWindow] = static_cast<uint8_t>(c);
                    s = (s + 1) & (kWindow - 1);
                    r = (r + 1) & (kWindow - 1);
                    finder->Insert(r);
                }
                // At the end of the input the look-ahead shrinks; the match found last stays
                // in force for the positions no longer inserted.
                while (i++ < lastMatchLength) {
                    // Without new bytes the window still advances; nothing is inserted once the
                    // look-ahead is empty, and the outer loop ends when length reaches 0.
                    finder->Delete(s);
                    s = (s + 1) & (kWindow - 1);
                    r = (r + 1) & (kWindow - 1);
                    if (--length)
                        finder->Insert(r);
                }
            } while (length > 0);
            writer.Flush();
        }
        // Empty input gives only this trailer.
        AppendLength(out, static_cast<uint32_t>(m_length));
        m_output.SetBytes(std::move(out));
    } catch (const std::bad_alloc&) {
        m_output.Clear();
        return Fail(kLZHMemoryError);
    }
    return true;
}

bool TCustom_lzh::Decompress()
{
    m_lastError.clear();
    m_output.Clear();
    m_consumed = 0;
    if (m_length <= 4)
        return Fail("LZH : Compressed data must be longer than 4 bytes, not " + std::to_string(m_length));
    const size_t coded = m_length - 4;
    const uint32_t length = static_cast<uint32_t>(m_input[coded]) | static_cast<uint32_t>(m_input[coded + 1]) << 8 |
                            static_cast<uint32_t>(m_input[coded + 2]) << 16 |
                            static_cast<uint32_t>(m_input[coded + 3]) << 24;
    // Checked before the output is allocated: with a look-ahead of 60 each coded byte gives at
    // most 48 bytes, so 10 coded bytes can claim at most 480.
    if (length > coded * kMostBytesPerCodedByte)
        return Fail("LZH : Compressed data is damaged: " + std::to_string(coded) + " coded bytes cannot give " +
                    std::to_string(length) + " bytes");
    try {
        std::string out(length, '\0');
        auto tree = std::make_unique<THuffmanTree>();
        std::vector<uint8_t> text(kWindow, 0);
        for (int i = 0; i < kWindow - kLookAhead; ++i)
            text[static_cast<size_t>(i)] = ' ';
        TBitReader reader(m_input, coded);
        size_t lastConsumed = 0;
        int r = kWindow - kLookAhead;
        size_t count = 0;
        while (count < length) {
            const int c = tree->Decode(reader);
            if (c < 256) {
                out[count++] = static_cast<char>(c);
                text[static_cast<size_t>(r)] = static_cast<uint8_t>(c);
                r = (r + 1) & (kWindow - 1);
            } else {
                // position is the distance minus one; copying byte by byte lets a match overlap
                // what it writes, so a distance of 1 repeats the last byte.
                const int from = (r - DecodePosition(reader) - 1) & (kWindow - 1);
                const int matchLength = c - 255 + kThreshold;
                // A match running past the recorded length is cut at it.
                for (int k = 0; k < matchLength && count < length; ++k) {
                    const uint8_t byte = text[static_cast<size_t>((from + k) & (kWindow - 1))];
                    out[count++] = static_cast<char>(byte);
                    text[static_cast<size_t>(r)] = byte;
                    r = (r + 1) & (kWindow - 1);
                }
            }
            // Progress is reported only when the reader has moved on to a new input byte.
            if (reader.Consumed() != lastConsumed) {
                lastConsumed = reader.Consumed();
                m_consumed = static_cast<int64_t>(lastConsumed);
                if (m_onProgress)
                    m_onProgress(Remaining());
            }
        }
        // On success the whole input counts as consumed, trailer included.
        m_consumed = static_cast<int64_t>(m_length);
        m_output.SetBytes(std::move(out));
    } catch (const std::bad_alloc&) {
        m_output.Clear();
        return Fail(kLZHMemoryError);
    }
    return true;
}

// Raises ELZHError with the codec's message instead of returning false.
std::string LZHCompress(std::string_view plain)
{
    TCustom_lzh codec;
    codec.SetInput(plain);
    if (!codec.Compress())
        throw ELZHError(codec.LastError());
    return codec.Output().TakeBytes();
}

std::string LZHDecompress(std::string_view packed)
{
    TCustom_lzh codec;
    codec.SetInput(packed);
    if (!codec.Decompress())
        throw ELZHError(codec.LastError());
    return codec.Output().TakeBytes();
}

} // namespace zentova
