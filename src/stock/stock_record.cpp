// The name rule, lookup names and quantity texts of inventory items.
#include "stock/stock_record.h"

#include "common/number_text.h"
#include "common/text_utils.h"

#include <cmath>

namespace zentova {

namespace {

// Prices this far from zero are whole cents already, and beyond what 64 bits of cents hold; they
// and prices that are not numbers stay as they are.
constexpr double kWholeCentsFrom = 1e15;

bool HasCents(double price)
{
    return std::isfinite(price) && std::fabs(price) < kWholeCentsFrom;
}

} // namespace

double BatchPrice(double price)
{
    return HasCents(price) ? ShownMoney(price) : price;
}

bool SamePrice(double a, double b)
{
    if (HasCents(a) && HasCents(b))
        return ShownCents(a) == ShownCents(b);
    return a == b;
}

std::string UnitText(std::uint8_t unitIndex)
{
    if (unitIndex >= kMeasureUnits.size())
        return {};
    return std::string(kMeasureUnits[unitIndex]);
}

double TotalQuantity(const stockrec& item)
{
    double total = 0;
    for (const auto& batch : item.Batches)
        total += batch.Quantity;
    return total;
}

std::string QuantityText(double quantity)
{
    return FDToStr(quantity);
}

std::string QuantityWithUnit(double quantity, std::uint8_t unitIndex)
{
    return QuantityText(quantity) + UnitText(unitIndex);
}

std::string StockLookupName(const std::string& name)
{
    return std::string(StockLookupView(name));
}

std::string_view StockLookupView(std::string_view name)
{
    const auto dash = name.find('-');
    if (dash == std::string_view::npos)
        return name;
    // Keep up to two positions before the "-", that is without the blank in front of it.
    return name.substr(0, dash >= 1 ? dash - 1 : 0);
}

bool SameStockName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && LowerCase(a[i]) != LowerCase(b[i]))
            return false;
    return true;
}

void StockArrayCopy(stockarray& destination, const stockarray& source)
{
    // Names, suppliers and batch lists are values: assignment duplicates every one of them.
    destination = source;
}

} // namespace zentova
