// Stock debits and credits for sold items and orders.
#include "stock/stock_dispatch.h"

#include "stock/materials.h"
#include "stock/stock_snapshot.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace zentova {

namespace {

// Null when no hook is set or the hook finds no such item.
const TStringList* SalesItemMaterials(const TStockTable& stock, std::uint8_t category, std::uint8_t item)
{
    const auto& materials = stock.Hooks().salesItemMaterials;
    return materials ? materials(category, item) : nullptr;
}

// A line is dispatched unless it is the marker, a discount or a share.
bool IsNewLine(const tordlistitem& line)
{
    return line.category != kNewLinesMarker && line.category != kDiscountCategory && !line.IsShare();
}

} // namespace

// The lambda captures `menus` by reference, so the menus must outlive the returned function.
std::function<const TStringList*(std::uint8_t category, std::uint8_t item)> SalesStateMaterials(const tsmen& menus)
{
    return [&menus](std::uint8_t category, std::uint8_t item) -> const TStringList* {
        const tmymenuitem* found = menus.FindItem(category, item);
        return found ? &found->materials : nullptr;
    };
}

// Returns -1 with `record` cleared when the item is unknown or a material is short. Otherwise it
// debits every material, fills `record` per material and returns the material count, capped at the
// int16 maximum.
std::int16_t DispatchItem(TStockTable& stock, std::uint8_t category, std::uint8_t item, TSendUpdate send,
                          DetItemArray& record)
{
    const auto& hooks = stock.Hooks();
    const TStringList* materials = SalesItemMaterials(stock, category, item);
    if (!materials) {
        if (hooks.messageBox)
            hooks.messageBox("Non-Existent Menu Item", "Error");
        record.clear();
        return -1;
    }

    record.assign(materials->size(), {});
    std::optional<std::size_t> missing;
    {
        // The trial debits send nothing, and the snapshot restores the table afterwards, so a
        // failure partway leaves no partial debit.
        TStockSnapshot snapshot(stock);
        // The loop stops at the first failing material, whose index names it in the alert.
        for (std::size_t m = 0; m < materials->size() && !missing; ++m)
            if (!stock.DebitStock((*materials)[m].text, record[m], TSendUpdate::No, MaterialQuantity((*materials)[m])))
                missing = m;
        snapshot.Restore();
    }
    if (missing) {
        if (hooks.salesAlert)
            hooks.salesAlert((*materials)[*missing].text + " Out Of Stock");
        record.clear();
        return -1;
    }
    // The trial left the table as it found it, so the same debits succeed again.
    for (std::size_t m = 0; m < materials->size(); ++m)
        stock.DebitStock((*materials)[m].text, record[m], send, MaterialQuantity((*materials)[m]));
    return static_cast<std::int16_t>(std::min<std::size_t>(materials->size(), std::numeric_limits<std::int16_t>::max()));
}

// One entry per material, in the same order, so items[m] matches materials[m]; an entry may be
// FindStock's empty result.
TMaterialItems MaterialItems(const TStockTable& stock, const TStringList& materials)
{
    TMaterialItems items;
    items.reserve(materials.size());
    for (const auto& material : materials)
        items.push_back(stock.FindStock(material.text));
    return items;
}

void ReceiveItem(TStockTable& stock, std::uint8_t category, std::uint8_t item, int count, TSendUpdate send,
                 TCreditTarget toLast, const DetItemArray& record, TDateTime received)
{
    const TStringList* materials = SalesItemMaterials(stock, category, item);
    if (!materials)
        return;
    // Crediting adds no item, so the materials' items stay where they were found.
    ReceiveMaterials(stock, *materials, MaterialItems(stock, *materials), count, send, toLast, record, received);
}

