// The checks and edits of the inventory screens without widgets: the forms of Receive Goods,
// New Inventory Item and Change O U T, the refusals of a deletion, and the changes they make to
// the stock table.
#pragma once

#include "stock/stock_table.h"
#include "store/user_checks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// The leading number of a quantity text with its unit behind it ("12.5kg" reads 12.5, "2mm3"
// reads 2); 0 when the text does not start with a number.
double RemUnits(const std::string& text);

// "is" for a quantity of one (within the stock's zero), "are" for any other.
std::string IsAre(double quantity);

// The item's total quantity as the screens show it: rounded to 5 decimals, unit behind it.
std::string TotalText(const stockrec& item);

// The "Receive Goods" form: quantity (field 0), then price per unit (field 1).
TFormCheck CredCheck(const std::string& quantity, const std::string& price);

// The "New Inventory Item" form as typed: the name, the chosen unit and supplier (-1 for none)
// and the order unit size.
struct TNewItemForm {
    std::string name;
    int unit = -1;
    int supplier = -1;
    std::string orderUnitSize;
};

// Field indices of the "New Inventory Item" form.
enum TNewItemField { kNewItemName = 0, kNewItemUnit = 1, kNewItemSupplier = 2, kNewItemOrderUnitSize = 3 };

// The "New Inventory Item" form: name, unit, supplier and order unit size, in that order. The
// name is checked as it will be stored (after the name rule) against every item, listed or not.
TFormCheck addfc(const TStockTable& stock, bool suppliersExist, const TNewItemForm& form);

// The "Change O U T" form: its one field, the order unit size.
TFormCheck OUTCheck(const std::string& orderUnitSize);

// Appends the item of an accepted "New Inventory Item" form: listed, one empty batch at 0.00
// dated now, the order unit size read as a decimal. The item is selected; returns its index.
std::size_t AddInventoryItem(TStockTable& stock, const TNewItemForm& form, const std::string& supplierName);

// A refusal shown instead of doing what was asked: its title and text.
struct TRefusal {
    std::string title;
    std::string text;

    bool operator==(const TRefusal&) const = default;
};

// Items are bought from suppliers: without any, a refusal under `title`.
std::optional<TRefusal> CheckSuppliersInit(const std::vector<std::string>& suppliers, const std::string& title);

// Whether the item at `index` may be deleted: not while its total (as the screen shows it)
// holds stock, nor while the pending purchase order numbered `pendingOrder` names it.
std::optional<TRefusal> DeleteRefusal(const TStockTable& stock, std::size_t index,
                                      std::optional<std::uint32_t> pendingOrder);

// Deletes the item at `index` from the lists (the item stays in the table) and selects the
// entry now at its position, or the new last one.
void DeleteInventoryItem(TStockTable& stock, std::size_t index);

// A batch that a re-count shows: its index in the item's batches and its quantity.
struct TRecountRow {
    std::size_t batch = 0;
    stockprrec values;
};

// The batches that a re-count lists: every batch that does not count as zero, in order.
std::vector<TRecountRow> RecountRows(const stockrec& item);

// The total the re-count shows while new quantities are typed: the rows' new quantities plus
// whatever the unlisted batches hold.
double RecountTotal(const stockrec& item, const std::vector<TRecountRow>& rows, const std::vector<double>& newQuantities);

// Writes the new quantities of the listed rows into their batches.
void ApplyRecount(TStockTable& stock, std::size_t index, const std::vector<TRecountRow>& rows,
                  const std::vector<double>& newQuantities);

} // namespace zentova
