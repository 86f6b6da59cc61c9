// The transaction history's list without widgets: which transactions a period shows (with the
// question asked before more than 4000 rows), and finding a row's transaction by its ID. The
// screen formats the dates and times and asks the question.
#pragma once

#include "common/date_time.h"
#include "common/exception.h"
#include "sales/transaction_file.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace zentova {

ZENTOVA_EXCEPTION(EReceiptNotFound, Exception);

inline constexpr std::size_t kHistoryRowWarning = 4000;
inline constexpr const char* kTooManyTransactionsTitle = "User Input Required";
inline constexpr const char* kTooManyTransactions =
    "Your request requires that you view more than 4000 transactions.\r\nThis may slow your computer down or even "
    "crash it.\r\nDo you wish to continue?";
inline constexpr const char* kReceiptIdNotFound = "Receipt ID not found in transaction array";

struct THistoryListing {
    // Indexes into the list, in file order.
    std::vector<std::size_t> rows;
    // Set when the user chose not to list more than 4000: the end date the period was cut to.
    std::optional<TDateTime> endDate;
};

// The transactions dated from the start of `startDate`'s day up to, not including, the day
// after `endDate`. Before the 4001st row `askContinue` is asked once; when it answers false the
// list ends with the day of that transaction, which becomes the end date.
THistoryListing RefreshView(const TTransArray& list, TDateTime startDate, TDateTime endDate,
                            const std::function<bool()>& askContinue);

// The ID a row shows: the transaction's number + 1.
std::uint32_t TransactionId(const transrec& transaction);
// The index of the transaction whose ID is `id`; EReceiptNotFound when none has it.
std::size_t FindTransactionById(const TTransArray& list, std::uint32_t id);

} // namespace zentova
