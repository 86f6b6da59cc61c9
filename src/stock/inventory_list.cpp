// The inventory list model.
#include "stock/inventory_list.h"

#include "stock/stock_record.h"

#include <QString>

namespace zentova {

// Refills inside a model reset so attached views drop their rows and indices. Items at or past
// kMaxStockItems are skipped even when listed. Example: Listed values 1, 0, 1 give rows 0 and 1,
// holding table indices 0 and 2.
void TInventoryList::Rebuild(const std::vector<stockrec>& items)
{
    beginResetModel();
    m_entries.clear();
    for (std::size_t index = 0; index < items.size() && index < kMaxStockItems; ++index)
        if (items[index].Listed == 1)
            m_entries.push_back({items[index].Name, static_cast<std::uint16_t>(index)});
    endResetModel();
}

void TInventoryList::Clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

// Linear scan of the rows. Returns nullopt when the item is unlisted or the list has been cleared.
std::optional<std::size_t> TInventoryList::RowOf(std::uint16_t stockIndex) const
{
    for (std::size_t row = 0; row < m_entries.size(); ++row)
        if (m_entries[row].stockIndex == stockIndex)
            return row;
    return std::nullopt;
}

int TInventoryList::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant TInventoryList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= m_entries.size())
        return {};
    const auto& entry = m_entries[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
    if (role == kStockIndexRole)
        return entry.stockIndex;
    return {};
}

} // namespace zentova
