// Purchase orders: the order lines and details, placing, receiving and the pending list.
#include "stock/purchase_orders.h"

#include "common/number_text.h"
#include "common/rounding.h"
#include "stock/compound_text.h"
#include "stock/receipt_journal.h"
#include "stock/stock_receiving.h"
#include "stock/stock_table.h"
#include "stock/suppliers.h"
#include "store/data_store.h"
#include "store/record_io.h"
#include "store/settings.h"

#include <QDate>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zentova {

namespace {

constexpr const char* kStockFile = "SCN";

// Appends to a purchase file, keeping the file's counter at least at the order's number.
void FileOrder(const transrec& order, const std::string& code)
{
    // Reads only the header to learn the file's counter. Taking the larger value means a filed
    // order numbered above that counter raises it, while a lower number leaves it alone: with a
    // counter of 12, order 15 leaves 15, and order 9 leaves 12.
    const std::uint32_t counter = ReadWholeOrderFile(code, TReadScope::HeaderOnly).Counter();
    AddTransDirect(order, code, std::max(counter, order.number));
}

// An empty field counts as 0 and is not passed to StrToDouble.
double ReadNumber(const std::string& text) { return text.empty() ? 0 : StrToDouble(text); }

} // namespace

std::vector<std::string> OrderDetails(const transrec& order)
{
    // Padding with empty strings, or cutting extra entries, keeps every TPurchaseDetail index in
    // range even for an order whose user field holds fewer or more parts.
    std::vector<std::string> details = CDTToTStrings(order.user);
    details.resize(kPurchaseDetailCount);
    return details;
}

