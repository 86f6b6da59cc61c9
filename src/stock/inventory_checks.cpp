// The inventory screens' checks and edits.
#include "stock/inventory_checks.h"

#include "common/date_time.h"
#include "common/number_locale.h"
#include "common/number_text.h"
#include "stock/stock_receiving.h"

#include <cctype>
#include <charconv>

namespace zentova {

namespace {

// Error captions: kFormError titles form checks and kRequestError titles refusals.
constexpr const char* kFormError = "Form Error";
constexpr const char* kRequestError = "Request Error";
constexpr const char* kOrderUnitNotPositive = "'Units of measure in one order unit' must be greater than zero.";

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The order unit size's digits, read as a whole number, must be above zero.
bool OrderUnitSizePositive(const std::string& text)
{
    return StrToInteger(text) > 0;
}

} // namespace

// Example with ',' as the separator: "-1,5E-3 kg" collects "-1.5E-3" and gives -0.0015; text that
// does not start with a number gives 0.
double RemUnits(const std::string& text)
{
    // The number as QuantityText writes it: sign, digits, the decimal separator, an exponent.
    const char separator = DecimalSeparator();
    std::string number;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        number += text[i++];
    // Both the locale separator and '.' become '.', because from_chars reads only '.'.
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == separator || text[i] == '.'); ++i)
        number += IsDigit(text[i]) ? text[i] : '.';
    // Units never start with "E", so an "E" followed by digits belongs to the number.
    if (i + 1 < text.size() && text[i] == 'E' && (IsDigit(text[i + 1]) || text[i + 1] == '-' || text[i + 1] == '+')) {
        number += text[i++];
        if (text[i] == '-' || text[i] == '+')
            number += text[i++];
        for (; i < text.size() && IsDigit(text[i]); ++i)
            number += text[i];
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // A failed read counts as 0, so an unreadable total counts as nothing in stock.
    return result.ec == std::errc() ? value : 0;
}

std::string IsAre(double quantity)
{
    return IsOneQuantity(quantity) ? "is" : "are";
}

std::string TotalText(const stockrec& item)
{
    return QuantityWithUnit(TotalQuantity(item), item.UnitIndex);
}

TFormCheck CredCheck(const std::string& quantity, const std::string& price)
{
    // The first field is the index of the failing field (0 for quantity, 1 for price); the empty
    // result means every check passed.
    if (quantity.empty())
        return {0, "Field 'quantity' requires a value.", kFormError};
    if (price.empty())
        return {1, "Field 'price per unit' requires a value.", kFormError};
    return {};
}

TFormCheck addfc(const TStockTable& stock, bool suppliersExist, const TNewItemForm& form)
{
    // The filtered name is what is checked for emptiness and duplicates, and AddInventoryItem
    // stores the same filtered name, so what is checked is what gets saved.
    const std::string name = SalesStockFilter(form.name);
    if (name.empty())
        return {kNewItemName, "Please enter a value for field 'name'.", kFormError};
    if (stock.FindStock(name))
        return {kNewItemName,
                "Error in field 'name', this inventory name has been used before - please choose another unique name "
                "for this inventory component.",
                kFormError};
    if (form.unit < 0)
        return {kNewItemUnit, "Please select a value for field 'units of measure'.", kFormError};
    // A supplier is required only when any suppliers exist.
    if (suppliersExist && form.supplier < 0)
        return {kNewItemSupplier, "Please select a value for field 'supplier'.", kFormError};
    if (form.orderUnitSize.empty())
        return {kNewItemOrderUnitSize, "Please enter a value for field 'units of measure in one order unit'.",
                kFormError};
    // Checks run in field order, so only the first failing field is reported.
    if (!OrderUnitSizePositive(form.orderUnitSize))
        return {kNewItemOrderUnitSize, kOrderUnitNotPositive, kFormError};
    return {};
}

TFormCheck OUTCheck(const std::string& orderUnitSize)
{
    if (orderUnitSize.empty())
        return {0, "Please enter a value for field 'Units of measure in one order unit'.", kFormError};
    if (!OrderUnitSizePositive(orderUnitSize))
        return {0, kOrderUnitNotPositive, kFormError};
    return {};
}

