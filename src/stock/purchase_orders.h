// Purchase orders from placing to receiving: the pending orders of "PDF" with their counter, the
// order as the order window edits it, the checks before placing, and receiving an order into
// stock with its history record ("PHF") and goods-received note ("RCV"). No widgets here.
#pragma once

#include "common/date_time.h"
#include "sales/transaction.h"
#include "sales/transaction_file.h"
#include "sales/vat_rules.h"
#include "stock/purchase_lookups.h"
#include "stock/stock_record.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

class TSettings;
class TStockPurchases;
class TStockTable;
struct tsupermen;

// The working copy of "PDF" that "Don't Save" goes back to.
inline constexpr const char* kPendingOrderCopy = "PDF2";
// Each order as it was placed, filed when it is received.
inline constexpr const char* kOrderHistoryFile = "PHF";
// Each order as it was received.
inline constexpr const char* kGoodsReceivedFile = "RCV";

inline constexpr std::size_t kMaxOrderLines = 10;
// The value of an order line whose inventory item was not chosen.
inline constexpr double kNoPurchaseItem = 65535;
// The terms a new order starts with.
inline constexpr const char* kDefaultTerms = "30 days";

// The order details, packed as a compound text into the order's user field, in this order.
enum TPurchaseDetail : std::size_t {
    kBillingDetail,
    kStoreDetail,
    kVendorDetail,
    kEndPictureDetail,
    kOrderDateDetail,
    kDeliveryDateDetail,
    kTermsDetail,
    kOtherDetail,
    kPurchaseDetailCount
};

// Packs the eight details into the order's user field, which the file keeps to 65535 bytes: a
// text that would be longer leaves out the end picture and then shortens its longest texts (an
// address block, as a rule), so that no detail is lost whole.
std::string PackOrderDetails(std::vector<std::string> details);
// The eight details of an order; missing ones are empty.
std::vector<std::string> OrderDetails(const transrec& order);

// The numbers an order line keeps in its one detail list.
struct TOrderLineValues {
    double orderUnits = 0;
    double measureUnits = 0;
    // Per order unit, excluding VAT.
    double price = 0;

    // Order units x price, rounded to 5 decimals.
    double Total() const;
    bool operator==(const TOrderLineValues&) const = default;
};

TOrderLineValues OrderLineValues(const tordlistitem& line);
tordlistitem MakeOrderLine(std::optional<std::size_t> item, const TOrderLineValues& values);
// The line's inventory item when it names one of the table.
std::optional<std::size_t> OrderLineItem(const tordlistitem& line, const TStockTable& stock);

// The sum of the line totals.
double OrderSubtotal(const transrec& order);

// The three totals of an order as shown: subtotal, VAT ("N/A" when the store is not registered
// for VAT) and total, all "0.00".
struct TOrderTotalTexts {
    std::string subtotal;
    std::string vat;
    std::string total;

    bool operator==(const TOrderTotalTexts&) const = default;
};
TOrderTotalTexts OrderTotalTexts(double subtotal, const TVatSettings& vat);

// Today in the locale's short date format.
std::string ShortDateText(TDateTime day);

// A line of a new order as it is typed.
struct TOrderFormLine {
    std::optional<std::size_t> item;
    std::string orderUnits;
    std::string price;

    bool operator==(const TOrderFormLine&) const = default;
};

// What a line shows besides what was typed: measure units and total, both empty without an item.
struct TOrderLineTexts {
    std::string measureUnits;
    std::string total;

    bool operator==(const TOrderLineTexts&) const = default;
};
TOrderLineTexts OrderLineTexts(const TStockTable& stock, const TOrderFormLine& line);
// The line's numbers: measure units = order units x the item's order unit size.
TOrderLineValues FormLineValues(const TStockTable& stock, const TOrderFormLine& line);

// A new order in the order window: the supplier (fixed), the editable details and the lines.
struct TNewOrderForm {
    std::string supplier;
    std::string orderDate;
    std::string deliveryDate;
    std::string terms = kDefaultTerms;
    std::string other;
    std::vector<TOrderFormLine> lines;

    // Appends an empty line unless the order has the most lines already; false then.
    bool AddLine();
    double Subtotal(const TStockTable& stock) const;
};

// A new order for the supplier: today as order and delivery date, the default terms, one empty
// line.
TNewOrderForm NewOrderForm(const std::string& supplier, TDateTime today);

// The listed inventory items of the supplier (ignoring case), in table order.
std::vector<std::size_t> SupplierItems(const TStockTable& stock, const std::string& supplier);

// Columns of an order line, as the order window lays them out.
enum TOrderColumn { kItemColumn, kOrderUnitsColumn, kMeasureUnitsColumn, kOrderPriceColumn, kTotalColumn };

// The first line that may not be placed: its index, the column to open and the "Form Error" text.
struct TOrderLineFault {
    std::size_t line = 0;
    TOrderColumn column = kItemColumn;
    std::string text;