std::string PackOrderDetails(std::vector<std::string> details)
{
    // Resizing first means a caller may pass fewer than eight details; the missing ones are packed
    // empty, so later fields keep their positions.
    details.resize(kPurchaseDetailCount);
    std::string packed = TStringsToCDT(details);
    if (packed.size() <= kMaxString2)
        return packed;
    // The file cuts the field at its limit, which would lose the details packed last: the end
    // picture goes first, then the longest text is shortened until the whole fits.
    details[kEndPictureDetail].clear();
    // Each pass takes the overshoot off the current longest detail, or empties it when it is
    // shorter than that, and then packs again. The loop runs until the packed text fits. Example:
    // a packed size 5 bytes over kMaxString2 trims 5 characters from the longest text.
    for (packed = TStringsToCDT(details); packed.size() > kMaxString2; packed = TStringsToCDT(details)) {
        auto longest = std::max_element(details.begin(), details.end(),
                                        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        longest->resize(longest->size() - std::min(longest->size(), packed.size() - kMaxString2));
    }
    return packed;
}

double TOrderLineValues::Total() const { return RoundTo(-5, orderUnits * price); }

TOrderLineValues OrderLineValues(const tordlistitem& line)
{
    TOrderLineValues values;
    // An order line with no detail list reads as all zeros. Each of the three numbers is read only
    // when the list is long enough to hold it.
    if (line.details.empty())
        return values;
    const detarray& numbers = line.details.front();
    if (numbers.size() > 0)
        values.orderUnits = numbers[0];
    if (numbers.size() > 1)
        values.measureUnits = numbers[1];
    if (numbers.size() > 2)
        values.price = numbers[2];
    return values;
}

tordlistitem MakeOrderLine(std::optional<std::size_t> item, const TOrderLineValues& values)
{
    tordlistitem line;
    // With no item the line stores kNoPurchaseItem, which OrderLineItem turns back into none as
    // long as the table holds no more than 65535 items.
    line.value = item ? static_cast<double>(*item) : kNoPurchaseItem;
    line.details = {{values.orderUnits, values.measureUnits, values.price}};
    return line;
}

std::optional<std::size_t> OrderLineItem(const tordlistitem& line, const TStockTable& stock)
{
    // The index is stored as a double, so it is rounded before the range check: 3.9999999 reads as
    // item 4. A negative index, or one past the end of the table, gives none.
    const double index = std::round(line.value);
    if (index < 0 || index >= static_cast<double>(stock.Count()))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

double OrderSubtotal(const transrec& order)
{
    double subtotal = 0;
    for (const tordlistitem& line : order.order.lines)
        subtotal += OrderLineValues(line).Total();
    return subtotal;
}

TOrderTotalTexts OrderTotalTexts(double subtotal, const TVatSettings& vat)
{
    // Purchase orders always add VAT on top; a store that is not registered has a rate of 0.
    const double rate = VatDecimal(vat);
    // The total always adds subtotal times rate. When the store is not registered, only the VAT
    // text changes, to "N/A". Example: a subtotal of 100 at a rate of 0.2 gives 100, 20 and 120.
    return {DoubleToStr(subtotal), vat.registered ? DoubleToStr(subtotal * rate) : "N/A",
            DoubleToStr(subtotal + subtotal * rate)};
}

std::string ShortDateText(TDateTime day)
{
    const TDateTimeParts parts = DecodeDateTime(day);
    return QLocale::system()
        .toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat)
        .toLatin1()
        .toStdString();
}

TOrderLineValues FormLineValues(const TStockTable& stock, const TOrderFormLine& line)
{
    TOrderLineValues values;
    values.orderUnits = ReadNumber(line.orderUnits);
    values.price = ReadNumber(line.price);
    // Measure units are filled only when the line names an item inside the table, and otherwise
    // stay 0. Example: 3 order units of an item whose OrderUnitSize is 12 give 36 measure units.
    if (line.item && *line.item < stock.Count())
        values.measureUnits = RoundTo(-5, values.orderUnits * stock.Item(*line.item).OrderUnitSize);
    return values;
}

TOrderLineTexts OrderLineTexts(const TStockTable& stock, const TOrderFormLine& line)
{
    // A line without an item shows both texts empty, even if units or a price were typed.
    if (!line.item)
        return {};
    const TOrderLineValues values = FormLineValues(stock, line);
    return {Double5ToStr(values.measureUnits), Double5ToStr(values.Total())};
}

bool TNewOrderForm::AddLine()
{
    // kMaxOrderLines caps a form at 10 lines.
    if (lines.size() >= kMaxOrderLines)
        return false;
    lines.emplace_back();
    return true;
}

double TNewOrderForm::Subtotal(const TStockTable& stock) const
{
    double subtotal = 0;
    // Lines with no item chosen add nothing to the subtotal.
    for (const TOrderFormLine& line : lines)
        if (line.item)
            subtotal += FormLineValues(stock, line).Total();
    return subtotal;
}

TNewOrderForm NewOrderForm(const std::string& supplier, TDateTime today)
{
    TNewOrderForm form;
    form.supplier = supplier;
    form.orderDate = form.deliveryDate = ShortDateText(today);
    form.lines.emplace_back();
    return form;
}

std::vector<std::size_t> SupplierItems(const TStockTable& stock, const std::string& supplier)
{
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < stock.Count(); ++i)
        if (stock.Item(i).Listed && SameStockName(stock.Item(i).Supplier, supplier))
            items.push_back(i);
    return items;
}

std::optional<TOrderLineFault> PlaceOrderCheck(const TNewOrderForm& form)
{
    // Lines are checked in order and the first fault ends the check. The fault holds the
    // zero-based index while its text counts from 1, so index 0 reads "Line Item 1". A price of
    // zero passes; only an empty price is refused.
    for (std::size_t n = 0; n < form.lines.size(); ++n) {
        const TOrderFormLine& line = form.lines[n];
        const std::string prefix = "Line Item " + std::to_string(n + 1);
        if (!line.item)
            return TOrderLineFault{n, kItemColumn, prefix + " has no item type specified."};
        if (line.orderUnits.empty() || IsZeroQuantity(StrToDouble(line.orderUnits)))
            return TOrderLineFault{n, kOrderUnitsColumn,
                                   prefix + " has either a zero order unit quantity or no order unit quantity specified."};
        if (line.price.empty())
            return TOrderLineFault{n, kOrderPriceColumn, prefix + " has no order unit price specified."};
    }
    return std::nullopt;
}

