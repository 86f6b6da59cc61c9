// A snapshot of the live stock table that can be put back, for the trials of the order check.
// It either copies the whole table or keeps a copy of each item just before its first change;
// putting it back gives the same table either way.
#pragma once

#include "stock/stock_table.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zentova {

class TStockSnapshot {
public:
    // Taken at once, in the table's snapshot mode. Snapshots nest; the newest is closed first.
    explicit TStockSnapshot(TStockTable& table);
    // Closes the snapshot; the table keeps its changes.
    ~TStockSnapshot();
    TStockSnapshot(const TStockSnapshot&) = delete;
    TStockSnapshot& operator=(const TStockSnapshot&) = delete;

    // Puts the table back as it was when the snapshot was taken (items appended since are
    // dropped) and closes the snapshot. The inventory list is rebuilt when a listed flag or the
    // number of items differed.
    void Restore();
    // The items taken when the snapshot was, whose batch quantities have changed since, in table
    // order; the same in both modes.
    std::vector<TStockChange> Changes() const;

private:
    friend class TStockTable;

    // Called before the item at `index` changes.
    void Keep(std::size_t index);
    void Close();

    TStockTable& m_table;
    bool m_open = true;
    TSnapshotMode m_mode;
    std::size_t m_count;
    // Whole-table mode.
    stockarray m_whole;
    // Touched-items mode: which items were kept, and their copies in the order they were kept.
    std::vector<std::uint8_t> m_kept;
    std::vector<std::pair<std::size_t, stockrec>> m_saved;
};

} // namespace zentova
