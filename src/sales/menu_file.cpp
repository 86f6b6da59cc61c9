// Reading and writing the blocks of the menu file.
#include "sales/menu_file.h"

#include "common/exception.h"
#include "common/text_utils.h"
#include "store/record_io.h"

#include <algorithm>
#include <optional>

namespace zentova {

namespace {

void WriteMenuBody(TFileChannel& file, const TCategoryList& categories)
{
    for (const auto& category : categories) {
        // 255 would read as the end of the body.
        blockwritebyte(file, std::min<std::uint8_t>(category.printer, kMenuListEnd - 1));
        blockwritebool(file, category.isExtrasList);
        blockwritestr(file, category.name, kString1);
        for (const auto& item : category.items) {
            std::string caption = WipeSC(item.caption, TAmpersands::Keep);
            // A 255-character caption would begin with the byte that ends the item list.
            caption.resize(std::min(caption.size(), kMaxCaptionLength));
            blockwritestr(file, caption, kString1);
            blockwritestrs(file, item.materials);
            blockwritedouble(file, item.price);
            blockwritestr(file, item.extrasCategory, kString1);
        }
        blockwritebyte(file, kMenuListEnd);
    }
    blockwritebyte(file, kMenuListEnd);
}

} // namespace

TMenuBlock ReadMenuBlockHeader(TFileChannel& file)
{
    TMenuBlock block;
    block.version = static_cast<std::uint32_t>(blockreadinteger(file));
    block.savedAt = blockreaddatetime(file);
    block.bodyLength = static_cast<std::uint32_t>(blockreadinteger(file));
    block.bodyPosition = file.Position();
    return block;
}

namespace {

// Where a body that starts at `position` ends by its markers; none when it runs past the end.
std::optional<std::uint64_t> MenuBodyEnd(TFileChannel& file, std::uint64_t position)
{
    try {
        file.Seek(position);
        while (blockreadbyte(file) != kMenuListEnd) {
            blockreadbyte(file);
            blockreadstr(file, kString1);
            for (std::uint8_t length; (length = blockreadbyte(file)) != kMenuListEnd;) {
                file.Seek(file.Position() + length);
                blockreadstrs(file);
                blockreaddouble(file);
                blockreadstr(file, kString1);
            }
        }
        return file.Position();
    } catch (const EInOutError&) {
        return std::nullopt;
    }
}

// A block as a save writes it: a date from 1900 to 9999, and a body that reads to exactly its
// length.
bool BlockReadsAt(TFileChannel& file, std::uint64_t offset, TMenuBlock& block)
{
    const auto size = file.FileSize();
    if (offset > size || size - offset < kMenuBlockHeaderSize)
        return false;
    file.Seek(offset);
    block = ReadMenuBlockHeader(file);
    if (!(block.savedAt >= 2 && block.savedAt < 2958466) || block.bodyLength > size - block.bodyPosition)
        return false;
    return MenuBodyEnd(file, block.bodyPosition) == block.End();
}

// Whether a block header at `offset` looks like one a save writes: a date from 1900 to 9999 and a
// length within the file. Fewer bytes than a header at the end are an unfinished save.
bool HeaderFollows(TFileChannel& file, std::uint64_t offset)
{
    const auto size = file.FileSize();
    if (size - offset < kMenuBlockHeaderSize)
        return true;
    file.Seek(offset);
    const TMenuBlock block = ReadMenuBlockHeader(file);
    return block.savedAt >= 2 && block.savedAt < 2958466 &&
           (block.bodyLength <= size - block.bodyPosition || block.bodyLength == kUnfinishedBodyLength);
}

// A block that ends as a body ends (the byte 255) right before the file's end or another block:
// its length is taken as it stands without reading the body.
bool EndsWell(TFileChannel& file, const TMenuBlock& block)
{
    if (block.bodyLength == 0 || block.bodyLength > file.FileSize() - block.bodyPosition)
        return false;
    file.Seek(block.End() - 1);
    return blockreadbyte(file) == kMenuListEnd && (block.End() == file.FileSize() || HeaderFollows(file, block.End()));
}

// The next offset after `offset` at which a whole block reads; none when there is none.
std::optional<std::uint64_t> NextBlock(TFileChannel& file, std::uint64_t offset)
{
    TMenuBlock block;
    for (std::uint64_t at = offset + 1; at + kMenuBlockHeaderSize <= file.FileSize(); ++at)
        if (BlockReadsAt(file, at, block))
            return at;
    return std::nullopt;
}

} // namespace

TMenuFileIndex ScanMenuFile(TFileChannel& file)
{
    TMenuFileIndex index;
    const auto size = file.FileSize();
    if (size < kMenuFileHeaderSize)
        return index;
    file.Seek(0);
    index.headerVersion = static_cast<std::uint32_t>(blockreadinteger(file));
    std::uint64_t offset = kMenuFileHeaderSize;
    index.completeEnd = offset;
    while (size - offset >= kMenuBlockHeaderSize) {
        file.Seek(offset);
        TMenuBlock block = ReadMenuBlockHeader(file);
        if (EndsWell(file, block)) {
            index.blocks.push_back(block);
            offset = index.completeEnd = block.End();
            continue;
        }
        const bool fits = block.bodyLength <= size - block.bodyPosition;
        const auto bodyEnd = MenuBodyEnd(file, block.bodyPosition);
        if (fits && bodyEnd == block.End()) {
            index.blocks.push_back(block);
            offset = index.completeEnd = block.End();
            continue;
        }
        const auto next = NextBlock(file, offset);
        // A save that did not finish: the last block, its length still the placeholder.
        if (!next && block.bodyLength == kUnfinishedBodyLength)
            break;
        // The length field is wrong, but the body reads whole up to the next block or the end.
        if (bodyEnd && (*bodyEnd == size || next == *bodyEnd)) {
            index.damaged.push_back({block.bodyPosition - 4, block.bodyPosition});
            block.bodyLength = static_cast<std::uint32_t>(*bodyEnd - block.bodyPosition);
            index.blocks.push_back(block);
            offset = index.completeEnd = *bodyEnd;
            continue;
        }
        index.damaged.push_back({offset, next.value_or(size)});
        offset = next.value_or(size);
        if (!next)
            break;
    }
    // Bytes too few for a block header after the last block are a save that did not finish.
    return index;
}

void ReadMenuBody(TFileChannel& file, tsmen& state)
{
    TCaptionSet taken(state.Categories());
    for (;;) {
        const std::uint8_t printer = blockreadbyte(file);
        if (printer == kMenuListEnd)
            break;
        const auto kind = blockreadbool(file) ? TCategoryKind::Extras : TCategoryKind::Normal;
        const auto category = state.AddMenu(blockreadstr(file, kString1), kind, printer);
        for (;;) {
            const std::uint8_t captionLength = blockreadbyte(file);
            if (captionLength == kMenuListEnd)
                break;
            tmymenuitem item;
            item.caption = blockreadbytes(file, captionLength);
            item.materials = blockreadstrs(file);
            item.price = blockreaddouble(file);
            item.extrasCategory = blockreadstr(file, kString1);
            state.AddItem(category, std::move(item), taken);
        }
    }
}

void WriteMenuBlock(TFileChannel& file, std::uint32_t version, TDateTime savedAt, const TCategoryList& categories)
{
    blockwriteinteger(file, static_cast<std::int32_t>(version));
    blockwritedatetime(file, savedAt);
    const auto lengthPosition = file.Position();
    blockwriteinteger(file, static_cast<std::int32_t>(kUnfinishedBodyLength));
    WriteMenuBody(file, categories);
    const auto end = file.Position();
    file.Flush();
    file.Seek(lengthPosition);
    blockwriteinteger(file, static_cast<std::int32_t>(end - lengthPosition - 4));
    file.Seek(end);
}

} // namespace zentova
