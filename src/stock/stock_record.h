// An inventory item and its priced batches, the measure units, the name rule and the quantity
// conventions shared by every stock operation. The table that holds the items is stock_table.h.
#pragma once

#include "common/date_time.h"
// The name rule SalesStockFilter, shared with the sales items.
#include "sales/sales_menu.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentova {

// One purchase batch of an item, as the stock file and the stock messages store it.
struct stockprrec {
    // In the item's measure unit; only a last batch can go below zero.
    double Quantity = 0;
    // Per measure unit, excluding VAT.
    double UnitPrice = 0;
    TDateTime Received = 0;

    bool operator==(const stockprrec&) const = default;
};

// Oldest batch first: debits take from the front.
using stockprrecarray = std::vector<stockprrec>;

struct stockrec {
    stockprrecarray Batches;
    // Unique ignoring case among all items; never contains "-".
    std::string Name;
    std::uint8_t UnitIndex = 0;
    // 1 = shown in the inventory lists, 0 = deleted (kept so that positions never move).
    std::uint8_t Listed = 1;
    std::string Supplier;
    // Measure units in one order unit.
    double OrderUnitSize = 1;

    bool operator==(const stockrec&) const = default;
};

// Positions are 16-bit in lists and messages, so the table holds at most 65535 items.
using stockarray = std::vector<stockrec>;
inline constexpr std::size_t kMaxStockItems = 65535;

inline constexpr std::array<std::string_view, 12> kMeasureUnits = {
    "g", "kg", "ml", "l", "mm3", "cm3", "units", "cases", "boxes", "buckets", "packs", "bottles"};

// The unit's text; empty for an index outside the list (a damaged file).
std::string UnitText(std::uint8_t unitIndex);

// A quantity at most this far from zero is zero, everywhere in the stock.
inline constexpr double kStockEpsilon = 1e-6;

inline bool IsZeroQuantity(double quantity)
{
    return quantity <= kStockEpsilon && quantity >= -kStockEpsilon;
}
inline bool IsPositiveQuantity(double quantity) { return quantity > kStockEpsilon; }
inline bool IsNegativeQuantity(double quantity) { return quantity < -kStockEpsilon; }
inline bool IsOneQuantity(double quantity) { return IsZeroQuantity(quantity - 1); }

// A batch is priced to the cent. Every price that becomes a batch's price goes through
// BatchPrice, and every price compared with a batch's through SamePrice: both take the cents the
// price shows ("0.00", half away from zero), so that the batch the editor commit opens from the
// price's text is the batch a credit at that price finds (2.525 is 2.53 for both), and a report
// lists what the staff see. Purchase records keep the price as it was given.
double BatchPrice(double price);
bool SamePrice(double a, double b);

// The plain sum of the batches' quantities.
double TotalQuantity(const stockrec& item);

// Rounded to 5 decimals in the shortest decimal form ("2.5", "12", "0.33333").
std::string QuantityText(double quantity);
// The quantity text with the unit written directly behind it ("2.5kg").
std::string QuantityWithUnit(double quantity, std::uint8_t unitIndex);

// The part of a given name that is looked up: a materials text "Flour - 2.5kg" names "Flour".
// Everything from two characters before the first "-" on is dropped (the "-" and the blank in
// front of it); a name without "-" is used whole.
std::string StockLookupName(const std::string& name);
// The same part, within `name`.
std::string_view StockLookupView(std::string_view name);

// Case-blind equality of single-byte names, without building lower-case copies.
bool SameStockName(std::string_view a, std::string_view b);

// A deep copy of a whole table, for a snapshot that can be put back later.
void StockArrayCopy(stockarray& destination, const stockarray& source);

} // namespace zentova