transrec BuildOrder(const TNewOrderForm& form, const TStockTable& stock, const tsupermen& supermen,
                    const TSettings& settings, std::uint32_t number, TDateTime now)
{
    const TSettingsRecord& record = settings.Record();
    transrec order;
    order.number = number;
    order.dateTime = now;
    order.receiptHeader = form.supplier;
    // A supplier that FindSupplier does not find leaves the vendor detail empty. The details are
    // listed in TPurchaseDetail order, which is the order OrderDetails reads them back in.
    const auto supplier = FindSupplier(supermen, form.supplier);
    order.user = PackOrderDetails({GetStoreRecString(supermen.billing), GetStoreRecString(supermen.store),
                                   supplier ? GetVendorString(supermen.suppliers[*supplier]) : std::string(),
                                   supermen.endPicture, form.orderDate, form.deliveryDate, form.terms, form.other});
    for (const TOrderFormLine& line : form.lines)
        order.order.lines.push_back(MakeOrderLine(line.item, FormLineValues(stock, line)));
    // The VAT rules, the registration flag and the VAT name are copied from the settings as they
    // stand when the order is built.
    order.SetVatRules(CurrentVATRules(VatSettingsOf(record)));
    order.registeredForVat = record.registeredForVat;
    order.vatName = record.vatDisplayName;
    return order;
}

void SetReceivedOrderUnits(transrec& order, std::size_t line, double orderUnits, const TStockTable& stock)
{
    tordlistitem& target = order.order.lines.at(line);
    TOrderLineValues values = OrderLineValues(target);
    values.orderUnits = orderUnits;
    const auto item = OrderLineItem(target, stock);
    // Measure units are worked out again from the item's order unit size. A line whose item is not
    // in the table gets 0, and ReceiveLines then skips it.
    values.measureUnits = item ? RoundTo(-5, orderUnits * stock.Item(*item).OrderUnitSize) : 0;
    // Only the details are replaced, so the line's value, which names its item, stays as it was.
    target.details = MakeOrderLine(std::nullopt, values).details;
}

void SetReceivedPrice(transrec& order, std::size_t line, double price)
{
    tordlistitem& target = order.order.lines.at(line);
    TOrderLineValues values = OrderLineValues(target);
    values.price = price;
    target.details = MakeOrderLine(std::nullopt, values).details;
}

TPurchaseOrders::TPurchaseOrders(TPurchaseOrderParts parts) : m_parts(std::move(parts)) {}

void TPurchaseOrders::Begin()
{
    // The copy of "PDF" is taken before anything is loaded, so "Don't Save" goes back to the file
    // as it stood on entry. The stock snapshot is taken at the same point.
    LogicalCopyFile(kPendingOrderFile, kPendingOrderCopy);
    StockArrayCopy(m_entryStock, m_parts.stock->Items());
    LoadOMN();
}

void TPurchaseOrders::End(bool restore)
{
    // The pending orders and the stock are always written first, even when `restore` then
    // overwrites them.
    DeloadOmn();
    // Without a restore, the entry snapshot is simply dropped, and the files keep what DeloadOmn
    // wrote.
    if (!restore) {
        m_entryStock.clear();
        return;
    }
    const std::uint32_t counter = m_counter;
    LogicalCopyFile(kPendingOrderCopy, kPendingOrderFile);
    // The numbers given out meanwhile may already stand in the history and the notes.
    const TTransArray restored = ReadWholeOrderFile(kPendingOrderFile);
    // Example: the file had counter 20 on entry and two orders were placed, so the counter is 22.
    // The restored copy still says 20, so it is written again with 22. m_counter itself is left as
    // it is.
    if (restored.Counter() < counter)
        WriteTransArray(restored, kPendingOrderFile, counter);
    // The table as it was on entry, not the file: debits that confirmed orders made in memory
    // since the last save stay taken.
    TStockTable& stock = *m_parts.stock;
    StockArrayCopy(stock.MutableItems(), m_entryStock);
    m_entryStock.clear();
    stock.SaveStock(kStockFile);
    stock.RefreshStock();
    m_pending = restored;
}

void TPurchaseOrders::LoadOMN()
{
    m_pending = ReadWholeOrderFile(kPendingOrderFile);
    // On load the counter comes only from the file.
    m_counter = m_pending.Counter();
}

void TPurchaseOrders::DeloadOmn()
{
    WritePending();
    m_parts.stock->SaveStock(kStockFile);
}

void TPurchaseOrders::WritePending() const { WriteTransArray(m_pending, kPendingOrderFile, m_counter); }

void TPurchaseOrders::ReloadPending()
{
    m_pending = ReadWholeOrderFile(kPendingOrderFile);
    // Taking the larger value keeps a counter raised in memory from dropping back to a lower value
    // read from the file.
    m_counter = std::max(m_counter, m_pending.Counter());
}

