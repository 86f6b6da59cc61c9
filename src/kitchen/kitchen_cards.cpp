// Cards from the order's lines: the dishes of the two orders are matched, and what is left over on
// either side becomes the lines of the new and the cancellation cards.
#include "kitchen/kitchen_cards.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace zentova {
namespace {

// Past this many cells the middles of the two orders are not matched line by line but dish by
// dish in their order, so that a huge order cannot make a leave of the sale screen slow.
constexpr std::size_t kMostMatchedCells = std::size_t{1} << 20;

struct TDishLine {
    std::uint8_t category = 0;
    std::uint8_t item = 0;
    std::string caption;
    std::string role;

    bool SameItem(const TDishLine& other) const { return category == other.category && item == other.item; }
};

// An item with the extras that follow it in the order; extras before any item stand alone.
struct TDish {
    bool hasItem = false;
    TDishLine item;
    std::vector<TDishLine> extras;

    bool SameItem(const TDish& other) const
    {
        return hasItem == other.hasItem && (!hasItem || item.SameItem(other.item));
    }
    bool Same(const TDish& other) const
    {
        return SameItem(other) && std::ranges::equal(extras, other.extras, [](const auto& a, const auto& b) {
                   return a.SameItem(b);
               });
    }
};

std::vector<TDish> Dishes(const TOrderLines& lines, const TCategoryList& categories, const TCategoryPrinters& printers)
{
    std::vector<TDish> dishes;
    for (const tordlistitem& line : lines) {
        if (!line.IsItem() || line.category >= categories.size())
            continue;
        const tmenu& category = categories[line.category];
        TDishLine entry{line.category, line.item,
                        line.item < category.items.size() ? category.items[line.item].caption : std::string(),
                        KitchenRole(printers.Choice(category.printer))};
        if (!category.IsExtras()) {
            dishes.push_back({true, std::move(entry), {}});
            continue;
        }
        if (dishes.empty())
            dishes.emplace_back();
        dishes.back().extras.push_back(std::move(entry));
    }
    return dishes;
}

// For each dish of `before` the dish of `after` it stays as, or -1: the same dishes at both ends,
// and the longest run of the same dishes in the same order between them.
std::vector<int> MatchDishes(const std::vector<TDish>& before, const std::vector<TDish>& after)
{
    std::vector<int> match(before.size(), -1);
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && before[head].Same(after[head])) {
        match[head] = static_cast<int>(head);
        ++head;
    }
    std::size_t tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail].Same(after[after.size() - 1 - tail])) {
        match[before.size() - 1 - tail] = static_cast<int>(after.size() - 1 - tail);
        ++tail;
    }
    const std::size_t rows = before.size() - head - tail;
    const std::size_t columns = after.size() - head - tail;
    if (rows == 0 || columns == 0 || rows * columns > kMostMatchedCells)
        return match;
    // Longest common run of the middles, kept as lengths of the runs from each pair of places on.
    std::vector<std::uint32_t> length((rows + 1) * (columns + 1), 0);
    const auto at = [&](std::size_t row, std::size_t column) -> std::uint32_t& {
        return length[row * (columns + 1) + column];
    };
    for (std::size_t row = rows; row-- > 0;) {
        for (std::size_t column = columns; column-- > 0;) {
            at(row, column) = before[head + row].Same(after[head + column])
                                  ? at(row + 1, column + 1) + 1
                                  : std::max(at(row + 1, column), at(row, column + 1));
        }
    }
    for (std::size_t row = 0, column = 0; row < rows && column < columns;) {
        if (before[head + row].Same(after[head + column])) {
            match[head + row] = static_cast<int>(head + column);
            ++row;
            ++column;
        } else if (at(row + 1, column) >= at(row, column + 1)) {
            ++row;
        } else {
            ++column;
        }
    }
    return match;
}

// The lines of one side (added or taken away) per role, in the order their roles first came.
class TRoleLines {
public:
    void Add(const std::string& role, TKitchenCardItem line)
    {
        auto& lines = m_lines[role];
        if (lines.empty())
            m_roles.push_back(role);
        const auto same = std::ranges::find_if(lines, [&](const TKitchenCardItem& other) { return other.SameDish(line); });
        if (same != lines.end())
            same->quantity += line.quantity;
        else
            lines.push_back(std::move(line));
    }

    // A whole dish: its line on its role, and each extra of another role on that role too.
    void AddDish(const TDish& dish)
    {
        if (!dish.hasItem) {
            for (const auto& extra : dish.extras)
                Add(extra.role, {extra.caption, 1, {}, {}, 0, false});
            return;
        }
        TKitchenCardItem line{dish.item.caption, 1, {}, {}, 0, false};
        for (const auto& extra : dish.extras)
            line.extras.push_back(extra.caption);
        Add(dish.item.role, std::move(line));
        for (const auto& extra : dish.extras) {
            if (extra.role != dish.item.role)
                Add(extra.role, {extra.caption, 1, {}, dish.item.caption, 0, false});
        }
    }

