// What the stock and supplier screens look up in the pending purchase orders of "PDF". The file
// is only read here.
#pragma once

#include "sales/transaction_file.h"
#include "stock/stock_table.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zentova {

// The file of the pending purchase orders.
inline constexpr const char* kPendingOrderFile = "PDF";

// Every record of a purchase file, however old.
TTransArray ReadWholeOrderFile(const std::string& code, TReadScope scope = TReadScope::Records);

// The number of the first pending purchase order (file order) with a line for the inventory
// item named `name` (ignoring case); none when no order names it or the file is missing.
std::optional<std::uint32_t> PendingOrderUsing(const TStockTable& stock, const std::string& name,
                                               const std::string& code = kPendingOrderFile);

// The number of the first pending purchase order (file order) addressed to the supplier named
// `supplier` (ignoring case); none when no order is or the file is missing.
std::optional<std::uint32_t> PendingOrderForSupplier(const std::string& supplier,
                                                     const std::string& code = kPendingOrderFile);

} // namespace zentova
