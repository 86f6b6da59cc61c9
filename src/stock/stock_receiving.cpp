// The editor commit, receiving goods and the stock purchase records.
#include "stock/stock_receiving.h"

#include "common/number_text.h"
#include "sales/transaction_file.h"

namespace zentova {

TEditorCommit bedboxExit(TStockTable& stock, const std::string& name, const std::string& priceText,
                         std::uint8_t unitIndex, TBatchChoice choice)
{
    TEditorCommit result;
    // An unknown name gets a new item appended, which starts without batches.
    const auto found = stock.FindStock(name);
    result.item = found ? *found : stock.AppendItem(name);

    // The text is rounded to the cent before it is compared, so "2.525" becomes a batch at 2.53.
    const double unitPrice = BatchPrice(StrToDouble(priceText));
    const auto& batches = stock.Item(result.item).Batches;
    // The batch count marks "no match yet"; only ReuseSamePrice searches, so OpenNew always falls
    // through to a new batch.
    result.batch = batches.size();
    if (choice == TBatchChoice::ReuseSamePrice)
        for (std::size_t j = 0; j < batches.size(); ++j)
            if (SamePrice(batches[j].UnitPrice, unitPrice)) {
                result.batch = j;
                break;
            }
    // No batch at the price: one holding 0 is appended, dated now, and `opened` keeps that date; a
    // reused batch leaves `opened` as kNoDateTime.
    if (result.batch == batches.size()) {
        result.opened = Now();
        result.batch = stock.AppendBatch(result.item, {0, unitPrice, result.opened});
    }

    stock.SetUnitIndex(result.item, unitIndex);
    stock.SelectItem(result.item);
    return result;
}

TStockPurchases::TStockPurchases() : m_append(AddTransDirect) {}

void TStockPurchases::Record(transrec record)
{
    // The record gets the next number before it is stored, and the counter is raised only
    // afterwards, so an append that throws leaves the counter unchanged.
    const std::uint32_t number = m_counter + 1;
    record.number = number;
    // With no append function set, the counter still advances but nothing is written.
    if (m_append)
        m_append(record, kStockPurchaseFile, number);
    m_counter = number;
}

bool ReceiveGoods(TStockTable& stock, TStockPurchases& purchases, const std::string& name, double quantity,
                  double unitPrice, std::uint32_t menuVersion)
{
    if (!name.empty())
        stock.SelectListedItem(name);
    const auto selected = stock.SelectedItem();
    if (!selected)
        return false;
    const std::string itemName = stock.Item(*selected).Name;
    const std::uint8_t unitIndex = stock.Item(*selected).UnitIndex;

    // The price goes over as text with two decimals, so the batch is priced to the cent.
    const auto commit = bedboxExit(stock, itemName, DoubleToStr(unitPrice), unitIndex, TBatchChoice::OpenNew);
    // With OpenNew, the commit has just appended the batch, so the last-batch credit lands in it
    // at the same price.
    stock.CreditStock(itemName, TCreditTarget::LastBatch, unitPrice, quantity, TSendUpdate::No, kNoBatch, 0);

    transrec record;
    // The purchase record is dated like the new batch.
    record.dateTime = commit.opened;
    record.menuVersion = menuVersion;
    record.receiptHeader = itemName;
    // The transaction fields carry stock data: table holds the unit index, gratuity the exact
    // price and tendered the quantity.
    record.table = unitIndex;
    record.gratuity = unitPrice;
    record.tendered = quantity;
    purchases.Record(std::move(record));

    stock.SaveStock("SCN");
    return true;
}

} // namespace zentova
