// Listing a period of the transaction history.
#include "sales/transaction_history.h"

#include <cmath>

namespace zentova {

namespace {

// The start of the day a date-time lies in.
TDateTime DayOf(TDateTime value) { return std::trunc(value); }

} // namespace

// Walks the whole list once, keeping the indexes dated in [from, until). The question comes when
// 4000 rows are kept and one more in range is found. On a no, that row and the rest of its day are
// still listed, and later days are not. Example: a 4001st row dated day D at 15:00 gives until = D
// + 1.
THistoryListing RefreshView(const TTransArray& list, TDateTime startDate, TDateTime endDate,
                            const std::function<bool()>& askContinue)
{
    THistoryListing listing;
    const TDateTime from = DayOf(startDate);
    TDateTime until = DayOf(endDate) + 1;
    bool asked = false;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const TDateTime when = list[index].dateTime;
        if (when < from || when >= until)
            continue;
        if (listing.rows.size() == kHistoryRowWarning && !asked) {
            asked = true;
            if (!askContinue()) {
                until = DayOf(when) + 1;
                listing.endDate = DayOf(when);
            }
        }
        listing.rows.push_back(index);
    }
    return listing;
}

std::uint32_t TransactionId(const transrec& transaction) { return transaction.number + 1; }

// A linear search that returns the first row whose number + 1 equals `id`, so a transaction
// numbered 0 is found by ID 1.
std::size_t FindTransactionById(const TTransArray& list, std::uint32_t id)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        if (TransactionId(list[index]) == id)
            return index;
    }
    throw EReceiptNotFound(kReceiptIdNotFound);
}

} // namespace zentova
