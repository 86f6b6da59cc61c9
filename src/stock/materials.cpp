// Materials entries and the remembered materials lists of the file "MSD".
#include "stock/materials.h"

#include "stock/stock_record.h"
#include "store/damaged_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>

namespace zentova {

namespace {

constexpr std::size_t kQuantityOffset = 8;

template <typename T>
T BlockValue(const TStringListEntry& entry, std::size_t offset)
{
    std::array<std::uint8_t, sizeof(T)> raw;
    std::memcpy(raw.data(), entry.attachment.data() + offset, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw.begin(), raw.end());
    T value;
    std::memcpy(&value, raw.data(), sizeof(T));
    return value;
}

template <typename T>
void SetBlockValue(TStringListEntry& entry, std::size_t offset, T value)
{
    std::array<std::uint8_t, sizeof(T)> raw;
    std::memcpy(raw.data(), &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(raw.begin(), raw.end());
    std::memcpy(entry.attachment.data() + offset, raw.data(), sizeof(T));
}

// Unsigned 32-bit counts, written little-endian through the store's primitives.
void WriteCount(TFileChannel& file, std::size_t count)
{
    blockwriteinteger(file, static_cast<std::int32_t>(static_cast<std::uint32_t>(count)));
}

} // namespace

bool IsInventoryMaterial(const std::string& text)
{
    return text.find(kMaterialSeparator) != std::string::npos;
}

std::uint16_t MaterialStockIndex(const TStringListEntry& entry)
{
    return BlockValue<std::uint16_t>(entry, 0);
}

double MaterialQuantity(const TStringListEntry& entry)
{
    return BlockValue<double>(entry, kQuantityOffset);
}

TStringListEntry InventoryMaterial(const std::string& name, std::uint16_t stockIndex, double quantity,
                                   std::uint8_t unitIndex)
{
    TStringListEntry entry;
    entry.text = name + kMaterialSeparator + QuantityWithUnit(quantity, unitIndex);
    SetBlockValue(entry, 0, stockIndex);
    SetBlockValue(entry, kQuantityOffset, quantity);
    return entry;
}

namespace {

// One remembered list over the file's bytes: its name and materials as 256-byte short strings,
// the materials after their count. Returns the offset after it, 0 when the bytes end inside it.
// Names and materials are plain text, and the name is not empty. `strict` asks for a record exactly as the program writes
// it: its short strings also padded with zeros.
std::uint64_t ParseMatSal(const std::vector<std::uint8_t>& bytes, std::uint64_t at, bool strict, TMatSalRec* record)
{
    const auto shortString = [&](std::string* text) {
        if (bytes.size() - at < kShortStringSize)
            return false;
        const std::uint8_t length = bytes[at];
        const auto* field = reinterpret_cast<const char*>(bytes.data() + at + 1);
        if (std::any_of(field, field + length, [](char c) { return static_cast<unsigned char>(c) < 0x20; }) ||
            (strict && std::any_of(field + length, field + kShortStringSize - 1, [](char c) { return c != 0; })))
            return false;
        if (text)
            text->assign(field, length);
        at += kShortStringSize;
        return true;
    };
    // Every list belongs to a named item; zeros (a file's unwritten blocks) never pass for one.
    if (at >= bytes.size() || bytes[at] == 0 || !shortString(record ? &record->name : nullptr) || bytes.size() - at < 4)
        return 0;
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | bytes[at + static_cast<std::uint64_t>(i)];
    at += 4;
    // A count beyond what the bytes can hold fails before anything is read for it.
    if (count > (bytes.size() - at) / kShortStringSize)
        return 0;
    if (record)
        record->materials.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        if (!shortString(record ? &record->materials[i] : nullptr))
            return 0;
    return at;
}

} // namespace

std::optional<std::uint64_t> TMatSalTable::LoadMatSals(const std::string& code)
{
    m_records.clear();
    const std::string path = DynCompat(code);
    if (!DataFileExists(path))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (bytes.size() < 4)
        return 0;
    std::uint32_t count = 0;
    for (int i = 3; i >= 0; --i)
        count = (count << 8) | bytes[static_cast<std::size_t>(i)];
    const TParseAt parse = [&](std::uint64_t at) { return ParseMatSal(bytes, at, false, nullptr); };
    const TParseAt probe = [&](std::uint64_t at) { return ParseMatSal(bytes, at, true, nullptr); };
    const TRecordScan scan = ScanRecords(4, bytes.size(), parse, probe);
    for (const TRecordSpan& span : scan.records) {
        TMatSalRec record;
        ParseMatSal(bytes, span.start, false, &record);
        m_records.push_back(std::move(record));
    }
    if (!scan.damaged.empty())
        return scan.damaged.front().start;
    // Fewer records than counted, each whole: the file was cut after the last of them.
    if (m_records.size() < count)
        return bytes.size();
    return std::nullopt;
}

void TMatSalTable::SaveMatSals(const std::string& code) const
{
    TFileChannel file;
    file.OpenRewrite(DynCompat(code));
    WriteCount(file, m_records.size());
    for (const auto& record : m_records) {
        blockwriteshortstr(file, record.name);
        WriteCount(file, record.materials.size());
        for (const auto& material : record.materials)
            blockwriteshortstr(file, material);
    }
    file.Close();
}

int TMatSalTable::FindMatSal(const std::string& name) const
{
    // Names are stored cut to 255 characters, so a longer name finds its cut record.
    const std::string_view wanted = std::string_view(name).substr(0, kMaxString1);
    for (std::size_t index = m_records.size(); index-- > 0;)
        if (SameStockName(m_records[index].name, wanted))
            return static_cast<int>(index);
    return -1;
}

void TMatSalTable::UpdateMatSal(const std::string& name, const TStringList& materials)
{
    int index = FindMatSal(name);
    if (index < 0) {
        m_records.emplace_back();
        index = static_cast<int>(m_records.size() - 1);
    }
    auto& record = m_records[static_cast<std::size_t>(index)];
    record.name = name.substr(0, kMaxString1);
    record.materials.clear();
    for (const auto& entry : materials)
        record.materials.push_back(entry.text);
}

TStringList TMatSalTable::MatSalCompat(const std::string& name, const TStringList& live) const
{
    const int index = FindMatSal(name);
    if (index < 0)
        return live;
    const auto& record = m_records[static_cast<std::size_t>(index)];
    if (record.materials.empty() || IsInventoryMaterial(record.materials.front()))
        return live;
    TStringList references;
    for (const auto& text : record.materials)
        references.push_back({text, {}});
    return references;
}

} // namespace zentova