    // An extra that came or went on a dish that stays: for the dish's role and its own.
    void AddExtraOf(const TDish& dish, const TDishLine& extra)
    {
        if (!dish.hasItem) {
            Add(extra.role, {extra.caption, 1, {}, {}, 0, false});
            return;
        }
        Add(dish.item.role, {extra.caption, 1, {}, dish.item.caption, 0, false});
        if (extra.role != dish.item.role)
            Add(extra.role, {extra.caption, 1, {}, dish.item.caption, 0, false});
    }

    const std::vector<std::string>& Roles() const { return m_roles; }
    const std::vector<TKitchenCardItem>& Lines(const std::string& role) const { return m_lines.at(role); }

private:
    std::vector<std::string> m_roles;
    std::map<std::string, std::vector<TKitchenCardItem>> m_lines;
};

// The extras of `from` that `other` does not have, counted item by item.
std::vector<TDishLine> ExtrasBeyond(const TDish& from, const TDish& other)
{
    std::vector<TDishLine> left = other.extras;
    std::vector<TDishLine> beyond;
    for (const auto& extra : from.extras) {
        const auto same = std::ranges::find_if(left, [&](const TDishLine& line) { return line.SameItem(extra); });
        if (same != left.end())
            left.erase(same);
        else
            beyond.push_back(extra);
    }
    return beyond;
}

// The dishes that did not stay, between two that did: one that is still there by its item got
// or lost extras; the others came or went whole.
void CompareGap(const std::vector<const TDish*>& gone, const std::vector<const TDish*>& come, TRoleLines& added,
                TRoleLines& removed)
{
    std::vector<bool> paired(gone.size(), false);
    for (const TDish* dish : come) {
        std::size_t old = 0;
        while (old < gone.size() && (paired[old] || !gone[old]->SameItem(*dish)))
            ++old;
        if (old == gone.size()) {
            added.AddDish(*dish);
            continue;
        }
        paired[old] = true;
        for (const auto& extra : ExtrasBeyond(*dish, *gone[old]))
            added.AddExtraOf(*dish, extra);
        for (const auto& extra : ExtrasBeyond(*gone[old], *dish))
            removed.AddExtraOf(*gone[old], extra);
    }
    for (std::size_t old = 0; old < gone.size(); ++old) {
        if (!paired[old])
            removed.AddDish(*gone[old]);
    }
}

struct TNumbers {
    std::int32_t first = kCancellationTicket;
    std::int32_t last = kCancellationTicket;
};

TNumbers TicketNumbers(const std::vector<TKitchenTicket>& tickets, const std::string* role)
{
    TNumbers numbers;
    for (const auto& ticket : tickets) {
        if (ticket.IsCancellation() || (role && ticket.Role() != *role))
            continue;
        if (numbers.first == kCancellationTicket)
            numbers.first = ticket.number;
        numbers.last = ticket.number;
    }
    return numbers;
}

} // namespace

std::vector<TRoleCard> KitchenCards(const transrec& oldOrder, const transrec& newOrder,
                                    const std::vector<TKitchenTicket>& tickets, const TCategoryList& categories,
                                    const TCategoryPrinters& printers,
                                    const std::function<bool(const std::string& role)>& displayed)
{
    const std::vector<TDish> before = Dishes(oldOrder.order.lines, categories, printers);
    const std::vector<TDish> after = Dishes(newOrder.order.lines, categories, printers);
    const std::vector<int> match = MatchDishes(before, after);

    TRoleLines added;
    TRoleLines removed;
    std::vector<const TDish*> gone;
    std::vector<const TDish*> come;
    std::size_t next = 0;
    const auto closeGap = [&](std::size_t upTo) {
        for (; next < upTo; ++next)
            come.push_back(&after[next]);
        CompareGap(gone, come, added, removed);
        gone.clear();
        come.clear();
    };
    for (std::size_t old = 0; old < before.size(); ++old) {
        if (match[old] < 0) {
            gone.push_back(&before[old]);
            continue;
        }
        closeGap(static_cast<std::size_t>(match[old]));
        ++next;
    }
    closeGap(after.size());

    TNumbers leave = TicketNumbers(tickets, nullptr);
    if (leave.first == kCancellationTicket)
        leave.first = leave.last = static_cast<std::int32_t>(newOrder.order.orderNumber);
    TKitchenCard card;
    card.table = std::to_string(newOrder.table + 1);
    card.waiter = newOrder.user;
    card.sent = newOrder.dateTime;
    std::vector<TRoleCard> cards;
    for (const std::string& role : added.Roles()) {
        if (!displayed(role))
            continue;
        const TNumbers own = TicketNumbers(tickets, &role);
        const TNumbers& numbers = own.first == kCancellationTicket ? leave : own;
        card.number = numbers.first;
        card.lastNumber = numbers.last;
        card.items = added.Lines(role);
        cards.push_back({role, card});
    }
    for (const std::string& role : removed.Roles()) {
        if (!displayed(role))
            continue;
        card.number = card.lastNumber = kCancellationTicket;
        card.items = removed.Lines(role);
        cards.push_back({role, card});
    }
    return cards;
}

} // namespace zentova
