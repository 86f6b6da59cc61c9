// Supplier names and pending purchase orders for the inventory screens.
#include "stock/purchase_lookups.h"

#include "sales/transaction_file.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"

#include <limits>

namespace zentova {

std::vector<std::string> CreateSUList(const std::string& code)
{
    std::vector<std::string> names;
    TFileChannel file;
    if (!file.OpenReadIfExists(DynCompat(code)))
        return names;
    // The store, its billing details and the end message come first, then the end message's
    // picture and the supplier count.
    for (int record = 0; record < 3; ++record)
        blockreadstorerec(file);
    const auto pictureLength = static_cast<std::uint32_t>(blockreadinteger(file));
    blockreadbytes(file, pictureLength);
    blockreadinteger(file);
    while (!file.Eof())
        names.push_back(blockreadstorerec(file).name);
    file.Close();
    return names;
}

std::optional<std::uint32_t> PendingOrderUsing(const TStockTable& stock, const std::string& name,
                                               const std::string& code)
{
    TTransReadOptions options;
    options.lookBackDays = std::numeric_limits<std::uint32_t>::max();
    const TTransArray orders = ReadTransArray(code, options);
    std::optional<std::uint32_t> found;
    // Every record counts, also those a period would leave out.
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

} // namespace zentova
