// The layout of the menu file "SET": a 4-byte header (the highest version number), then one
// block per saved version, appended in save order. A block is its version (u32), saved-at
// (date-time), body length (u32, the bytes after that field) and body. A body is categories,
// then the byte 255; a category is printer (byte), extras flag (byte), name (string/1), items,
// then 255; an item is caption (string/1), materials (string list), price (double) and extras
// text (string/1). Lists are read by their 255 markers; the length only lets a reader skip a
// block. Which version to load and when to save is menu_versions.h.
#pragma once

#include "common/date_time.h"
#include "sales/sales_state.h"
#include "store/damaged_file.h"
#include "store/file_channel.h"

#include <cstdint>
#include <vector>

namespace zentova {

inline const std::string kMenuFileCode = "SET";
inline constexpr std::uint64_t kMenuFileHeaderSize = 4;
inline constexpr std::uint64_t kMenuBlockHeaderSize = 16;
// Ends a body's category list and a category's item list.
inline constexpr std::uint8_t kMenuListEnd = 255;
// The length a block carries until its body is complete: it always reaches past the file's end,
// so a save cut short leaves a block every reader sees as unfinished.
inline constexpr std::uint32_t kUnfinishedBodyLength = 0xFFFFFFFFu;

struct TMenuBlock {
    std::uint32_t version = 0;
    TDateTime savedAt = kNoDateTime;
    std::uint32_t bodyLength = 0;
    // File offset of the body.
    std::uint64_t bodyPosition = 0;

    std::uint64_t End() const { return bodyPosition + bodyLength; }
};

struct TMenuFileIndex {
    // The header; 0 when the file is too short to hold one.
    std::uint32_t headerVersion = 0;
    // The complete blocks, in file order. A block whose length field is wrong but whose body
    // reads whole is listed with the body's true length.
    std::vector<TMenuBlock> blocks;
    // Where the last complete block ends (or the header, or 0): bytes beyond it are a save that
    // did not finish, unless they are listed as damaged.
    std::uint64_t completeEnd = 0;
    // Bytes that are not a complete block nor an unfinished last save: a wrong length field, or
    // bytes skipped to reach the next block that reads cleanly.
    std::vector<TRecordSpan> damaged;

    bool Intact() const { return damaged.empty(); }
};

// A block's version, saved-at and length at the file's position, which is left on the body.
TMenuBlock ReadMenuBlockHeader(TFileChannel& file);

// Walks the whole file block by block. A block whose body ends with the byte 255 right before the
// file's end or a plausible block header is taken by its length; any other must read by its
// markers to exactly its length. A block whose length is wrong but whose body reads whole up to
// the next block (or the file's end) is kept with its true length; other bytes that do not read are skipped up to the next
// block that does, and listed as damaged. A last block whose length is still the placeholder,
// or fewer bytes than a block header at the end, are a save that did not finish.
TMenuFileIndex ScanMenuFile(TFileChannel& file);

// Reads a body at the file's position into `state` through AddMenu and AddItem (so the name
// rule applies and repeated captions are dropped); the position is left after the body.
void ReadMenuBody(TFileChannel& file, tsmen& state);

// Writes a whole block at the file's position: header, body, and the body's length patched in
// only after the body has reached the disk. The position is left after the block.
void WriteMenuBlock(TFileChannel& file, std::uint32_t version, TDateTime savedAt, const TCategoryList& categories);

} // namespace zentova
