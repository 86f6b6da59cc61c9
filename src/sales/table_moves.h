// "Move Items" and "Merge Tables": confirmed lines go from the open order to another table, or every
// line of another table of the same waiter joins it, and what "Discard Changes" puts back. Stock,
// kitchen tickets and the network are not touched here: moved lines keep the stock they took, and
// the caller sends the changed tables to the other terminals.
#pragma once

#include "sales/sales_state.h"
#include "sales/tables.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// An item line with the extras lines that directly follow it, as lines [first, first + count).
// An extra whose item is gone stands alone.
struct TOrderUnit {
    std::size_t first = 0;
    std::size_t count = 1;

    bool operator==(const TOrderUnit&) const = default;
};

// The confirmed units of `lines`: those before the new-lines marker (all lines when there is none).
std::vector<TOrderUnit> ConfirmedUnits(const TOrderLines& lines, const TCategoryList& categories);

// How each unit shows in a list to choose from: the item's caption and its extras after " + ".
std::vector<std::string> UnitCaptions(const TOrderLines& lines, const std::vector<TOrderUnit>& units,
                                      const TCategoryList& categories);

// The worth of a unit at its menu prices (the item with its extras), and of all item lines.
double UnitWorth(const TOrderLines& lines, const TOrderUnit& unit, const TCategoryList& categories);
double ItemsWorth(const TOrderLines& lines, const TCategoryList& categories);

// Takes the units `chosen` (indices into `units`, which were found in `lines`) out of `lines` and
// returns their lines in order. Indices beyond `units` and repeated ones are ignored.
TOrderLines TakeUnits(TOrderLines& lines, const std::vector<TOrderUnit>& units, const std::vector<std::size_t>& chosen);

// What a move or a merge came to. Every outcome but Done leaves every table as it was.
enum class TTableMove { Done, NothingChosen, SameTable, TableBusy, PayPending, TwoDiscounts, NothingToMerge };

// The staff's message for an outcome (empty for Done); `table` is the other table's index.
std::string TableMoveText(TTableMove outcome, std::size_t table);

// Whether `user` may put lines on table `target` from table `source`: the rules of opening a
// table (free or the user's own), and not while it waits for its payment.
TTableMove CheckMoveTarget(const TTables& tables, std::size_t source, std::size_t target, std::int16_t user);

// The discard points of one visit to the sale screen: each other table as the visit found it and
// the open order's snapshot before the first move or merge.
class TTableChanges {
public:
    // A new visit: nothing to put back.
    void Clear();
    // Before a change of the other table `table` (and of the open order): remembers both once.
    void Remember(const TTables& tables, const tsmen& sales, std::size_t table);
    // "Discard Changes": every other table and the snapshot as the visit found them. Returns the
    // tables put back.
    std::vector<std::size_t> Discard(TTables& tables, tsmen& sales);
    // A payment made the changes final: nothing is put back any more.
    void Confirm() { Clear(); }
    // The other tables changed in this visit.
    std::vector<std::size_t> Tables() const;
    bool Empty() const { return m_tables.empty(); }

private:
    std::map<std::size_t, ordlisttype> m_tables;
    std::optional<ordlisttype> m_snapshot;
};

// "Move Items": the chosen confirmed units of the open order (in a visit, with its new-lines marker)
// go to the end of table `target`, which `user` then owns. When no item line stays behind, the
// discount line goes too. The snapshot the kitchen tickets are printed against loses the same
// lines, so that nothing is printed for them. `changes` remembers what "Discard Changes" needs.
TTableMove MoveUnits(TTables& tables, tsmen& sales, TTableChanges& changes, std::size_t target,
                     const std::vector<std::size_t>& chosen, std::int16_t user, const TCategoryList& categories);

// "Merge Tables": every line of table `from`, which `user` must own, joins the confirmed lines of
// the open order, and `from` becomes free.
TTableMove MergeTable(TTables& tables, tsmen& sales, TTableChanges& changes, std::size_t from, std::int16_t user);

// Takes the lines equal to each of `taken` out of `lines` once each (the snapshot follows moves).
void RemoveEqualLines(TOrderLines& lines, const TOrderLines& taken);

} // namespace zentova