std::size_t AddInventoryItem(TStockTable& stock, const TNewItemForm& form, const std::string& supplierName)
{
    // The new item starts with quantity DoubleToStr(0) and the chosen unit; commit.item is its
    // index in the stock table.
    const auto commit = bedboxExit(stock, SalesStockFilter(form.name), DoubleToStr(0),
                                   static_cast<std::uint8_t>(form.unit), TBatchChoice::OpenNew);
    // at throws on an index outside the table rather than writing past it.
    stockrec& item = stock.MutableItems().at(commit.item);
    item.Supplier = supplierName;
    // The check reads the digits as a whole number; the size itself is kept as typed, so 0.5
    // stays 0.5.
    item.OrderUnitSize = StrToDouble(form.orderUnitSize);
    // The new item becomes the selected one, and its index is returned to the caller.
    stock.SelectItem(commit.item);
    return commit.item;
}

std::optional<TRefusal> CheckSuppliersInit(const std::vector<std::string>& suppliers, const std::string& title)
{
    if (!suppliers.empty())
        return std::nullopt;
    return TRefusal{title, "There are no suppliers, please create one in the Suppliers Master File."};
}

std::optional<TRefusal> DeleteRefusal(const TStockTable& stock, std::size_t index,
                                      std::optional<std::uint32_t> pendingOrder)
{
    const stockrec& item = stock.Item(index);
    const std::string total = TotalText(item);
    // The test reads back the same text the message shows, so the quantity judged is the one the
    // user sees.
    const double shown = RemUnits(total);
    if (!IsZeroQuantity(shown))
        return TRefusal{kRequestError, "Sorry, this item cannot be deleted as there " + IsAre(shown) + " still " +
                                           total + " in stock.\r\nPerform a Re-Count in the Inventory module "
                                                   "(accessible via the sidebar) and set all quantities to zero."};
    if (pendingOrder)
        return TRefusal{kRequestError,
                        "Sorry, this inventory item is still in use by a pending purchase order, namely order " +
                            std::to_string(static_cast<std::uint64_t>(*pendingOrder) + 1) +
                            ".\r\nDelete the order and then try deleting this inventory item again."};
    return std::nullopt;
}

void DeleteInventoryItem(TStockTable& stock, std::size_t index)
{
    // The row is looked up before unlisting, because after RefreshStock the item is no longer in
    // the list.
    const auto row = stock.InventoryList().RowOf(static_cast<std::uint16_t>(index));
    stock.MutableItems().at(index).Listed = 0;
    stock.RefreshStock();
    const auto& entries = stock.InventoryList().Entries();
    // A missing row means the item was not listed, so nothing is selected.
    if (entries.empty() || !row) {
        stock.SelectItem(std::nullopt);
        return;
    }
    // The entry now at the old row is selected, or the last entry when the last one went: deleting
    // row 4 of rows 0..4 leaves four entries and selects row 3.
    stock.SelectItem(entries[std::min(*row, entries.size() - 1)].stockIndex);
}

std::vector<TRecountRow> RecountRows(const stockrec& item)
{
    std::vector<TRecountRow> rows;
    // Only nonzero batches become rows; each row keeps its batch index so that edits go back to
    // the right batch.
    for (std::size_t j = 0; j < item.Batches.size(); ++j)
        if (!IsZeroQuantity(item.Batches[j].Quantity))
            rows.push_back({j, item.Batches[j]});
    return rows;
}

double RecountTotal(const stockrec& item, const std::vector<TRecountRow>& rows, const std::vector<double>& newQuantities)
{
    std::vector<double> quantities;
    for (const stockprrec& batch : item.Batches)
        quantities.push_back(batch.Quantity);
    // New values pair with rows by position, and any extra on either side is ignored. With batches
    // 5, 0, 3, rows cover batches 0 and 2, so new values {4, 1} give a total of 5.
    for (std::size_t r = 0; r < rows.size() && r < newQuantities.size(); ++r)
        quantities.at(rows[r].batch) = newQuantities[r];
    double total = 0;
    for (double quantity : quantities)
        total += quantity;
    return total;
}

void ApplyRecount(TStockTable& stock, std::size_t index, const std::vector<TRecountRow>& rows,
                  const std::vector<double>& newQuantities)
{
    stockrec& item = stock.MutableItems().at(index);
    // This uses the same pairing as RecountTotal, so the saved quantities add up to the total
    // shown beforehand.
    for (std::size_t r = 0; r < rows.size() && r < newQuantities.size(); ++r)
        item.Batches.at(rows[r].batch).Quantity = newQuantities[r];
}

} // namespace zentova
