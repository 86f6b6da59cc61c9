// What the sale screen does to the open order, without widgets: the rows of its order list,
// opening and discarding a visit (snapshot and new-lines marker), adding an item line and
// "Remove Item" with the extras that hang on an item.
#pragma once

#include "sales/sales_state.h"
#include "sales/table_order.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zentova {

inline constexpr const char* kAlreadyConfirmed = "Already confirmed - try Advanced Functions.";

// The rows of the order list: the lines before the new-lines marker merged by item, the marker
// and every later line one row each. Each row is given by the first line it stands for.
std::vector<std::size_t> OrderListRowLines(const TOrderLines& lines);

// A visit to the sale screen begins: the order as it is becomes the snapshot and the new-lines
// marker goes at its end.
void BeginSale(tsmen& sales, ordlisttype& order);
// "Discard Changes": the order as the visit found it.
void DiscardSale(const tsmen& sales, ordlisttype& order);

// Appends a line of (category, item) and selects its row.
void AddItemLine(ordlisttype& order, std::uint8_t category, std::uint8_t item);

// Whether any line sells an item (a discount or a marker does not).
bool HasItemLines(const TOrderLines& lines);
// Whether a line before the new-lines marker sells an item: items confirmed on an earlier visit.
bool HasConfirmedItems(const TOrderLines& lines);

// A line that sells an item of an extras category.
bool IsExtrasLine(const tordlistitem& line, const TCategoryList& categories);

enum class TRemoveResult { Nothing, AlreadyConfirmed, Removed };

// "Remove Item" on the selected row: a new line goes with the extras lines that directly follow
// it (an extra or a discount line alone); a confirmed line only when it is the discount line.
TRemoveResult RemoveSelectedLine(ordlisttype& order, const TCategoryList& categories);

} // namespace zentova
