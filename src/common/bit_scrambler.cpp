// Bit-plane rotation of blocks, the block loops over streams and the image layout.
#include "common/bit_scrambler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace zentova {

namespace {

// Mask of bit plane j (the bit of weight 2^(7-j)) in eight bytes at once.
constexpr std::array<uint64_t, 8> kPlaneMasks = {
    0x8080808080808080ull, 0x4040404040404040ull, 0x2020202020202020ull, 0x1010101010101010ull,
    0x0808080808080808ull, 0x0404040404040404ull, 0x0202020202020202ull, 0x0101010101010101ull,
};

// Load64 and Store64 go through memcpy so the eight bytes may sit at any address. The machine's
// byte order does not matter here, because every plane mask repeats the same byte in all eight
// lanes.
inline uint64_t Load64(const uint8_t* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline void Store64(uint8_t* bytes, uint64_t value) { std::memcpy(bytes, &value, sizeof value); }

using TShifts = std::array<int, 8>;

// out byte i takes plane j from in byte (i + shifts[j]) mod blockSize. The block is laid out
// twice in a row so that every plane is one unaligned read at its shift; block sizes are always
// multiples of 64, so eight bytes are handled per step.
template <int kBlockSize>
void PermuteFixed(const uint8_t* in, uint8_t* out, const TShifts& shifts)
{
    // The block is copied twice in a row so a read at w plus a shift wraps without a modulo. For
    // example, with kBlockSize 64, shift 10 and w 56, the read covers doubled[66..73], which are
    // in[2..9], and (56 + 10) mod 64 is 2. The reads stay inside the 2 × kBlockSize bytes only
    // while every shift is below kBlockSize.
    uint8_t doubled[2 * kBlockSize];
    std::memcpy(doubled, in, kBlockSize);
    std::memcpy(doubled + kBlockSize, in, kBlockSize);
    // Each step fills eight output bytes. For every plane it reads the eight bytes starting
    // `shift` later and keeps only that plane's bit, so the eight planes never overlap in `word`.
    for (int w = 0; w < kBlockSize; w += 8) {
        uint64_t word = 0;
        for (int j = 0; j < 8; ++j)
            word |= Load64(doubled + shifts[j] + w) & kPlaneMasks[j];
        Store64(out + w, word);
    }
}

// This does the same work as PermuteFixed for block sizes other than 64. The doubled buffer is
// thread_local, so it is reused from call to call on one thread and never shared between threads.
void PermuteAny(const uint8_t* in, uint8_t* out, int blockSize, const TShifts& shifts)
{
    thread_local std::vector<uint8_t> doubled;
    doubled.resize(2 * static_cast<size_t>(blockSize));
    std::memcpy(doubled.data(), in, blockSize);
    std::memcpy(doubled.data() + blockSize, in, blockSize);
    for (int w = 0; w < blockSize; w += 8) {
        uint64_t word = 0;
        for (int j = 0; j < 8; ++j)
            word |= Load64(doubled.data() + shifts[j] + w) & kPlaneMasks[j];
        Store64(out + w, word);
    }
}

enum class TDirection { Scramble, Restore };

// The per-call view of a key: block size and the shifts of one direction.
struct TBlockPlan {
    int blockSize = 64;
    // When set, Apply only copies the block, in either direction.
    bool null = true;
    TShifts shifts{};

    TBlockPlan(const TAlignmentKey& key, TDirection direction)
        : blockSize(key.GetHorizontalStrength()), null(key.GetNull())
    {
        for (int j = 0; j < 8; ++j) {
            const int shift = key.PlaneShift(j);
            // Restoring by (blockSize - s) mod blockSize undoes a rotation by s. out[i] holds
            // in[(i + s) mod B], so reading out at i + B - s gives back in[i]. The modulo keeps a
            // shift of 0 at 0 rather than B, so every shift stays in 0 … B-1.
            shifts[j] = direction == TDirection::Scramble ? shift : (blockSize - shift) % blockSize;
        }
    }

    void Apply(const uint8_t* in, uint8_t* out) const
    {
        // A 64-byte block takes the template, whose buffer lives on the stack and whose loop has a
        // fixed bound. Other sizes take PermuteAny.
        if (null)
            std::memcpy(out, in, blockSize);
        else if (blockSize == 64)
            PermuteFixed<64>(in, out, shifts);
        else
            PermuteAny(in, out, blockSize, shifts);
    }
};

void FillRandom(uint8_t* bytes, size_t count)
{
    // There is one generator per thread, seeded once. Only the low byte of each draw is used.
    // These bytes only pad the last block, and restoring never hands them out, because the length
    // trailer cuts them off.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    for (size_t k = 0; k < count; ++k)
        bytes[k] = static_cast<uint8_t>(generator() & 0xFF);
}

int Percent(int64_t done, int64_t total)
{
    // A total of 0 or less reports 100 instead of dividing by zero. For example, done 1 of total 3
    // gives lround(33.3), which is 33.
    return total <= 0 ? 100 : static_cast<int>(std::lround(static_cast<double>(done) * 100.0 / total));
}

void WriteLength(uint8_t* bytes, int64_t length)
{
    // The length is stored as 4 little-endian bytes. CheckLength has already kept it within int32,
    // so the cast loses nothing.
    const auto value = static_cast<uint32_t>(static_cast<int32_t>(length));
    for (int k = 0; k < 4; ++k)
        bytes[k] = static_cast<uint8_t>(value >> (8 * k));
}

int32_t ReadLength(const uint8_t* bytes)
{
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    // A stored value with its top bit set comes back negative, and both AlignBits overloads reject
    // a negative length.
    return static_cast<int32_t>(value);
}

void CheckLength(int64_t count)
{
    if (count < 0 || count > std::numeric_limits<int32_t>::max())
        throw ERangeError("Cannot scramble " + std::to_string(count) + " bytes: the length does not fit 32 bits");
}

// Blocks handled per read or write of a stream: about 64 KB, at least one block.
int64_t ChunkBlocks(int64_t blockSize) { return std::max<int64_t>(1, 65536 / blockSize); }

} // namespace

void ScrambleBlock(const uint8_t* in, uint8_t* out, const TAlignmentKey& key)
{
    TBlockPlan(key, TDirection::Scramble).Apply(in, out);
}

void RestoreBlock(const uint8_t* in, uint8_t* out, const TAlignmentKey& key)
{
    TBlockPlan(key, TDirection::Restore).Apply(in, out);
}

int64_t ScrambledSize(int64_t count, const TAlignmentKey& key)
{
    // The count is rounded up to whole blocks, plus the 4-byte trailer. For example, 100 bytes
    // with B 64 give 128 + 4 = 132, and 0 bytes give only the 4-byte trailer.
    const int64_t block = key.GetHorizontalStrength();
    return (count + block - 1) / block * block + 4;
}

void UnalignBitsSubsystem(TStream& source, TStream& destination, int64_t count, const TProgressMethod& progress,
                          const TAlignmentKey& key)
{
    const TBlockPlan plan(key, TDirection::Scramble);
    const int64_t block = plan.blockSize;
    const int64_t blocks = (count + block - 1) / block;
    const int64_t chunkLimit = ChunkBlocks(block);
    // The buffers are the smaller of the whole job and one chunk, so a short input does not
    // allocate about 64 KB.
    std::vector<uint8_t> plain(static_cast<size_t>(std::min(blocks, chunkLimit) * block));
    std::vector<uint8_t> scrambled(plain.size());
    if (progress)
        progress(0);
    int64_t done = 0;
    while (done < blocks) {
        const int64_t chunkBlocks = std::min(blocks - done, chunkLimit);
        // Only the last chunk can hold fewer plain bytes than its blocks. For example, with count
        // 100 and B 64 there are 2 blocks and plainBytes is min(128, 100) = 100, so 28 random
        // bytes fill the rest.
        const int64_t plainBytes = std::min(chunkBlocks * block, count - done * block);
        source.ReadBuffer(plain.data(), plainBytes);
        FillRandom(plain.data() + plainBytes, static_cast<size_t>(chunkBlocks * block - plainBytes));
        for (int64_t b = 0; b < chunkBlocks; ++b) {
            plan.Apply(plain.data() + b * block, scrambled.data() + b * block);
            if (progress)
                progress(Percent(done + b + 1, blocks));
        }
        destination.WriteBuffer(scrambled.data(), chunkBlocks * block);
        done += chunkBlocks;
    }
}

void AlignBitsSubsystem(TStream& source, TStream& destination, int64_t blockBytes, int64_t plainCount,
                        const TProgressMethod& progress, const TAlignmentKey& key)
{
    const TBlockPlan plan(key, TDirection::Restore);
    const int64_t block = plan.blockSize;
    // The caller passes a multiple of the block size. Any remainder would be ignored here.
    const int64_t blocks = blockBytes / block;
    const int64_t chunkLimit = ChunkBlocks(block);
    std::vector<uint8_t> scrambled(static_cast<size_t>(std::min(blocks, chunkLimit) * block));
    std::vector<uint8_t> plain(scrambled.size());
    if (progress)
        progress(0);
    int64_t done = 0;
    while (done < blocks) {
        const int64_t chunkBlocks = std::min(blocks - done, chunkLimit);
        source.ReadBuffer(scrambled.data(), chunkBlocks * block);
        for (int64_t b = 0; b < chunkBlocks; ++b) {
            plan.Apply(scrambled.data() + b * block, plain.data() + b * block);
            if (progress)
                progress(Percent(done + b + 1, blocks));
        }
        // Output stops at plainCount, so the random padding is never written. For example, with
        // plainCount 100 and one chunk of 2 blocks of 64, min(100, 128) gives 100. Any chunk that
        // starts past plainCount is clamped to 0.
        const int64_t wanted = std::clamp<int64_t>(plainCount - done * block, 0, chunkBlocks * block);
        destination.WriteBuffer(plain.data(), wanted);
        done += chunkBlocks;
    }
}

int64_t UnalignBits(TStream& source, TStream& destination, int64_t count, const TProgressMethod& progress,
                    const TAlignmentKey& key)
{
    CheckLength(count);
    const int64_t written = ScrambledSize(count, key);
    const int64_t start = destination.GetPosition();
    // The destination is grown once to its final size before the chunks are written. The position
    // is then put back at start, so the blocks begin there whatever SetSize did to it.
    if (destination.GetSize() < start + written) {
        destination.SetSize(start + written);
        destination.SetPosition(start);
    }
    UnalignBitsSubsystem(source, destination, count, progress, key);
    uint8_t trailer[4];
    WriteLength(trailer, count);
    destination.WriteBuffer(trailer, 4);
    // The result is the computed image size, not a count of the bytes the writes reported.
    return written;
}

bool AlignBits(TStream& source, TStream& destination, int64_t count, const TProgressMethod& progress,
               const TAlignmentKey& key)
{
    const int64_t block = key.GetHorizontalStrength();
    // The size checks come first, so a bad count returns false before the source is touched.
    if (count < 4 || (count - 4) % block != 0)
        return false;
    const int64_t start = source.GetPosition();
    uint8_t trailer[4];
    // The trailer at the image's end is read first to learn the plain length. Then the source goes
    // back to the first block.
    source.SetPosition(start + count - 4);
    source.ReadBuffer(trailer, 4);
    const int64_t length = ReadLength(trailer);
    source.SetPosition(start);
    // The length must be in 0 … count-4, so the output never reaches past the blocks.
    if (length < 0 || length > count - 4)
        return false;
    AlignBitsSubsystem(source, destination, count - 4, length, progress, key);
    // AlignBitsSubsystem stops before the trailer, so this leaves the source just past the whole
    // image.
    source.SetPosition(start + count);
    return true;
}

std::string UnalignBits(std::string_view plain, const TAlignmentKey& key)
{
    CheckLength(static_cast<int64_t>(plain.size()));
    const TBlockPlan plan(key, TDirection::Scramble);
    const size_t block = static_cast<size_t>(plan.blockSize);
    // `whole` is the plain bytes that fill complete blocks. For example, 100 bytes with B 64 give
    // 64, which leaves a 36-byte tail.
    const size_t whole = plain.size() / block * block;
    std::string image(static_cast<size_t>(ScrambledSize(static_cast<int64_t>(plain.size()), key)), '\0');
    auto* out = reinterpret_cast<uint8_t*>(image.data());
    const auto* in = reinterpret_cast<const uint8_t*>(plain.data());
    for (size_t offset = 0; offset < whole; offset += block)
        plan.Apply(in + offset, out + offset);
    if (whole < plain.size()) {
        // The tail goes into a block-sized scratch buffer and is padded with random bytes (28 in
        // the example). This keeps Apply from reading past the input.
        std::vector<uint8_t> last(block);
        std::memcpy(last.data(), in + whole, plain.size() - whole);
        FillRandom(last.data() + (plain.size() - whole), block - (plain.size() - whole));
        plan.Apply(last.data(), out + whole);
    }
    // The trailer takes the last 4 bytes of the image. ScrambledSize has already counted them.
    WriteLength(out + image.size() - 4, static_cast<int64_t>(plain.size()));
    return image;
}

bool AlignBits(std::string_view image, std::string& plain, const TAlignmentKey& key)
{
    const TBlockPlan plan(key, TDirection::Restore);
    const size_t block = static_cast<size_t>(plan.blockSize);
    if (image.size() < 4 || (image.size() - 4) % block != 0)
        return false;
    const auto* in = reinterpret_cast<const uint8_t*>(image.data());
    const int64_t length = ReadLength(in + image.size() - 4);
    // The stored length must fit inside the block bytes. Blocks past the length are never read.
    if (length < 0 || length > static_cast<int64_t>(image.size()) - 4)
        return false;
    plain.resize(static_cast<size_t>(length));
    auto* out = reinterpret_cast<uint8_t*>(plain.data());
    // Whole blocks are counted from the stored length, not from the image size. For example, a
    // length of 100 with B 64 restores one block straight into `plain`.
    const size_t whole = plain.size() / block * block;
    for (size_t offset = 0; offset < whole; offset += block)
        plan.Apply(in + offset, out + offset);
    if (whole < plain.size()) {
        // The last partial block is restored in full into scratch. Only its first length − whole
        // bytes (36 in the example) are kept.
        std::vector<uint8_t> last(block);
        plan.Apply(in + whole, last.data());
        std::memcpy(out + whole, last.data(), plain.size() - whole);
    }
    return true;
}

} // namespace zentova
