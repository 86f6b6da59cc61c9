// An order line and the aggregated line built from it, with the operations on a list of lines
// (the new-lines marker, the discount line, aggregation). Menus and prices are not known here:
// aggregation asks its caller for an item's price.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace zentova {

// The batch quantities taken for one material of a sold line, one number per batch.
using detarray = std::vector<double>;
// One entry per material of the line's item; empty until the line's stock is taken.
using DetItemArray = std::vector<detarray>;

// Categories from 250 up are markers, not menu categories.
inline constexpr std::uint8_t kFirstMarkerCategory = 250;
// Lines before it were confirmed; lines after it were added in the current visit to the sale
// screen. It lives only while the sale screen is open and is never stored.
inline constexpr std::uint8_t kNewLinesMarker = 253;
inline constexpr std::uint8_t kDiscountCategory = 254;
// A part's share of a bill paid in parts: an amount, before VAT as an amount discount is, that is
// neither an item nor a discount. On a part's sale it makes the part cost its share; on what stays
// on the table it holds what the parts paid beyond their own lines. The item byte is the number of
// the part (1 for the first), on what stays the number of the next part; a bill paid in even
// shares keeps their number as the one stock detail list (`ShareCount`), since a share takes no
// stock of its own.
inline constexpr std::uint8_t kShareCategory = 252;
// The item byte of a discount line: this value is an amount, any other a percentage.
inline constexpr std::uint8_t kAmountDiscount = 254;

struct tordlistitem {
    std::uint8_t category = 0;
    std::uint8_t item = 0;
    // Discount lines only, stored negative: the amount, or the percentage (-10 for 10 %).
    double value = 0;
    DetItemArray details;

    bool IsMarker() const { return category >= kFirstMarkerCategory; }
    bool IsNewLinesMarker() const { return category == kNewLinesMarker; }
    bool IsDiscount() const { return category == kDiscountCategory; }
    bool IsShare() const { return category == kShareCategory; }
    // A line that sells a menu item (neither a marker nor a discount).
    bool IsItem() const { return category < kFirstMarkerCategory; }

    bool operator==(const tordlistitem&) const = default;
};

using TOrderLines = std::vector<tordlistitem>;

// An order line with the number of equal lines it stands for. The count is kept wider than the
// byte it once was, so that a long tab of one item never wraps round to a small number.
struct ordqtyrec {
    tordlistitem line;
    std::uint32_t quantity = 1;

    bool operator==(const ordqtyrec&) const = default;
};

// A share line of part `part` (of `parts` even shares; 0 when the part was chosen item by item).
tordlistitem ShareLine(double amount, std::uint8_t part, std::uint32_t parts);
// The number of even shares a share line names; 0 for a part chosen item by item.
std::uint32_t ShareCount(const tordlistitem& line);

// Keeps one share line: the first takes the amounts of the later ones, which go (tables joined).
void FoldShares(TOrderLines& lines);

// The index of the first marker line (category above 249); the line count when there is none.
std::size_t BlankDex(const TOrderLines& lines);
// Deletes the first new-lines marker; the later lines move up.
void RemoveBlank(TOrderLines& lines);
// Moves the discount line to the end, keeping the order of the others.
void MoveDiscount(TOrderLines& lines);

enum class TMergeLines { Separate, Merge };
enum class TStopAtMarker { No, Yes };

// The price of one unit of (category, item) in the loaded menu.
using TItemPrice = std::function<double(std::uint8_t category, std::uint8_t item)>;

struct TFinalLines {
    std::vector<ordqtyrec> lines;
    // Quantity x price over the aggregated lines that sell items.
    double total = 0;
};

// Aggregates lines in order. Merged lines are equal when category and item are (share lines,
// whose amounts differ, are never merged); with
// TStopAtMarker::Yes the lines before the first new-lines marker are merged whatever `merge`
// says, and that marker and every later line stand alone.
TFinalLines GetFinal(const TOrderLines& lines, TMergeLines merge, TStopAtMarker stop, const TItemPrice& price);

} // namespace zentova