    bool operator==(const TOrderLineFault&) const = default;
};
std::optional<TOrderLineFault> PlaceOrderCheck(const TNewOrderForm& form);

// Builds the order of the form, numbered `number`, dated `now`.
transrec BuildOrder(const TNewOrderForm& form, const TStockTable& stock, const tsupermen& supermen,
                    const TSettings& settings, std::uint32_t number, TDateTime now);

// While receiving, a new order-unit quantity sets the measure units from the item's order unit
// size; a new price only the price.
void SetReceivedOrderUnits(transrec& order, std::size_t line, double orderUnits, const TStockTable& stock);
void SetReceivedPrice(transrec& order, std::size_t line, double price);

enum class TCommit { No, Yes };

// The title of what the manager is told when a receipt's write fails.
inline constexpr const char* kReceiptFailedTitle = "Receiving Goods";


// What the purchase orders work on; the main window fills it.
struct TPurchaseOrderParts {
    TStockTable* stock = nullptr;
    TStockPurchases* purchases = nullptr;
    tsupermen* supermen = nullptr;
    TSettings* settings = nullptr;
    std::function<std::uint32_t()> menuVersion;
    // Tells the staff something under a title.
    std::function<void(const std::string& text, const std::string& title)> alert;
    // Called after each write of a receipt with what was written ("journal", "RCV", "PHF", "goods",
    // "SCN", "PDF", "done"); tests stop the program there.
    std::function<void(const std::string& written)> receiptStep;
};

// The pending purchase orders of one visit of the purchase orders screen.
class TPurchaseOrders {
public:
    explicit TPurchaseOrders(TPurchaseOrderParts parts);

    const TPurchaseOrderParts& Parts() const { return m_parts; }
    const TTransArray& Pending() const { return m_pending; }
    transrec& PendingOrder(std::size_t index) { return m_pending[index]; }
    // The orders' counter: the number of the last order placed.
    std::uint32_t Counter() const { return m_counter; }

    // A visit: entering keeps a working copy of "PDF" and a copy of the stock table in memory
    // (with the debits of confirmed orders not yet saved) and loads the pending orders; leaving
    // writes them back and saves the stock, and `restore` then puts the copy of "PDF" back and
    // the table as it was. A receipt is never undone so: it stands in every file once made (see
    // ReceiveOrder), and the copies take it over. The counter stays, so that no order number is
    // given out twice.
    void Begin();
    void End(bool restore);

    // Reads every pending order and their counter. The orders number with their own counter and
    // never lend it the sales counter: a sale made meanwhile (by another terminal through the
    // server) must not take an order number, nor be numbered again when the screen is left.
    void LoadOMN();
    // Writes the pending orders back whole and saves the stock.
    void DeloadOmn();
    // Writes the pending orders to "PDF" as they are now.
    void WritePending() const;
    // Reads them again, which drops changes made in memory since they were written.
    void ReloadPending();

    // The order of the form: with TCommit::Yes the counter is raised and the order takes the new
    // number; otherwise it shows the number it would get.
    transrec CurrentNPO(const TNewOrderForm& form, TCommit commit, TDateTime now);
    // Appends the order of the form to "PDF" and reads the pending orders again.
    void PlaceOrder(const TNewOrderForm& form);
    void Delete(std::size_t index);
    // Receives pending order `index` (with the edits made to it) and files `asPlaced` as the
    // order was placed. Lines without order units receive nothing. One step that is made whole or
    // not at all, whenever the program stops (receipt_journal.h): the goods-received note, the
    // history, the stock purchases and the stock are written under the journal, then the pending
    // orders without the order. A write that fails (a full disk, a file that cannot be written)
    // completes or undoes the receipt at once by the journal, puts the table and the pending
    // orders in memory to match, and tells the manager through the alert; false when the order
    // was not received.
    bool ReceiveOrder(std::size_t index, transrec asPlaced);

private:
    void ReceiveLines(const transrec& order);
    void ListDeletedItems(const transrec& order);
    void Step(const std::string& written) const;
    // After a failed write of the receipt of `received`: settles it and tells the manager; true
    // when it stands received.
    bool SettleFailedWrite(const transrec& received, const std::string& failure, const stockarray& stockBefore,
                           const TTransArray& pendingBefore, std::uint32_t purchasesBefore);
    // Puts the table, the pending orders and the stock purchases' counter back as they were
    // before a receipt.
    void RestoreBeforeReceipt(const stockarray& stock, const TTransArray& pending, std::uint32_t purchases);
    // Tells the manager how a receipt went.
    void Tell(const std::string& text) const;
    // A receipt made during the visit stays when the visit's changes are dropped.
    void KeepReceiptOnRestore(std::uint32_t order);

    TPurchaseOrderParts m_parts;
    TTransArray m_pending;
    std::uint32_t m_counter = 0;
    stockarray m_entryStock;
};

} // namespace zentova
