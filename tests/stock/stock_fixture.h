// Shared pieces of the stock tests: a private data folder installed as the current store, a
// small stock table built from batch quantities, sales items with materials, and a recorder of
// what the stock tells the rest of the program.
#pragma once

#include "../store/scratch_folder.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zentova::testing {

// A data folder of its own for one test, installed for DynCompat while it lives.
class TStockFolder {
public:
    TStockFolder() { TDataStore::SetCurrent(&m_store); }
    ~TStockFolder() { TDataStore::SetCurrent(nullptr); }

    std::string Bytes(const std::string& code) const { return ReadFileBytes(DynCompat(code)); }
    void Put(const std::string& code, const std::string& bytes) const { WriteFileBytes(DynCompat(code), bytes); }

private:
    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
};

// Batches with these quantities, priced 1.00, 2.00 ... and received on days 1, 2 ...
inline stockprrecarray Batches(const std::vector<double>& quantities)
{
    stockprrecarray batches;
    for (std::size_t j = 0; j < quantities.size(); ++j)
        batches.push_back({quantities[j], double(j + 1), double(j + 1)});
    return batches;
}

inline std::vector<double> Quantities(const stockrec& item)
{
    std::vector<double> quantities;
    for (const auto& batch : item.Batches)
        quantities.push_back(batch.Quantity);
    return quantities;
}

inline stockrec Item(const std::string& name, const std::vector<double>& quantities, std::uint8_t unit = 6)
{
    stockrec item;
    item.Name = name;
    item.UnitIndex = unit;
    item.Batches = Batches(quantities);
    return item;
}

// What the stock said to the user and to the server, and the settings it asked for.
struct TStockRecorder {
    bool negativeStock = false;
    bool client = false;
    std::vector<std::string> sent;
    std::vector<std::string> salesAlerts;
    std::vector<std::pair<std::string, std::string>> messages;
    // Sales items by (category, item): their materials lists.
    std::map<std::pair<int, int>, TStringList> menus;

    TStockHooks Hooks()
    {
        TStockHooks hooks;
        hooks.allowNegativeStock = [this] { return negativeStock; };
        hooks.isNetworkClient = [this] { return client; };
        hooks.sendToServer = [this](const std::string& message) { sent.push_back(message); };
        hooks.salesItemMaterials = [this](std::uint8_t category, std::uint8_t item) -> const TStringList* {
            const auto found = menus.find({category, item});
            return found == menus.end() ? nullptr : &found->second;
        };
        hooks.salesAlert = [this](const std::string& text) { salesAlerts.push_back(text); };
        hooks.messageBox = [this](const std::string& text, const std::string& caption) {
            messages.emplace_back(text, caption);
        };
        hooks.alertUser = [this](const std::string& text, const std::string& title) {
            messages.emplace_back(text, title);
        };
        return hooks;
    }
};

// Little-endian bytes as the files and messages hold them.
inline std::string WordBytes(std::uint16_t value)
{
    return {char(value & 0xFF), char(value >> 8)};
}

inline std::string DoubleBytes(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += char((bits >> (8 * i)) & 0xFF);
    return bytes;
}

// A materials entry for `quantity` of the inventory item `name` (its index is informative only).
inline TStringListEntry Material(const std::string& name, double quantity, std::uint8_t unit = 6)
{
    return InventoryMaterial(name, 0, quantity, unit);
}

} // namespace zentova::testing