transrec TPurchaseOrders::CurrentNPO(const TNewOrderForm& form, TCommit commit, TDateTime now)
{
    if (commit == TCommit::Yes)
        ++m_counter;
    // A preview shows the next number without using it up. With a counter of 7, any number of
    // previews show 8; a commit raises the counter to 8 and gives the order 8.
    const std::uint32_t number = commit == TCommit::Yes ? m_counter : m_counter + 1;
    return BuildOrder(form, *m_parts.stock, *m_parts.supermen, *m_parts.settings, number, now);
}

void TPurchaseOrders::PlaceOrder(const TNewOrderForm& form)
{
    const transrec order = CurrentNPO(form, TCommit::Yes, Now());
    // The file's counter is written as the order's own number. The reload that follows replaces
    // m_pending with the file, so deletions held only in memory return.
    AddTransDirect(order, kPendingOrderFile, m_counter);
    ReloadPending();
}

// This removes the order in memory only; "PDF" changes when the pending orders are next written.
void TPurchaseOrders::Delete(std::size_t index) { m_pending.Remove(index); }

bool TPurchaseOrders::ReceiveOrder(std::size_t index, transrec asPlaced)
{
    // A copy: the window that holds the caller's may close while a message below is shown.
    transrec received = m_pending[index];
    // The received copy takes the current time and VAT rules. `asPlaced` keeps the values it was
    // placed with, and those go to the history.
    received.dateTime = Now();
    received.SetVatRules(CurrentVATRules(VatSettingsOf(m_parts.settings->Record())));
    // Told before anything is written; the table changes only in memory until the stock is saved.
    ListDeletedItems(received);

    // These snapshots let a failed write put the memory state back as it was before the receipt.
    const stockarray stockBefore = m_parts.stock->Items();
    const TTransArray pendingBefore = m_pending;
    const std::uint32_t purchasesBefore = m_parts.purchases->Counter();
    try {
        BeginReceiptJournal(received.number);
    } catch (const Exception& failure) {
        Tell(PurchaseOrderName(received.number) + " could not be received: " + failure.Message() +
             ". Nothing was changed.");
        return false;
    }
    try {
        // The writes go in a fixed order: RCV, PHF, the goods of each line, SCN, then "PDF"
        // without the order. Step reports each write as it finishes.
        Step("journal");
        FileOrder(received, kGoodsReceivedFile);
        Step(kGoodsReceivedFile);
        FileOrder(asPlaced, kOrderHistoryFile);
        Step(kOrderHistoryFile);
        ReceiveLines(received);
        m_parts.stock->SaveStock(kStockFile);
        Step(kStockFile);
        // From here the order is received.
        m_pending.Remove(index);
        WritePending();
        Step(kPendingOrderFile);
        EndReceiptJournal();
        Step("done");
    } catch (const Exception& failure) {
        if (!SettleFailedWrite(received, failure.Message(), stockBefore, pendingBefore, purchasesBefore))
            return false;
    }
    try {
        // This runs after a normal receipt and after one settled as completed. A failure here
        // still returns true, because the order stands received.
        KeepReceiptOnRestore(received.number);
    } catch (const Exception& failure) {
        Tell(PurchaseOrderName(received.number) + " was received, but the copy of the pending orders that \"Don't "
             "Save\" puts back could not be written (" + failure.Message() + "). Leave the screen with \"Save\".");
    }
    return true;
}

