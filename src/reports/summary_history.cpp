// Loading the summaries' history.
#include "reports/summary_history.h"

#include "sales/menu_file.h"
#include "sales/sales_state.h"
#include "store/data_store.h"
#include "store/file_channel.h"

#include <algorithm>
#include <cmath>

namespace zentova {

// Each record becomes a (date, list index) pair, and sorting the pairs orders them by date and
// then by index, so records with the same date keep their list order.
void TDateIndex::Build(const TTransArray& list)
{
    m_sorted.clear();
    m_sorted.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        m_sorted.emplace_back(list[i].dateTime, i);
    std::sort(m_sorted.begin(), m_sorted.end());
}

// Searching for (start, 0) finds the first pair dated at or after `start`, because no index is
// below 0. The walk then stops at the first date past `end`. The closing sort returns list order,
// since list order and date order can differ: records dated 5, 3, 4 in a window 3..4 are found as
// 1, 2 and returned as 1, 2.
void TDateIndex::InWindow(TDateTime start, TDateTime end, std::vector<std::size_t>& indices) const
{
    indices.clear();
    const auto first = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(start, std::size_t{0}));
    for (auto it = first; it != m_sorted.end() && it->first <= end; ++it)
        indices.push_back(it->second);
    std::sort(indices.begin(), indices.end());
}

const TCategoryList* TSummaryHistory::Version(std::uint32_t version) const
{
    const auto found = versions.find(version);
    return found == versions.end() ? nullptr : &found->second;
}

TDateTime LookBackDate(TDateTime today, std::uint32_t lookBackDays)
{
    return DateOf(today - lookBackDays);
}

namespace {

// The first loop picks, from the blocks saved before the look-back date, the one with the highest
// version number. When no block was saved before it, `inUse` stays at `blocks.size()`.
void LoadMenuVersions(TSummaryHistory& history)
{
    TFileChannel file;
    if (!file.OpenReadIfExists(DynCompat(kMenuFileCode)))
        return;
    const TMenuFileIndex index = ScanMenuFile(file);
    if (index.blocks.empty())
        return;
    // The version in use on the look-back date was saved before it.
    std::size_t inUse = index.blocks.size();
    for (std::size_t b = 0; b < index.blocks.size(); ++b)
        if (index.blocks[b].savedAt < history.lookBack &&
            (inUse == index.blocks.size() || index.blocks[b].version > index.blocks[inUse].version))
            inUse = b;
    for (std::size_t b = 0; b < index.blocks.size(); ++b) {
        const TMenuBlock& block = index.blocks[b];
        // A block saved before the look-back date is read only if it is the version in use or the
        // file's last block. A later block with the same version number overwrites the earlier one
        // in the map.
        if (block.savedAt < history.lookBack && b != inUse && b + 1 != index.blocks.size())
            continue;
        file.Seek(block.bodyPosition);
        tsmen state;
        ReadMenuBody(file, state);
        state.CheckSwapUnassigned(TSwapDirection::Out);
        history.versions[block.version] = state.Categories();
    }
}

} // namespace

TSummaryHistory PreLoadSummary(TDateTime today, std::uint32_t lookBackDays, TTransProgress* progress)
{
    TSummaryHistory history;
    history.lookBack = LookBackDate(today, lookBackDays);
    LoadMenuVersions(history);

    TTransReadOptions options;
    options.from = history.lookBack;
    // The reader's own limit counts back from this moment; it must not cut into the period.
    options.lookBackDays = static_cast<std::uint32_t>(std::max(0.0, std::ceil(Now() - history.lookBack)) + 1);
    options.leftOut = TLeftOutRecords::Drop;
    options.progress = progress;
    history.purchases = ReadTransArray("SPT", options);
    history.purchasesByDate.Build(history.purchases);
    // Without a menu version no sale can be replayed.
    if (!history.versions.empty()) {
        // The map is ordered by version, so this is the lowest loaded version.
        options.minimumMenuVersion = history.versions.begin()->first;
        history.sales = ReadTransArray("DAT", options);
        history.salesByDate.Build(history.sales);
    }
    return history;
}

} // namespace zentova
