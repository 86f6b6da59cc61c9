// The inventory list: the listed items of the stock table in table order, as a list model that
// the inventory screens show. It holds names and table indices only; the stock lives in the table.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

struct stockrec;

class TInventoryList : public QAbstractListModel {
public:
    // The role under which each entry gives its item's table index.
    static constexpr int kStockIndexRole = Qt::UserRole;

    struct TEntry {
        std::string name;
        std::uint16_t stockIndex = 0;

        bool operator==(const TEntry&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Every item whose Listed is 1, in table order.
    void Rebuild(const std::vector<stockrec>& items);
    void Clear();

    const std::vector<TEntry>& Entries() const { return m_entries; }
    std::size_t Count() const { return m_entries.size(); }
    // The row that shows the item at `stockIndex`, if it is listed.
    std::optional<std::size_t> RowOf(std::uint16_t stockIndex) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<TEntry> m_entries;
};

} // namespace zentova
