// Block-wise restore on read and restore-patch-scramble on write of a scrambled image.
#include "common/encrypted_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zentova {

namespace {

// Rounded to the nearest whole percent; a total of zero or less is reported as done.
int PercentOf(int64_t done, int64_t total)
{
    return total <= 0 ? 100 : static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / total));
}

// Blocks restored per read of the inner stream.
int64_t BlocksPerRead(int64_t blockSize) { return std::max<int64_t>(1, 65536 / blockSize); }

} // namespace

TEncryptedStream::TEncryptedStream(TStream& inner, TStreamAccess access, const TAlignmentKey& key)
    : m_inner(inner), m_access(access), m_key(key)
{
    // The size comes from the trailer; an image whose trailer fails the checks reads as empty.
    m_size = ReadSlaveSize();
}

void TEncryptedStream::Report(int percent) const
{
    if (m_onProgress)
        m_onProgress(percent);
}

// The image holds whole blocks of GetHorizontalStrength bytes followed by a 4-byte little-endian
// length of the plain content.
int64_t TEncryptedStream::ReadSlaveSize()
{
    const int64_t innerSize = m_inner.GetSize();
    if (innerSize < 4)
        return 0;
    uint8_t trailer[4];
    m_inner.SetPosition(innerSize - 4);
    m_inner.ReadBuffer(trailer, 4);
    // Read through int32, so a stored length of 2^31 or more turns negative and is rejected below.
    const auto length = static_cast<int64_t>(static_cast<int32_t>(
        trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24));
    const int64_t block = m_key.GetHorizontalStrength();
    // A byte count (the area before the trailer), not a number of blocks.
    const int64_t blocks = innerSize - 4;
    // Example: block 16 and inner size 36 leave 32 bytes of blocks, so lengths 16 through 32 pass
    // this check.
    if (length < 0 || length > blocks || length < blocks - block)
        return 0;
    // The blocks that cover the length must all be there, or reads would run past the image.
    if ((length + block - 1) / block * block > blocks)
        return 0;
    return length;
}

