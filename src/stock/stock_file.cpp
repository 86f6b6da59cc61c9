// Reading and writing the stock file through the store's channel and record primitives.
#include "stock/stock_file.h"

#include "common/exception.h"
#include "store/data_store.h"
#include "store/file_channel.h"
#include "store/record_io.h"

namespace zentova {

namespace {

stockrec ReadItem(TFileChannel& file)
{
    stockrec item;
    item.Name = SalesStockFilter(blockreadstr(file, kString1));
    item.UnitIndex = blockreadbyte(file);
    item.Listed = blockreadbyte(file);
    item.Supplier = blockreadstr(file, kString1);
    item.OrderUnitSize = blockreaddouble(file);
    // Every value but the end mark announces one more batch; the number itself is not used.
    while (blockreadword(file) != kEndOfBatches) {
        stockprrec batch;
        batch.Quantity = blockreaddouble(file);
        batch.UnitPrice = blockreaddouble(file);
        batch.Received = blockreaddatetime(file);
        item.Batches.push_back(batch);
    }
    return item;
}

void WriteItem(TFileChannel& file, const stockrec& item)
{
    blockwritestr(file, item.Name, kString1);
    blockwritebyte(file, item.UnitIndex);
    blockwritebyte(file, item.Listed);
    blockwritestr(file, item.Supplier, kString1);
    blockwritedouble(file, item.OrderUnitSize);
    std::uint16_t number = 0;
    for (const auto& batch : item.Batches) {
        blockwriteword(file, number++);
        blockwritedouble(file, batch.Quantity);
        blockwritedouble(file, batch.UnitPrice);
        blockwritedatetime(file, batch.Received);
    }
    blockwriteword(file, kEndOfBatches);
}

} // namespace

void ReadStockFile(const std::string& code, stockarray& items)
{
    items.clear();
    TFileChannel file;
    if (!file.OpenReadIfExists(DynCompat(code)))
        return;
    while (!file.Eof())
        items.push_back(ReadItem(file));
    file.Close();
}

void WriteStockFile(const std::string& code, const stockarray& items)
{
    for (const auto& item : items)
        if (item.Batches.size() >= kEndOfBatches)
            throw ERangeError("Too many batches in inventory item " + item.Name + ".");
    TFileChannel file;
    file.OpenRewrite(DynCompat(code));
    for (const auto& item : items)
        WriteItem(file, item);
    file.Close();
}

} // namespace zentova
