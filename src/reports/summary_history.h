// The history the summaries replay, loaded while the summary screen is open: the menu versions
// the sales were made with, the sales transactions and the stock purchase records of the
// look-back period, each list indexed by date so that a day's records are found without a scan.
#pragma once

#include "common/date_time.h"
#include "sales/sales_menu.h"
#include "sales/transaction_file.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace zentova {

// The records of a transaction list by date.
class TDateIndex {
public:
    void Build(const TTransArray& list);
    // The indices of the records dated from `start` to `end` (both included), in list order.
    void InWindow(TDateTime start, TDateTime end, std::vector<std::size_t>& indices) const;

private:
    // (date, index in the list), sorted.
    std::vector<std::pair<TDateTime, std::size_t>> m_sorted;
};

struct TSummaryHistory {
    // The categories of each loaded menu version ("Unused Items" held aside, as a terminal
    // loads them), by version number.
    std::map<std::uint32_t, TCategoryList> versions;
    TTransArray sales;
    TTransArray purchases;
    TDateIndex salesByDate;
    TDateIndex purchasesByDate;
    // Today minus the look-back period, at midnight: the earliest date a report can start.
    TDateTime lookBack = 0;

    // The categories of a loaded version; null when it was not loaded.
    const TCategoryList* Version(std::uint32_t version) const;
};

// The day the look-back period starts: `today` minus `lookBackDays`, at midnight.
TDateTime LookBackDate(TDateTime today, std::uint32_t lookBackDays);

// Loads the menu versions of "SET" saved on or after the look-back date, with the newest version
// and the version that was in use on the look-back date (the newest saved before it) always
// among them; then the sales of "DAT" and the purchases of "SPT" dated on or after the
// look-back date, sales only from the first loaded version on. A missing menu file loads no
// version and so no sales.
TSummaryHistory PreLoadSummary(TDateTime today, std::uint32_t lookBackDays, TTransProgress* progress = nullptr);

} // namespace zentova