void TEncryptedStream::SetSlaveSize(int64_t size)
{
    const int64_t block = m_key.GetHorizontalStrength();
    // Example: size 20 with block 16 gives 32 + 4 = 36 bytes; size 0 gives the 4-byte trailer
    // alone.
    const int64_t imageSize = (size + block - 1) / block * block + 4;
    m_inner.SetSize(imageSize);
    // Written little-endian, matching ReadSlaveSize; Write and SetSize keep the size within the
    // int32 range.
    const auto value = static_cast<uint32_t>(size);
    const uint8_t trailer[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    m_inner.SetPosition(imageSize - 4);
    m_inner.WriteBuffer(trailer, 4);
}

int64_t TEncryptedStream::Read(void* buffer, int64_t count)
{
    // A read at or past the end returns 0.
    if (count <= 0 || m_position >= m_size)
        return 0;
    count = std::min(count, m_size - m_position);
    const int64_t block = m_key.GetHorizontalStrength();
    const int64_t first = m_position / block;
    // One past the last block touched by the read.
    const int64_t end = (m_position + count + block - 1) / block;
    const int64_t chunkLimit = BlocksPerRead(block);
    // Holds at most one chunk of blocks, so memory stays near 64 KiB however large count is.
    std::vector<uint8_t> scrambled(static_cast<size_t>(std::min(end - first, chunkLimit) * block));
    std::vector<uint8_t> plain(static_cast<size_t>(block));
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t copied = 0;
    const bool ofStream = m_progressScale == TProgressScale::OfStream;
    Report(ofStream ? PercentOf(m_position, m_size) : 0);
    for (int64_t chunk = first; chunk < end; chunk += chunkLimit) {
        const int64_t blocks = std::min(end - chunk, chunkLimit);
        m_inner.SetPosition(chunk * block);
        m_inner.ReadBuffer(scrambled.data(), blocks * block);
        for (int64_t b = 0; b < blocks; ++b) {
            const int64_t blockStart = (chunk + b) * block;
            const int64_t from = std::max(m_position, blockStart);
            const int64_t to = std::min(m_position + count, blockStart + block);
            RestoreBlock(scrambled.data() + b * block, plain.data(), m_key);
            // Example: block 16, position 10, count 20 gives first 0 and end 2; block 0 copies
            // bytes 10..15 into out[0..6) and block 1 copies bytes 16..29 into out[6..20).
            std::memcpy(out + (from - m_position), plain.data() + (from - blockStart), static_cast<size_t>(to - from));
            copied += to - from;
            // With OfStream the percent is the position within the whole stream; otherwise it is
            // the share of this read.
            Report(ofStream ? PercentOf(m_position + copied, m_size) : PercentOf(copied, count));
        }
    }
    m_position += count;
    return count;
}

int64_t TEncryptedStream::Write(const void* buffer, int64_t count)
{
    if (ReadOnly() || count <= 0)
        return 0;
    const int64_t oldSize = m_size;
    const int64_t newSize = std::max(oldSize, m_position + count);
    // The trailer stores a signed 32-bit length, hence this limit.
    if (newSize > std::numeric_limits<int32_t>::max())
        throw ERangeError("A scrambled stream cannot hold more than 2147483647 bytes");
    const int64_t block = m_key.GetHorizontalStrength();
    // Blocks below this index hold content and are restored before patching; blocks at or past it
    // start as zeros.
    const int64_t existing = (oldSize + block - 1) / block;
    // A write past the end also covers the gap from the old end, which becomes zeros.
    const int64_t coverFrom = std::min(m_position, oldSize);
    const int64_t first = coverFrom / block;
    const int64_t end = (m_position + count + block - 1) / block;
    const int64_t total = end - first;
    const auto* in = static_cast<const uint8_t*>(buffer);
    std::vector<uint8_t> plain(static_cast<size_t>(total * block), 0);
    std::vector<uint8_t> scrambled(static_cast<size_t>(block));

    Report(0);
    for (int64_t b = first; b < end; ++b) {
        if (b < existing) {
            m_inner.SetPosition(b * block);
            m_inner.ReadBuffer(scrambled.data(), block);
            RestoreBlock(scrambled.data(), plain.data() + (b - first) * block, m_key);
        }
        // Reading fills the first half of the progress range, writing the second.
        Report(PercentOf(b - first + 1, 2 * total));
    }
    const int64_t base = first * block;
    // Example: block 16, oldSize 20, position 40, count 8 gives first 1, end 3 and base 16; block
    // 1 is restored and block 2 stays zero. The fill clears plain[4..24), the old padding plus the
    // gap, and the data lands in plain[24..32).
    if (m_position > oldSize)
        std::fill(plain.begin() + (oldSize - base), plain.begin() + (m_position - base), 0);
    std::memcpy(plain.data() + (m_position - base), in, static_cast<size_t>(count));
    // Every covered block is scrambled and written back whole, including bytes outside the written
    // range.
    for (int64_t b = first; b < end; ++b) {
        ScrambleBlock(plain.data() + (b - first) * block, scrambled.data(), m_key);
        m_inner.SetPosition(b * block);
        m_inner.WriteBuffer(scrambled.data(), block);
        Report(PercentOf(total + b - first + 1, 2 * total));
    }
    m_position += count;
    // The trailer is rewritten only when the size grows, after the blocks, so trailer bytes
    // overwritten by new blocks at the old image end are replaced.
    if (newSize != oldSize) {
        SetSlaveSize(newSize);
        m_size = newSize;
    }
    return count;
}

void TEncryptedStream::SetSize(int64_t size)
{
    if (ReadOnly())
        throw EStreamError("Cannot resize a read-only scrambled stream");
    // The same signed 32-bit limit that Write enforces.
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        throw ERangeError("Bad size for a scrambled stream: " + std::to_string(size));
    const int64_t block = m_key.GetHorizontalStrength();
    // Shrinking, or growing from a size that ends on a block boundary, needs no clearing.
    if (size > m_size && m_size % block != 0) {
        // The padding after the old end would otherwise show up as content: clear it.
        std::vector<uint8_t> scrambled(static_cast<size_t>(block)), plain(static_cast<size_t>(block));
        // Start of the partially used last block.
        const int64_t last = m_size / block * block;
        m_inner.SetPosition(last);
        m_inner.ReadBuffer(scrambled.data(), block);
        RestoreBlock(scrambled.data(), plain.data(), m_key);
        std::fill(plain.begin() + (m_size - last), plain.end(), 0);
        ScrambleBlock(plain.data(), scrambled.data(), m_key);
        m_inner.SetPosition(last);
        m_inner.WriteBuffer(scrambled.data(), block);
    }
    // m_position is left as it is, so it may now lie past the end; Read then returns 0, and a
    // later Write fills the gap with zeros.
    SetSlaveSize(size);
    m_size = size;
}

} // namespace zentova
