// Snapshots of the stock table.
#include "stock/stock_snapshot.h"

#include <algorithm>

namespace zentova {

// WholeTable mode deep-copies every item; the other mode keeps only a flag per item existing now.
// In both modes the snapshot registers itself with the table until Close.
TStockSnapshot::TStockSnapshot(TStockTable& table)
    : m_table(table), m_mode(table.m_snapshotMode), m_count(table.m_items.size())
{
    if (m_mode == TSnapshotMode::WholeTable)
        StockArrayCopy(m_whole, table.m_items);
    else
        m_kept.assign(m_count, 0);
    table.m_snapshots.push_back(this);
}

TStockSnapshot::~TStockSnapshot()
{
    Close();
}

void TStockSnapshot::Close()
{
    // Close can run twice (Restore and then the destructor); m_open makes the second call do
    // nothing.
    if (!m_open)
        return;
    m_open = false;
    auto& open = m_table.m_snapshots;
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void TStockSnapshot::Keep(std::size_t index)
{
    // Items appended after the snapshot are dropped on restore; nothing to keep for them.
    if (m_mode == TSnapshotMode::WholeTable || index >= m_count || m_kept[index])
        return;
    m_kept[index] = 1;
    m_saved.emplace_back(index, m_table.m_items[index]);
}

std::vector<TStockChange> TStockSnapshot::Changes() const
{
    const stockarray& items = m_table.m_items;
    if (m_mode == TSnapshotMode::WholeTable)
        return StockChanges(m_whole, items);
    std::vector<TStockChange> changes;
    // Only kept items whose batch quantities differ are reported, sorted by index because m_saved
    // is in Keep order.
    for (const auto& [index, item] : m_saved)
        if (index < items.size() && !SameQuantities(item.Batches, items[index].Batches))
            changes.push_back({index, item.Batches, items[index].Batches});
    std::sort(changes.begin(), changes.end(),
              [](const TStockChange& a, const TStockChange& b) { return a.index < b.index; });
    return changes;
}

void TStockSnapshot::Restore()
{
    if (!m_open)
        return;
    Close();
    auto& items = m_table.m_items;
    // A change in the item count alone already calls for a refresh.
    bool listChanged = items.size() != m_count;
    if (m_mode == TSnapshotMode::WholeTable) {
        for (std::size_t index = 0; index < m_count && index < items.size() && !listChanged; ++index)
            listChanged = items[index].Listed != m_whole[index].Listed;
        StockArrayCopy(items, m_whole);
    } else {
        // Appended items are dropped; every saved index is below m_count, so the assignments stay
        // in range.
        items.resize(m_count);
        for (auto& [index, item] : m_saved) {
            listChanged = listChanged || items[index].Listed != item.Listed;
            items[index] = std::move(item);
        }
        m_saved.clear();
    }
    // The table is refreshed only when the item count or a Listed flag changed.
    if (listChanged)
        m_table.RefreshStock();
}

} // namespace zentova
