// Pending purchase orders for the stock and supplier screens.
#include "stock/purchase_lookups.h"

#include "sales/transaction_file.h"

#include <limits>

namespace zentova {

TTransArray ReadWholeOrderFile(const std::string& code, TReadScope scope)
{
    TTransReadOptions options;
    options.scope = scope;
    // Every record counts, also those a period would leave out.
    options.lookBackDays = std::numeric_limits<std::uint32_t>::max();
    return ReadTransArray(code, options);
}

std::optional<std::uint32_t> PendingOrderUsing(const TStockTable& stock, const std::string& name,
                                               const std::string& code)
{
    const TTransArray orders = ReadWholeOrderFile(code);
    std::optional<std::uint32_t> found;
    orders.ForEachInFileOrder([&](const transrec& order) {
        if (found)
            return;
        for (const tordlistitem& line : order.order.lines) {
            // A line names its inventory item by table index; 65535 is a line without one.
            const double index = line.value;
            if (index >= 0 && index < static_cast<double>(stock.Count()) &&
                SameStockName(stock.Item(static_cast<std::size_t>(index)).Name, name)) {
                found = order.number;
                return;
            }
        }
    });
    return found;
}

std::optional<std::uint32_t> PendingOrderForSupplier(const std::string& supplier, const std::string& code)
{
    std::optional<std::uint32_t> found;
    // The order's receipt header holds the supplier's name.
    ReadWholeOrderFile(code).ForEachInFileOrder([&](const transrec& order) {
        if (!found && SameStockName(order.receiptHeader, supplier))
            found = order.number;
    });
    return found;
}

} // namespace zentova
