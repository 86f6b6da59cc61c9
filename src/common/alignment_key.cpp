// Key derivation: bits → eight chunks → offsets plus salt → per-plane rotations.
#include "common/alignment_key.h"

#include "common/builtin_keys.h"

#include <algorithm>

namespace zentova {

TAlignmentKey::TAlignmentKey() : TAlignmentKey(KeySettings().defaultSalt) {}

TAlignmentKey::TAlignmentKey(const TKeySalt& salt) : m_salt(salt) {}

void TAlignmentKey::SetKeyString(std::string_view text)
{
    if (text.empty())
        throw EAssertionFailed("Assertion failed: the key text must not be empty");
    TBitArray bits;
    bits.reserve(text.size() * 6);
    for (const char c : text) {
        const unsigned code = static_cast<uint8_t>(c) % 64;
        for (int k = 0; k < 6; ++k)
            bits.push_back(((code >> k) & 1) != 0);
    }
    SetKeyBits(bits);
}

void TAlignmentKey::SetKey64(uint64_t value)
{
    std::string bytes;
    for (int k = 0; k < 8; ++k)
        bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    TBitArray bits;
    TInflatedByte().AppendBits(bytes, bits);
    SetKeyBits(bits);
}

void TAlignmentKey::SetKeyBits(const TBitArray& bits)
{
    if (bits.empty())
        throw EAssertionFailed("Assertion failed: a key needs at least one bit");
    const size_t total = (bits.size() + 63) / 64 * 64;
    TBitArray filled(total);
    for (size_t k = 0; k < total; ++k)
        filled[k] = bits[k % bits.size()];

    m_keyBits = static_cast<int>(total);
    const size_t chunkBits = total / 8;
    const TInflatedByte splitter;
    for (size_t j = 0; j < 8; ++j) {
        // A chunk wider than 64 bits contributes its first 64 (little-endian low part).
        const std::string chunk = splitter.PackBits(filled, j * chunkBits, std::min<size_t>(chunkBits, 64));
        uint64_t value = 0;
        for (size_t k = 0; k < chunk.size(); ++k)
            value |= static_cast<uint64_t>(static_cast<uint8_t>(chunk[k])) << (8 * k);
        m_offsets[j] = static_cast<int64_t>(value + m_salt[j]);
    }
    const int64_t side = m_keyBits / 8;
    m_blockSize = static_cast<int>(side * side);
    UpdateShifts();
}

bool TAlignmentKey::GetNull() const
{
    for (const int64_t offset : m_offsets)
        if (offset != 0)
            return false;
    return true;
}

void TAlignmentKey::UpdateShifts()
{
    // The rotation uses the low 32 bits of each offset as a signed number. The sum i + offset is
    // taken without 32-bit wrap-around: with a block size that does not divide 2^32 a wrapped sum
    // would map two bytes onto one and lose data; everywhere else the results are the same.
    for (size_t j = 0; j < 8; ++j) {
        const int64_t low = static_cast<int32_t>(static_cast<uint32_t>(m_offsets[j] & 0xFFFFFFFF));
        m_shifts[j] = static_cast<int>(((low % m_blockSize) + m_blockSize) % m_blockSize);
    }
}

} // namespace zentova
