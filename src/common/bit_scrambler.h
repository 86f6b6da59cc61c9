// The bit-plane scrambler: a block stream is scrambled by rotating each of the eight bit planes
// of every block by the key's offset for that plane, and restored by the inverse rotation.
// A scrambled image is the blocks (the last padded with random bytes) followed by the plain
// length as 4 bytes, signed little-endian.
#pragma once

#include "common/alignment_key.h"
#include "common/stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zentova {

// Called with the percentage done (0 … 100).
using TProgressMethod = std::function<void(int percent)>;

// One block of key.GetHorizontalStrength() bytes; in and out must not overlap.
void ScrambleBlock(const uint8_t* in, uint8_t* out, const TAlignmentKey& key);
void RestoreBlock(const uint8_t* in, uint8_t* out, const TAlignmentKey& key);

// Bytes of the image of `count` plain bytes: ceil(count / B) × B + 4.
int64_t ScrambledSize(int64_t count, const TAlignmentKey& key);

// Scrambles count bytes from the source's position into whole blocks at the destination's
// position (no length trailer).
void UnalignBitsSubsystem(TStream& source, TStream& destination, int64_t count,
                          const TProgressMethod& progress, const TAlignmentKey& key);
// Restores blockBytes (a multiple of the block size) and writes the first plainCount bytes.
void AlignBitsSubsystem(TStream& source, TStream& destination, int64_t blockBytes, int64_t plainCount,
                        const TProgressMethod& progress, const TAlignmentKey& key);

// Scrambles count bytes and appends the length; returns the bytes written.
int64_t UnalignBits(TStream& source, TStream& destination, int64_t count, const TProgressMethod& progress,
                    const TAlignmentKey& key);
// Restores an image of count bytes (blocks and length) from the source's position; false, with
// nothing written, when the image is not valid.
bool AlignBits(TStream& source, TStream& destination, int64_t count, const TProgressMethod& progress,
               const TAlignmentKey& key);

// The same on byte buffers (message bodies).
std::string UnalignBits(std::string_view plain, const TAlignmentKey& key);
bool AlignBits(std::string_view image, std::string& plain, const TAlignmentKey& key);

} // namespace zentova
