// The stock file "SCN" (and its working copy "SCN2"): item records one after another until the
// end of the file, with no header and no count. Which terminal may write it is the table's call.
#pragma once

#include "stock/stock_record.h"

#include <string>

namespace zentova {

// The value in the batch-number position that ends an item's batches.
inline constexpr std::uint16_t kEndOfBatches = 0xFFFF;

// Reads the file that DynCompat names for `code` into `items`, which is emptied first; a
// missing file leaves it empty. Names pass through the name rule again. A file whose records do
// not all read to its end as the program writes them (a known unit, a listed flag of 0 or 1,
// finite numbers) is read again taking the batch numbers (0, 1, 2 ... as the program writes
// them) as a check: a damaged file is kept as a copy and reported (damaged_file.h), and `items`
// holds every item that reads cleanly, including one whose only fault is its end mark.
void ReadStockFile(const std::string& code, stockarray& items);

// Rewrites the file from `items`, listed and unlisted alike, in table order, atomically. An item
// with 65535 batches or more cannot be written (its batch numbers would reach the end mark) and
// raises ERangeError before the file changes.
void WriteStockFile(const std::string& code, const stockarray& items);
// The same into the file at `path`.
void WriteStockFileAt(const std::string& path, const stockarray& items);

} // namespace zentova