void ReceiveMaterials(TStockTable& stock, const TStringList& materials, const TMaterialItems& items, int count,
                      TSendUpdate send, TCreditTarget toLast, const DetItemArray& record, TDateTime received)
{
    // A negative count takes every material; otherwise at most `count`. The result is never more
    // than `items` holds. For example, count 2 with 3 materials and 3 items credits the first two.
    const std::size_t given = std::min(count < 0 ? materials.size() : std::min<std::size_t>(count, materials.size()),
                                       items.size());
    for (std::size_t m = 0; m < given; ++m) {
        // A material with no stock item is skipped.
        if (!items[m])
            continue;
        // Recorded amounts go back to the batch they came from, with j as the batch index. A
        // material past the record's end gets its recipe quantity credited to `toLast`.
        if (m < record.size()) {
            const auto& amounts = record[m];
            // j is kept within the int16 range because it is passed as a 16-bit batch index.
            for (std::size_t j = 0; j < amounts.size() && j <= std::size_t(std::numeric_limits<std::int16_t>::max()); ++j)
                stock.CreditStockAt(*items[m], TCreditTarget::Chosen, 0, amounts[j], send, static_cast<std::int16_t>(j),
                                    received);
        } else {
            stock.CreditStockAt(*items[m], toLast, 0, MaterialQuantity(materials[m]), send, kNoBatch, received);
        }
    }
}

std::uint16_t OrderListRow(const TOrderLines& lines, std::size_t lineIndex)
{
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
    // `marker` is the first marker's index, or the line count when there is none, clipped to
    // `lineIndex`.
    const std::size_t marker = std::min(static_cast<std::size_t>(found - lines.begin()), lineIndex);
    const TOrderLines confirmed(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(marker));
    // The confirmed lines are merged as the list shows them, priced at zero because only the row
    // count is used. For example, 4 lines merging into 3 rows with lineIndex 6 give row 3 + (6 −
    // 4) = 5.
    const auto merged = GetFinal(confirmed, TMergeLines::Separate, TStopAtMarker::Yes,
                                 [](std::uint8_t, std::uint8_t) { return 0.0; });
    const std::size_t row = merged.lines.size() + (lineIndex - marker);
    // The row is capped one below the uint16 maximum.
    return static_cast<std::uint16_t>(std::min<std::size_t>(row, std::numeric_limits<std::uint16_t>::max() - 1));
}

bool CheckStockGood(TStockTable& stock, ordlisttype& order, const TReversedItems& reversed, TStockCheck check,
                    const std::function<void()>& showFailure)
{
    // A commit first runs a trial over the whole order and stops if it fails, so the debits with
    // sends only follow a trial that passed.
    if (check == TStockCheck::Commit && !CheckStockGood(stock, order, reversed, TStockCheck::Trial, showFailure))
        return false;
    const TSendUpdate send = check == TStockCheck::Commit ? TSendUpdate::Yes : TSendUpdate::No;

    TStockSnapshot snapshot(stock);
    // Reversed items are credited first, so that the stock they give back can serve the new lines.
    for (const auto& entry : reversed)
        ReceiveItem(stock, entry.category, entry.item, kAllMaterials, send, TCreditTarget::LastBatch, entry.details, 0);

    auto& lines = order.lines;
    const auto marker = std::find_if(lines.begin(), lines.end(),
                                     [](const tordlistitem& line) { return line.IsNewLinesMarker(); });
    // The lines' records as they were, to be put back with the stock after a trial or a failure.
    std::vector<std::pair<std::size_t, DetItemArray>> recordsBefore;
    std::optional<std::size_t> failed;
    // Only lines after the first marker are dispatched. Without a marker, only the reversed
    // credits apply.
    if (marker != lines.end())
        for (auto k = static_cast<std::size_t>(marker - lines.begin()) + 1; k < lines.size(); ++k) {
            auto& line = lines[k];
            if (!IsNewLine(line))
                continue;
            // Each line's record is saved before DispatchItem overwrites it.
            recordsBefore.emplace_back(k, line.details);
            if (DispatchItem(stock, line.category, line.item, send, line.details) == -1) {
                failed = k;
                break;
            }
        }

    // A trial always restores the table and the lines' records, and so does a failure. Only a
    // successful commit keeps both.
    if (failed || check == TStockCheck::Trial) {
        snapshot.Restore();
        for (auto& [k, details] : recordsBefore)
            lines[k].details = std::move(details);
    }
    if (failed) {
        // The selection goes to the failed line's row as the order list displays it.
        order.selectedLine = OrderListRow(lines, *failed);
        if (showFailure)
            showFailure();
    }
    return !failed;
}

} // namespace zentova
