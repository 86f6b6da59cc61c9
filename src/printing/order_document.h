// The document of a purchase order or goods-received note: the table of its lines, its totals
// with VAT always added on top, and its one-page picture (title, number, detail boxes, the line
// table, the totals and the store's end-message picture). The same picture serves the order
// window, the previews and the "Order" printer. Showing a preview is order_preview.h.
//
// Use: GetOrder(order, cells, override, values, details, kind, context) draws the picture and
// fills `cells` with the table's texts, column by column with the heading first, which is what
// the order window's field grid is built from. PrintOrder prints it on the "Order" printer.
#pragma once

#include "printing/document_printer.h"
#include "sales/transaction.h"
#include "sales/vat_rules.h"
#include "store/settings_record.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

class TStockTable;

// The order details packed in a purchase order's user field, by position.
enum class TOrderDetail : std::size_t {
    Billing = 0,
    Store,
    Vendor,
    EndPicture,
    OrderDate,
    DeliveryDate,
    Terms,
    Other,
};
inline constexpr std::size_t kOrderDetailCount = 8;

// The detail of an unpacked details list; empty when the list is shorter.
const std::string& OrderDetail(const std::vector<std::string>& details, TOrderDetail which);

// The value of a line whose inventory item is not chosen yet.
inline constexpr double kNoOrderItem = 65535;
// The numbers of an order line's first detail list.
enum class TOrderLineValue : std::size_t { OrderUnits = 0, MeasureUnits, OrderUnitPrice };

inline constexpr int kOrderColumns = 5;
inline constexpr std::array<const char*, kOrderColumns> kOrderHeadings{
    "Inventory Item", "Quantity (Order Units)", "Quantity (Measure Units)", "Order Unit Price (Excl)",
    "Total (Excl)"};
// Texts by column, then by row; row 0 is the heading.
using TOrderCells = std::vector<std::vector<std::string>>;

// The picture's size before the table widens it (and more than ten lines lengthen it).
inline constexpr int kOrderPictureWidth = 320;
inline constexpr int kOrderPictureHeight = 675;
// The line table: its top, column width, row height and pitch (a 1-px line between rows), the
// frame round it, and the fewest rows it shows (heading and ten lines).
inline constexpr int kOrderGridTop = 264;
inline constexpr int kOrderColumnWidth = 128;
inline constexpr int kOrderRowHeight = 24;
inline constexpr int kOrderRowPitch = 25;
inline constexpr int kOrderGridFrame = 2;
inline constexpr int kOrderMinimumRows = 11;
// The width of the address field of the suppliers' details, which the address boxes follow.
inline constexpr int kSupplierAddressFieldWidth = 185;
inline constexpr int kOrderBoxWidth = kSupplierAddressFieldWidth + 56;
// The boxes' labels stand this far to the left of them.
inline constexpr int kOrderBoxLabelWidth = 81;
// The three total rows.
inline constexpr int kOrderTotalPitch = 24;
inline constexpr int kOrderTotalWidth = 131;
inline constexpr int kOrderTotalHeight = 25;

enum class TOrderKind { PurchaseOrder, GoodsReceived };
// Whether the line rows and total amounts are drawn (the order window draws its own fields).
enum class TOrderValues { Hide, Show };
// Whether the order date, delivery date, terms and other texts are drawn.
enum class TOrderDetails { Hide, Show };

// What GetOrder reads besides the order.
struct TOrderContext {
    // The inventory items whose names the lines show; without it the item column is empty.
    const TStockTable* stock = nullptr;
    // The VAT settings that an order without VAT rules is priced with.
    TVatSettings currentVat;
};

struct TOrderTotals {
    // The sum of the line totals as the table shows them.
    double subtotal = 0;
    // subtotal x rate; 0 when the order is not registered for VAT.
    double vat = 0;
    double total = 0;
    bool registeredForVat = true;
};

// A text as drawn on the picture, for checks that read the layout instead of pixels.
struct TOrderText {
    std::string text;
    // The rectangle the text was drawn into (its whole cell or box for the table and boxes).
    QRect rect;
    bool bold = false;
};

struct TOrderLayout {
    int width = 0;
    int height = 0;
    // The line table's picture with its frame, and its rows (heading included).
    QRect grid;
    int gridRows = 0;
    // The boxes by label ("Order Date" ... "Vendor"; the end-message box is "").
    std::vector<std::pair<std::string, QRect>> boxes;
    // The three total rows, top to bottom.
    std::vector<QRect> totalRows;
    std::vector<TOrderText> texts;

    // The first text drawn equal to `text`; nullptr when there is none.
    const TOrderText* Find(const std::string& text) const;
    // The box of that label; an empty rectangle when there is none.
    QRect Box(const std::string& label) const;
};

// The line table: the headings, then per line the item (the override when it is not empty, else
// the inventory item's name), the three numbers of its first detail list and quantity x price,
// all written by Double5ToStr. A number that the line lacks is empty, and so is its total.
TOrderCells OrderCells(const transrec& order, const TStockTable* stock, const std::string& itemNameOverride);

// The VAT rate of the order as a fraction; 0 when it is not registered for VAT.
double OrderVatRate(const transrec& order, const TVatSettings& current);
// The totals of the table's texts (the subtotal adds the line totals as shown) at that rate.
TOrderTotals OrderTotals(const TOrderCells& cells, double rate, bool registeredForVat);
// The VAT amount as shown: "0.00" form, or "N/A" when not registered for VAT.
std::string OrderVatText(const TOrderTotals& totals);

// "Purchase Order" or "Goods Received Note".
const char* OrderKindTitle(TOrderKind kind);
// "Order " + number + 1: the printed job's title.
std::string OrderDocumentTitle(std::uint32_t number);
// "Preview for Purchase Order " (or "Goods Received Note ") + number + 1.
std::string OrderPreviewCaption(std::uint32_t number, TOrderKind kind);

// Draws the order's document and fills `cells` with its table. `layout` and `totals`, when
// given, receive what was drawn and the totals.
QImage GetOrder(const transrec& order, TOrderCells& cells, const std::string& itemNameOverride, TOrderValues values,
                TOrderDetails details, TOrderKind kind, const TOrderContext& context, TOrderLayout* layout = nullptr,
                TOrderTotals* totals = nullptr);

// Prints the order's full document (values and details shown) on the "Order" printer with its
// options, titled "Order " + number + 1, the width of the page and centred.
void PrintOrder(const transrec& order, TOrderKind kind, const TOrderContext& context, const TPrinterSlot& orderPrinter,
                TDocumentPrinter& printer);

} // namespace zentova
