// Taking the materials of sold items out of the stock and giving them back: one unit of a sales
// item (DispatchItem, ReceiveItem) and the new lines of an order (CheckStockGood).
#pragma once

#include "common/date_time.h"
#include "sales/order_line.h"
#include "sales/sales_state.h"
#include "sales/table_order.h"
#include "stock/stock_table.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zentova {

// A confirmed order line that the user reversed, with what its stock debit took; the stock comes
// back at the next committing order check.
struct TReversedItem {
    std::uint8_t category = 0;
    std::uint8_t item = 0;
    DetItemArray details;

    bool operator==(const TReversedItem&) const = default;
};
using TReversedItems = std::vector<TReversedItem>;

enum class TStockCheck { Trial, Commit };

// The materials hook over the menus loaded in `menus`, which must live as long as the stock uses
// it; whichever version is loaded at the time of a call answers.
std::function<const TStringList*(std::uint8_t category, std::uint8_t item)> SalesStateMaterials(const tsmen& menus);

// ReceiveItem's count for every material of the item.
inline constexpr int kAllMaterials = -1;

// Debits the materials of one unit of the sales item (category, item) of the loaded menus, after
// a trial that changes nothing, and leaves in `record` what each material took from each batch.
// Returns the number of materials, or -1 (nothing debited, `record` empty) when a material is out
// of stock, which the sales alert names ("Flour - 0.2kg Out Of Stock"), or when the menus have no
// such item ("Non-Existent Menu Item").
std::int16_t DispatchItem(TStockTable& stock, std::uint8_t category, std::uint8_t item, TSendUpdate send,
                          DetItemArray& record);

// Gives back the first `count` materials (kAllMaterials: all) of one unit of the sales item: a
// material with an entry in `record` gets each batch's amount back into that batch, any other its
// quantity per unit into the batch `toLast` chooses. Nothing happens for an item the menus lack.
void ReceiveItem(TStockTable& stock, std::uint8_t category, std::uint8_t item, int count, TSendUpdate send,
                 TCreditTarget toLast, const DetItemArray& record, TDateTime received);

// The table positions of a materials list's items (none for a name the table lacks).
using TMaterialItems = std::vector<std::optional<std::size_t>>;
TMaterialItems MaterialItems(const TStockTable& stock, const TStringList& materials);
// ReceiveItem for a materials list whose items were found beforehand, for a caller that gives
// back many units while the table's items stay where they are (the summary replay).
void ReceiveMaterials(TStockTable& stock, const TStringList& materials, const TMaterialItems& items, int count,
                      TSendUpdate send, TCreditTarget toLast, const DetItemArray& record, TDateTime received);

// Checks that the lines after the order's new-lines marker can be served, with the stock of the
// reversed lines given back first; a commit runs a trial first and then takes the stock for
// real, storing in each line what it took. When a line cannot be served, it becomes the
// order's selected line and `showFailure` runs (it disables the sales menu and redraws the
// order list). After a trial or a failure the stock and the lines' records are as they were.
// The stock file is not saved here.
bool CheckStockGood(TStockTable& stock, ordlisttype& order, const TReversedItems& reversed, TStockCheck check,
                    const std::function<void()>& showFailure = {});

// The row of the sale screen's order list that shows line `lineIndex` of an order opened on the
// sale screen: confirmed lines before the marker are merged by item, later lines stand alone.
std::uint16_t OrderListRow(const TOrderLines& lines, std::size_t lineIndex);

} // namespace zentova
