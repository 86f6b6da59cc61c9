// Moving confirmed lines between tables and joining tables, with their discard points.
#include "sales/table_moves.h"

#include "common/text_utils.h"
#include "sales/discount.h"
#include "sales/sale_order.h"

#include <algorithm>

namespace zentova {

namespace {

// Index of the first new-lines marker, or lines.size() when there is none, so that a list without
// a marker counts as wholly confirmed.
std::size_t NewLinesStart(const TOrderLines& lines)
{
    const auto marker =
        std::find_if(lines.begin(), lines.end(), [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
    return static_cast<std::size_t>(marker - lines.begin());
}

// Staff see 1-based numbers: index 0 gives "Table 1".
std::string TableName(std::size_t table) { return "Table " + std::to_string(table + 1); }

} // namespace

// Walks only the lines before the marker and skips lines that are not items. A plain item pulls in
// every extras line right after it, but a leading extras line pulls in nothing. For example,
// [Burger, Cheese, Bacon, Cola, marker] gives {0,3},{3,1}, while [Cheese, Bacon] gives
// {0,1},{1,1}.
std::vector<TOrderUnit> ConfirmedUnits(const TOrderLines& lines, const TCategoryList& categories)
{
    std::vector<TOrderUnit> units;
    const std::size_t end = NewLinesStart(lines);
    // The index moves by hand: by 1 past a non-item line, or by the unit's count.
    for (std::size_t index = 0; index < end;) {
        if (!lines[index].IsItem()) {
            ++index;
            continue;
        }
        std::size_t count = 1;
        if (!IsExtrasLine(lines[index], categories))
            while (index + count < end && IsExtrasLine(lines[index + count], categories))
                ++count;
        units.push_back({index, count});
        index += count;
    }
    return units;
}

// Each unit becomes one caption, with its lines joined by " + ", for example "Burger + Cheese". A
// line whose category or item is outside the loaded menu shows as "?" rather than being skipped,
// so the captions stay one-to-one with `units`.
std::vector<std::string> UnitCaptions(const TOrderLines& lines, const std::vector<TOrderUnit>& units,
                                      const TCategoryList& categories)
{
    std::vector<std::string> captions;
    for (const TOrderUnit& unit : units) {
        std::string caption;
        for (std::size_t index = unit.first; index < unit.first + unit.count; ++index) {
            const tordlistitem& line = lines[index];
            const bool known = line.category < categories.size() && line.item < categories[line.category].items.size();
            caption += (caption.empty() ? "" : " + ") +
                       (known ? WipeSC(categories[line.category].items[line.item].caption) : std::string("?"));
        }
        captions.push_back(caption);
    }
    return captions;
}

// Sums the menu price of every item line whose category and item exist in `categories`. Other
// lines, and lines the menu no longer has, add 0.
double ItemsWorth(const TOrderLines& lines, const TCategoryList& categories)
{
    double worth = 0;
    for (const tordlistitem& line : lines)
        if (line.IsItem() && line.category < categories.size() && line.item < categories[line.category].items.size())
            worth += categories[line.category].items[line.item].price;
    return worth;
}

// The unit's range is clamped to lines.size(), so a unit found in a longer list counts only the
// lines still present. The slice is copied and priced by ItemsWorth.
double UnitWorth(const TOrderLines& lines, const TOrderUnit& unit, const TCategoryList& categories)
{
    const auto first = lines.begin() + static_cast<std::ptrdiff_t>(std::min(unit.first, lines.size()));
    const auto last = lines.begin() + static_cast<std::ptrdiff_t>(std::min(unit.first + unit.count, lines.size()));
    return ItemsWorth(TOrderLines(first, last), categories);
}

TOrderLines TakeUnits(TOrderLines& lines, const std::vector<TOrderUnit>& units, const std::vector<std::size_t>& chosen)
{
    std::vector<bool> take(lines.size(), false);
    for (const std::size_t unit : chosen) {
        if (unit >= units.size())
            continue;
        for (std::size_t line = units[unit].first; line < units[unit].first + units[unit].count && line < lines.size(); ++line)
            take[line] = true;
    }
    TOrderLines taken;
    TOrderLines kept;
    for (std::size_t line = 0; line < lines.size(); ++line)
        (take[line] ? taken : kept).push_back(std::move(lines[line]));
    lines = std::move(kept);
    return taken;
}

// The table index is shown 1-based through TableName.
std::string TableMoveText(TTableMove outcome, std::size_t table)
{
    switch (outcome) {
    case TTableMove::Done:
        return {};
    case TTableMove::NothingChosen:
        return "Choose the items first.";
    case TTableMove::SameTable:
        return "Choose another table.";
    case TTableMove::TableBusy:
        return TableName(table) + " is open by another waiter.";
    case TTableMove::PayPending:
        return TableName(table) + " is waiting for its payment.";
    case TTableMove::TwoDiscounts:
        return kOneDiscountPerBill;
    case TTableMove::NothingToMerge:
        return TableName(table) + " has no items of yours.";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// An index past the last table is reported as SameTable as well. A table another user has open is
// refused before the payment check, so a busy table that waits for payment shows as busy.
TTableMove CheckMoveTarget(const TTables& tables, std::size_t source, std::size_t target, std::int16_t user)
{
    if (target >= tables.Count() || target == source)
        return TTableMove::SameTable;
    const ordlisttype& order = tables.Order(target);
    if (TableColour(order.owner, user) == TTableColour::Grey)
        return TTableMove::TableBusy;
    if (order.payPending)
        return TTableMove::PayPending;
    return TTableMove::Done;
}

void TTableChanges::Clear()
{
    m_tables.clear();
    m_snapshot.reset();
}

// Only the first call after Clear records the snapshot, and try_emplace keeps the first recorded
// state of each table. A second move to the same table therefore leaves its discard point as the
// visit found it.
void TTableChanges::Remember(const TTables& tables, const tsmen& sales, std::size_t table)
{
    if (!m_snapshot)
        m_snapshot = sales.orderSnapshot;
    m_tables.try_emplace(table, tables.Order(table));
}

// Writes back the snapshot and every remembered table, moving the orders out; Clear then drops the
// emptied map. The indices come back in ascending order, because the map is ordered.
std::vector<std::size_t> TTableChanges::Discard(TTables& tables, tsmen& sales)
{
    if (m_snapshot)
        sales.orderSnapshot = *m_snapshot;
    std::vector<std::size_t> restored;
    for (auto& [table, order] : m_tables) {
        // The table button and selection are the screen's; only the order comes back.
        tables.EditOrder(table) = std::move(order);
        restored.push_back(table);
    }
    Clear();
    return restored;
}

// Ascending table indices, in the map's order.
std::vector<std::size_t> TTableChanges::Tables() const
{
    std::vector<std::size_t> tables;
    for (const auto& entry : m_tables)
        tables.push_back(entry.first);
    return tables;
}

// Each taken line removes only the first equal line. Repeats in `taken` remove that many copies,
// and a taken line with no equal is skipped.
void RemoveEqualLines(TOrderLines& lines, const TOrderLines& taken)
{
    for (const tordlistitem& line : taken) {
        const auto found = std::find(lines.begin(), lines.end(), line);
        if (found != lines.end())
            lines.erase(found);
    }
}

// Every refusal returns before anything is written. The work is done on a copy of the open order's
// lines, and the units are found in that copy so that `chosen` indexes them.
TTableMove MoveUnits(TTables& tables, tsmen& sales, TTableChanges& changes, std::size_t target,
                     const std::vector<std::size_t>& chosen, std::int16_t user, const TCategoryList& categories)
{
    const std::size_t source = tables.CurrentIndex();
    if (const TTableMove check = CheckMoveTarget(tables, source, target, user); check != TTableMove::Done)
        return check;
    TOrderLines staying = tables.CurrentOrder().lines;
    TOrderLines moving = TakeUnits(staying, ConfirmedUnits(staying, categories), chosen);
    if (moving.empty())
        return TTableMove::NothingChosen;
    // A discount with nothing left to discount goes with the last items.
    if (const auto discount = DiscountLineIndex(staying); discount && !HasItemLines(staying)) {
        // The target is checked for a discount only when one would move; a target that has one
        // refuses the whole move.
        if (DiscountLineIndex(tables.Order(target).lines))
            return TTableMove::TwoDiscounts;
        // The discount line is copied before it is erased by its index.
        moving.push_back(staying[*discount]);
        staying.erase(staying.begin() + static_cast<std::ptrdiff_t>(*discount));
    }
    // So does what the parts paid so far of a bill paid in parts.
    if (!HasItemLines(staying)) {
        // Only the first share line goes with the items.
        const auto share = std::find_if(staying.begin(), staying.end(), [](const tordlistitem& line) { return line.IsShare(); });
        if (share != staying.end()) {
            moving.push_back(*share);
            staying.erase(share);
        }
    }
    // Remembered before any edit, so the discard point holds the target as it was before this
    // move.
    changes.Remember(tables, sales, target);
    ordlisttype& from = tables.EditCurrentOrder();
    from.lines = std::move(staying);
    // The old selection index may lie past the now shorter order, so the selection goes back to
    // the first line.
    from.selectedLine = 0;
    // The moved lines leave the snapshot too, so no kitchen ticket is printed for them.
    RemoveEqualLines(sales.orderSnapshot.lines, moving);
    ordlisttype& to = tables.EditOrder(target);
    // The target now belongs to `user`, even if it was free.
    to.owner = user;
    to.lines.insert(to.lines.end(), moving.begin(), moving.end());
    // The appended lines go through FoldShares and MoveDiscount together with the target's own
    // lines.
    FoldShares(to.lines);
    MoveDiscount(to.lines);
    return TTableMove::Done;
}

// The checks run in order: range or same table, busy, not the user's own or without items, payment
// pending, and one discount on each side. A free table has kNoOwner, so it gives NothingToMerge.
TTableMove MergeTable(TTables& tables, tsmen& sales, TTableChanges& changes, std::size_t from, std::int16_t user)
{
    const std::size_t into = tables.CurrentIndex();
    if (from >= tables.Count() || from == into)
        return TTableMove::SameTable;
    const ordlisttype& other = tables.Order(from);
    if (TableColour(other.owner, user) == TTableColour::Grey)
        return TTableMove::TableBusy;
    if (other.owner != user || !HasItemLines(other.lines))
        return TTableMove::NothingToMerge;
    if (other.payPending)
        return TTableMove::PayPending;
    if (DiscountLineIndex(other.lines) && DiscountLineIndex(tables.CurrentOrder().lines))
        return TTableMove::TwoDiscounts;
    changes.Remember(tables, sales, from);
    // `other` refers into the shared orders vector, and the Edit calls below may swap that vector
    // for a copy, so the lines are copied first.
    const TOrderLines joining = other.lines;
    ordlisttype& order = tables.EditCurrentOrder();
    // They join as confirmed lines: their tickets were printed and their stock taken.
    order.lines.insert(order.lines.begin() + static_cast<std::ptrdiff_t>(NewLinesStart(order.lines)), joining.begin(),
                       joining.end());
    FoldShares(order.lines);
    // They are appended to the snapshot as well, so the sale screen does not see them as new
    // lines.
    sales.orderSnapshot.lines.insert(sales.orderSnapshot.lines.end(), joining.begin(), joining.end());
    // The source table becomes free, with no lines and order number 0.
    tables.EditOrder(from).Clear();
    return TTableMove::Done;
}

} // namespace zentova