bool TPurchaseOrders::SettleFailedWrite(const transrec& received, const std::string& failure,
                                        const stockarray& stockBefore, const TTransArray& pendingBefore,
                                        std::uint32_t purchasesBefore)
{
    const std::string order = PurchaseOrderName(received.number);
    TReceiptSettled settled = TReceiptSettled::Undone;
    try {
        // If settling throws as well, the memory state is put back. The files are left for the
        // journal to settle at the next start.
        settled = SettleFailedReceipt(received.number);
    } catch (const Exception& again) {
        // The files stay as the failure left them, under the journal: the next start settles them.
        RestoreBeforeReceipt(stockBefore, pendingBefore, purchasesBefore);
        Tell(order + " could not be received: " + failure + ". What it had written could not be put back either (" +
             again.Message() + "). Close the program and start it again before anything else is done: the receipt "
             "is then completed or undone, and you are told which.");
        return false;
    }
    if (settled == TReceiptSettled::Completed) {
        // The order is still in memory when the failure came before its removal, which is seen
        // from the unchanged count. It is then found by number and taken out, so memory matches
        // the completed receipt.
        if (m_pending.size() == pendingBefore.size())
            for (std::size_t i = 0; i < m_pending.size(); ++i)
                if (m_pending[i].number == received.number) {
                    m_pending.Remove(i);
                    break;
                }
        Tell(order + " was received: the goods are in stock, and the order is in the goods-received notes and the "
             "order history and no longer pending. (A last step failed: " + failure + ".)");
        return true;
    }
    // An undone receipt puts the table, the pending orders and the purchases counter back to the
    // snapshots.
    RestoreBeforeReceipt(stockBefore, pendingBefore, purchasesBefore);
    Tell(order + " could not be received: " + failure + ". Nothing of it was kept: the stock, the goods-received "
         "notes, the order history and the stock purchases are as they were, and the order is still pending. "
         "Receive it again once the problem is solved.");
    return false;
}

void TPurchaseOrders::RestoreBeforeReceipt(const stockarray& stock, const TTransArray& pending,
                                           std::uint32_t purchases)
{
    m_parts.stock->MutableItems() = stock;
    // RefreshStock runs after the items are swapped in, so the table is consistent with them
    // again.
    m_parts.stock->RefreshStock();
    m_pending = pending;
    m_parts.purchases->SetCounter(purchases);
}

void TPurchaseOrders::Tell(const std::string& text) const
{
    // Without an alert callback, the message is dropped.
    if (m_parts.alert)
        m_parts.alert(text, kReceiptFailedTitle);
}

void TPurchaseOrders::Step(const std::string& written) const
{
    if (m_parts.receiptStep)
        m_parts.receiptStep(written);
}

void TPurchaseOrders::KeepReceiptOnRestore(std::uint32_t order)
{
    TTransArray copy = ReadWholeOrderFile(kPendingOrderCopy);
    // Scanning from the end removes the last copy of the order with that number. The copy is
    // rewritten under its own counter.
    for (std::size_t i = copy.size(); i-- > 0;)
        if (copy[i].number == order) {
            copy.Remove(i);
            WriteTransArray(copy, kPendingOrderCopy, copy.Counter());
            break;
        }
    // The entry snapshot becomes the whole table as it is now, so a later restore keeps the
    // received goods, along with every other change made to the table before this point.
    StockArrayCopy(m_entryStock, m_parts.stock->Items());
}

void TPurchaseOrders::ListDeletedItems(const transrec& order)
{
    TStockTable& stock = *m_parts.stock;
    for (const tordlistitem& line : order.order.lines) {
        const auto item = OrderLineItem(line, stock);
        // Lines without a valid item, and items that are still listed, are left alone. An unlisted
        // item is listed again in memory, and one alert is shown for each such item.
        if (!item || stock.Item(*item).Listed)
            continue;
        stock.MutableItems()[*item].Listed = 1;
        if (m_parts.alert)
            m_parts.alert("Inventory Item " + stock.Item(*item).Name +
                              " did not exist and had to be recreated in order for goods to be received.",
                          "Form Error");
    }
    // The table is refreshed once, after all the lines have been handled.
    stock.RefreshStock();
}

void TPurchaseOrders::ReceiveLines(const transrec& order)
{
    TStockTable& stock = *m_parts.stock;
    // Without a menuVersion callback, the version passed on is 0.
    const std::uint32_t version = m_parts.menuVersion ? m_parts.menuVersion() : 0;
    for (const tordlistitem& line : order.order.lines) {
        const auto item = OrderLineItem(line, stock);
        const TOrderLineValues values = OrderLineValues(line);
        // Without measure units there is no price per unit: such a line receives nothing.
        if (!item || IsZeroQuantity(values.measureUnits))
            continue;
        // The line's cost is spread over its measure units: 2 order units at 30 each, giving 24
        // measure units, cost 60 / 24 = 2.5 per measure unit.
        const double unitPrice = values.price * values.orderUnits / values.measureUnits;
        ReceiveGoods(stock, *m_parts.purchases, stock.Item(*item).Name, values.measureUnits, unitPrice, version);
        Step("goods");
    }
}

} // namespace zentova
