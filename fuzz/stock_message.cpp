// Feeds arbitrary bytes to the receiver of the stock messages as a stock update and as a stock
// line, and checks that a message is either refused with the table unchanged or applied within
// what the receiver holds: no item or batch appears, prices and dates stay the receiver's, and a
// decoded message encodes back to the same bytes.
#include "fuzz_check.h"
#include "stock/stock_messages.h"
#include "stock/stock_table.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zentova;

namespace {

using zentova::fuzzing::Check;

void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

void Apply(const std::string& bytes, bool update)
{
    TStockTable stock;
    stock.MutableItems() = {{{{5, 1.25, 45000}, {-2, 2.5, 45001}}, "Flour", 1, 1, "Mill", 25},
                            {{}, "Salt", 0, 0, "", 1},
                            {{{1, 3, 45002}}, "Rum", 11, 1, "", 6}};
    const stockarray before = stock.Items();
    const bool applied = update ? stock.ReadStockUpdate(bytes) : stock.ReadStockLine(bytes);
    if (!applied) {
        Check(stock.Items() == before);
        return;
    }
    Check(stock.Count() == before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& item = stock.Item(i);
        Check(item.Name == before[i].Name && item.Supplier == before[i].Supplier);
        Check(item.Batches.size() <= before[i].Batches.size());
        for (std::size_t j = 0; j < item.Batches.size(); ++j) {
            Check(item.Batches[j].UnitPrice == before[i].Batches[j].UnitPrice);
            Check(item.Batches[j].Received == before[i].Batches[j].Received);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto previous = qInstallMessageHandler(Silent);
    (void)previous;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (const auto message = DecodeStockMessage(bytes))
        Check(EncodeStockMessage(*message) == bytes);
    Apply(bytes, true);
    Apply(bytes, false);
    return 0;
}
