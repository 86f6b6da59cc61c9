// What the inventory screens look up in the purchasing files: the supplier names of "SDF" and
// the pending purchase orders of "PDF". Both files are only read here.
#pragma once

#include "stock/stock_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The file of the suppliers and the store's details.
inline constexpr const char* kSupplierFile = "SDF";
// The file of the pending purchase orders.
inline constexpr const char* kPendingOrderFile = "PDF";

// The supplier names in the order they were created; none when the file is missing. A file
// that cannot be read raises the data-file error.
std::vector<std::string> CreateSUList(const std::string& code = kSupplierFile);

// The number of the first pending purchase order (file order) with a line for the inventory
// item named `name` (ignoring case); none when no order names it or the file is missing.
std::optional<std::uint32_t> PendingOrderUsing(const TStockTable& stock, const std::string& name,
                                               const std::string& code = kPendingOrderFile);

} // namespace zentova
