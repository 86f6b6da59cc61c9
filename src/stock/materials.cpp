// Materials entries and the remembered materials lists of the file "MSD".
#include "stock/materials.h"

#include "stock/stock_record.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

// Unsigned 32-bit counts, read and written little-endian through the store's primitives.
std::uint32_t ReadCount(TFileChannel& file)
{
    return static_cast<std::uint32_t>(blockreadinteger(file));
}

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

void TMatSalTable::LoadMatSals(const std::string& code)
{
    m_records.clear();
    TFileChannel file;
    if (!file.OpenReadIfExists(DynCompat(code)))
        return;
    // Counts are not trusted for allocation: a damaged one fails at the end of the file.
    for (std::uint32_t count = ReadCount(file); count > 0; --count) {
        TMatSalRec record;
        record.name = blockreadshortstr(file);
        for (std::uint32_t materials = ReadCount(file); materials > 0; --materials)
            record.materials.push_back(blockreadshortstr(file));
        m_records.push_back(std::move(record));
    }
    file.Close();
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
