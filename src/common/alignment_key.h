// The scrambling key: eight bit-plane rotation offsets derived from key bits and a salt.
// It is not a cipher; it keeps stored and sent material from being read or changed by accident.
#pragma once

#include "common/exception.h"
#include "common/inflated_byte.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zentova {

// A broken precondition of the caller (an empty key text).
ZENTOVA_EXCEPTION(EAssertionFailed, Exception);

using TKeySalt = std::array<uint8_t, 8>;

class TAlignmentKey {
public:
    // A fresh key: no key bits, all offsets 0, the program's default salt.
    TAlignmentKey();
    explicit TAlignmentKey(const TKeySalt& salt);

    // Each character's code modulo 64 as 6 bits, bit 0 first; the text must not be empty.
    void SetKeyString(std::string_view text);
    // The value's eight bytes, little-endian, as 64 key bits.
    void SetKey64(uint64_t value);
    // Repeats the bits up to the next multiple of 64 and cuts them into eight offsets.
    void SetKeyBits(const TBitArray& bits);

    // Block size in bytes: (key bits / 8)², 64 for a 64-bit key (and for a fresh key).
    int GetHorizontalStrength() const { return m_blockSize; }
    // A null key (all offsets 0) copies data unchanged.
    bool GetNull() const;
    void Assign(const TAlignmentKey& other) { *this = other; }

    int KeyBits() const { return m_keyBits; }
    const std::array<int64_t, 8>& Offsets() const { return m_offsets; }
    const TKeySalt& Salt() const { return m_salt; }
    // The salt is added when a key is set, so set it first.
    void SetSalt(const TKeySalt& salt) { m_salt = salt; }

    // How far bit plane j (the bit of weight 2^(7-j)) is rotated inside a block: output byte i
    // takes that bit from input byte (i + shift) mod B.
    int PlaneShift(int plane) const { return m_shifts[static_cast<size_t>(plane)]; }

private:
    void UpdateShifts();

    int m_keyBits = 0;
    int m_blockSize = 64;
    std::array<int64_t, 8> m_offsets{};
    std::array<int, 8> m_shifts{};
    TKeySalt m_salt{};
};

} // namespace zentova
