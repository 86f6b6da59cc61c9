// Reading and writing the blocks of the menu file.
#include "sales/menu_file.h"

#include "common/text_utils.h"
#include "store/record_io.h"

#include <algorithm>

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

TMenuFileIndex ScanMenuFile(TFileChannel& file)
{
    TMenuFileIndex index;
    const auto size = file.FileSize();
    if (size < kMenuFileHeaderSize)
        return index;
    file.Seek(0);
    index.headerVersion = static_cast<std::uint32_t>(blockreadinteger(file));
    index.completeEnd = kMenuFileHeaderSize;
    while (size - index.completeEnd >= kMenuBlockHeaderSize) {
        file.Seek(index.completeEnd);
        const TMenuBlock block = ReadMenuBlockHeader(file);
        if (block.bodyLength > size - block.bodyPosition)
            break;
        index.blocks.push_back(block);
        index.completeEnd = block.End();
    }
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
