// The materials of sales items: reading an entry of a sales item's materials list (an inventory
// material "Flour - 0.2kg" with its 16-byte block, or the name of another sales item), and the
// table of remembered materials lists kept in the file "MSD". Expanding the lists is the menus'.
#pragma once

#include "store/record_io.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The text that separates an inventory item's name from its quantity in a materials entry.
inline constexpr const char* kMaterialSeparator = " - ";

// An entry is an inventory material exactly when its text holds " - "; otherwise it names a
// sales item.
bool IsInventoryMaterial(const std::string& text);

// The block of an inventory material: the item's table index when it was added (informative
// only), six unused bytes, the quantity per unit of the sales item.
std::uint16_t MaterialStockIndex(const TStringListEntry& entry);
double MaterialQuantity(const TStringListEntry& entry);

// The entry for `quantity` of an inventory item: name, " - ", the quantity in short form and the
// unit text, with its block.
TStringListEntry InventoryMaterial(const std::string& name, std::uint16_t stockIndex, double quantity,
                                   std::uint8_t unitIndex);

// The materials of one sales item as the user last edited them.
struct TMatSalRec {
    std::string name;
    std::vector<std::string> materials;

    bool operator==(const TMatSalRec&) const = default;
};

// The remembered materials lists. Records are only added or overwritten; the last one with a
// name wins.
class TMatSalTable {
public:
    // Empties the table, then reads the file of `code` if it exists. A damaged file gives every
    // record that reads, before or after the damage, and the offset where the damage begins;
    // a file that cannot be read at all raises EInOutError.
    std::optional<std::uint64_t> LoadMatSals(const std::string& code);
    // Rewrites the file of `code` from the table.
    void SaveMatSals(const std::string& code) const;

    // The last record whose name equals `name` ignoring case, or -1.
    int FindMatSal(const std::string& name) const;
    // Finds or appends the record of `name` (kept to 255 characters) and gives it the texts of
    // `materials`, in order.
    void UpdateMatSal(const std::string& name, const TStringList& materials);
    // The remembered list (texts only) when the record exists and starts with a sales-item
    // material; otherwise the live list unchanged.
    TStringList MatSalCompat(const std::string& name, const TStringList& live) const;

    const std::vector<TMatSalRec>& Records() const { return m_records; }

private:
    std::vector<TMatSalRec> m_records;
};

} // namespace zentova
