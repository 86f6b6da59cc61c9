// The purchase-order document: the line table's texts, the totals with VAT added on top, where
// the boxes, table and totals stand, and the end-message picture.
#include "printing/order_document.h"

#include "common/number_text.h"
#include "stock/compound_text.h"
#include "stock/stock_table.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zentova {
namespace {

// item becomes the line's value and picks a stock item by position; 2.4 picks Salt, the third.
// values is the single details row: order units, measure units, then the order-unit price.
struct TLine {
    double item;
    std::vector<double> values;
};

// A one-bit picture 40 x 10: black on the left half, white on the right.
std::string EndMessageBmp()
{
    // The left 20 of 40 columns are black. Threshold dithering into the one-bit format keeps each
    // pixel pure black or white, so the end-message test can check both halves by colour. The BMP
    // bytes go into the fourth user field.
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).save(&buffer, "BMP");
    return bytes.toStdString();
}

class OrderDocumentTest : public ::testing::Test {
protected:
    OrderDocumentTest()
    {
        // The stock order, Flour, Sugar then Salt, is what the item values index. The context
        // points at this table so that the cells can name the items.
        for (const char* name : {"Flour", "Sugar", "Salt"}) {
            stockrec item;
            item.Name = name;
            item.OrderUnitSize = 24;
            m_stock.MutableItems().push_back(item);
        }
        m_context.stock = &m_stock;
    }

    // Order 8 (number 7) with the lines, at 15 % VAT with prices that include VAT, which an order
    // ignores: VAT always goes on top.
    static transrec Order(const std::vector<TLine>& lines, bool registered = true)
    {
        transrec order;
        order.number = 7;
        order.receiptHeader = "Mill & Co";
        // The eight user fields in order; the fourth is the end-message picture, which the
        // damaged-picture test replaces at index 3.
        order.user = TStringsToCDT({"Billing Office\r\n1 Main Road", "The Corner Cafe", "Mill & Co\r\nMill Lane",
                                    EndMessageBmp(), "13/12/2026", "20/12/2026", "30 days", "Back door"});
        for (const TLine& line : lines) {
            tordlistitem orderLine;
            orderLine.value = line.item;
            orderLine.details.push_back(line.values);
            order.order.lines.push_back(orderLine);
        }
        TVatSettings vat;
        vat.ratePercent = 15;
        vat.pricesIncludeVat = true;
        vat.registered = registered;
        order.SetVatRules(CurrentVATRules(vat));
        order.registeredForVat = registered;
        order.vatName = "VAT";
        return order;
    }

    QImage Draw(const transrec& order, TOrderValues values = TOrderValues::Show,
                TOrderDetails details = TOrderDetails::Show, TOrderKind kind = TOrderKind::PurchaseOrder,
                const std::string& itemOverride = {})
    {
        // GetOrder fills the cells, layout and totals members as well as returning the picture, so
        // each test calls Draw and then inspects those members.
        return GetOrder(order, cells, itemOverride, values, details, kind, m_context, &layout, &totals);
    }

    TStockTable m_stock;
    TOrderContext m_context;
    TOrderCells cells;
    TOrderLayout layout;
    TOrderTotals totals;
};

TEST_F(OrderDocumentTest, TableShowsAtLeastElevenRowsAndGrowsWithTheLines)
{
    struct TCase {
        int lines;
        int rows;
        int height;
    };
    // The rows are the lines plus a heading, but never fewer than 11: 3 or 10 lines give 11 rows,
    // 12 lines give 13. Each extra row adds 25 pixels, so the height goes from 675 to 725.
    for (const TCase& test : {TCase{3, 11, 675}, TCase{10, 11, 675}, TCase{12, 13, 725}}) {
        SCOPED_TRACE(test.lines);
        const QImage picture = Draw(Order(std::vector<TLine>(static_cast<std::size_t>(test.lines), {1, {1, 24, 2}})));
        EXPECT_EQ(layout.gridRows, test.rows);
        // The cells keep a heading plus one entry per line, however many blank rows the grid
        // shows.
        EXPECT_EQ(cells[0].size(), static_cast<std::size_t>(test.lines + 1));
        // Five columns of 129 plus 4 make 649. With 11 rows the grid is 275 - 1 + 4 = 278 high
        // from top 264, so its bottom is 541.
        EXPECT_EQ(layout.grid, QRect(0, 264, 5 * 129 + 4, test.rows * 25 - 1 + 4));
        EXPECT_EQ(picture.size(), QSize(649, test.height));
        // The heading on the panel colour, the last row white below a grid line.
        const int lastRowTop = layout.grid.top() + 2 + (test.rows - 1) * 25;
        EXPECT_EQ(picture.pixelColor(3, layout.grid.top() + 3), QColor(223, 223, 234));
        EXPECT_EQ(picture.pixelColor(3, lastRowTop - 1), QColor(128, 128, 128));
        EXPECT_EQ(picture.pixelColor(3, lastRowTop + 20), QColor(Qt::white));
        // The totals follow the table, and the end message follows them inside the picture.
        ASSERT_EQ(layout.totalRows.size(), 3u);
        // The first total row ends at the right edge (518 + 131 = 649) and starts at the grid's
        // bottom.
        EXPECT_EQ(layout.totalRows[0], QRect(518, layout.grid.bottom(), 131, 25));
        EXPECT_EQ(layout.totalRows[2].top(), layout.grid.bottom() + 48);
        EXPECT_EQ(layout.Box(""), QRect(0, layout.grid.bottom() + 84, 649, 50));
        // With 11 rows, the box top is 541 + 84 = 625 and its bottom 674, the last row of the
        // 675-high picture.
        EXPECT_EQ(layout.Box("").bottom(), picture.height() - 1);
    }
}

TEST_F(OrderDocumentTest, CellsHoldTheItemsNumbersAndLineTotalsAsShown)
{
    // 2.4 picks Salt, kNoOrderItem gives an empty row, and a details row of one value fills only
    // the order-unit quantity.
    const transrec order = Order({{0, {3, 72, 120}},
                                  {2.4, {0.5, 12, 7.123456}},
                                  {kNoOrderItem, {}},
                                  {1, {2}},
                                  {1, {1, 24, 0.002498}},
                                  {1, {1, 24, 0.002498}}});
    Draw(order);
    // The texts use at most six significant digits. Total is order units times price: 0.5 ×
    // 7.123456 = 3.561728, shown as 3.56173, and 0.002498 shows as 0.0025.
    const TOrderCells expected{
        {"Inventory Item", "Flour", "Salt", "", "Sugar", "Sugar", "Sugar"},
        {"Quantity (Order Units)", "3", "0.5", "", "2", "1", "1"},
        {"Quantity (Measure Units)", "72", "12", "", "", "24", "24"},
        {"Order Unit Price (Excl)", "120", "7.12346", "", "", "0.0025", "0.0025"},
        {"Total (Excl)", "360", "3.56173", "", "", "0.0025", "0.0025"},
    };
    EXPECT_EQ(cells, expected);
    // The subtotal adds the totals as the table shows them: 0.0025 twice is a cent, where the
    // unrounded 0.004996 would show none.
    EXPECT_EQ(DoubleToStr(totals.subtotal), "363.57");
    EXPECT_EQ(DoubleToStr(OrderTotals({{}, {}, {}, {}, {"Total (Excl)", "0.0025", "0.0025"}}, 0, true).subtotal),
              "0.01");

    // An item-name override stands in every line's item column.
    const std::string choices = TStringsToCDT({"Flour", "Sugar"});
    Draw(order, TOrderValues::Hide, TOrderDetails::Hide, TOrderKind::PurchaseOrder, choices);
    // The override fills all six lines, the kNoOrderItem row included; only the heading keeps its
    // text.
    std::vector<std::string> items(7, choices);
    items[0] = "Inventory Item";
    EXPECT_EQ(cells[0], items);
    // Without the stock table the names are empty.
    TOrderCells withoutStock = OrderCells(order, nullptr, {});
    EXPECT_EQ(withoutStock[0][1], "");
}

TEST_F(OrderDocumentTest, ValuesAndDetailsAreDrawnOnlyWhenAsked)
{
    const transrec order = Order({{0, {3, 72, 120}}});
    Draw(order, TOrderValues::Hide, TOrderDetails::Hide);
    // With everything hidden, the headings, labels and the three address texts are still drawn.
    for (const char* drawn : {"Quantity (Order Units)", "Sub-Total (Excl)", "Total (Incl)", "Billing Office\r\n1 Main Road",
                              "The Corner Cafe", "Mill & Co\r\nMill Lane"})
        EXPECT_NE(layout.Find(drawn), nullptr) << drawn;
    for (const char* left : {"Flour", "360", "360.00", "414.00", "30 days", "Back door"})
        EXPECT_EQ(layout.Find(left), nullptr) << left;
    // The window builds its fields from the cells, which are whole all the same.
    EXPECT_EQ(cells[4][1], "360");

    Draw(order);
    // 54.00 is 15 % of 360 added on top, making 414.00.
    for (const char* shown : {"Flour", "72", "360", "360.00", "54.00", "414.00", "13/12/2026", "20/12/2026", "30 days",
                              "Back door"})
        EXPECT_NE(layout.Find(shown), nullptr) << shown;
}

TEST_F(OrderDocumentTest, VatIsAddedOnTopOrNotApplicable)
{
    struct TCase {
        bool registered;
        const char* vat;
        const char* total;
    };
    // When registered, 15 % is added even though the prices include VAT. When not registered, VAT
    // shows N/A and the total equals the subtotal.
    for (const TCase& test : {TCase{true, "54.00", "414.00"}, TCase{false, "N/A", "360.00"}}) {
        SCOPED_TRACE(test.vat);
        Draw(Order({{0, {3, 72, 120}}}, test.registered));
        EXPECT_EQ(OrderVatText(totals), test.vat);
        EXPECT_EQ(DoubleToStr(totals.total), test.total);
        const TOrderText* label = layout.Find("VAT");
        ASSERT_NE(label, nullptr);
        // The label ends at 507, so it stays clear of the amount column, which starts at 521.
        EXPECT_EQ(label->rect.right(), 649 - 141 - 1);
        const TOrderText* amount = layout.Find(test.vat);
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->rect.left(), 649 - 128);
        EXPECT_EQ(amount->rect.top(), layout.totalRows[1].top());
        // The last row's amount, in bold (not registered, the subtotal shows the same figure).
        const auto total = std::find_if(layout.texts.begin(), layout.texts.end(), [&](const TOrderText& text) {
            return text.rect.top() == layout.totalRows[2].top() && text.rect.left() == 649 - 128;
        });
        ASSERT_NE(total, layout.texts.end());
        EXPECT_EQ(total->text, test.total);
        EXPECT_TRUE(total->bold);
    }
}

TEST_F(OrderDocumentTest, TitleNumberAndBoxesStandAtTheirPlaces)
{
    const transrec order = Order({{0, {3, 72, 120}}});
    for (const TOrderKind kind : {TOrderKind::PurchaseOrder, TOrderKind::GoodsReceived}) {
        Draw(order, TOrderValues::Show, TOrderDetails::Show, kind);
        const TOrderText* title = layout.Find(OrderKindTitle(kind));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->rect.left(), 0);
        EXPECT_EQ(title->rect.width(), 649);
        // The boxes start 20 below the title. The left column stands at x 81, 241 wide, with
        // single-line boxes 31 apart (21 high plus a 10 gap). Bill To and Ship To are
        // right-aligned at 649 - 241 = 408.
        const int top = title->rect.height() + 20;
        EXPECT_EQ(layout.Box("Order Date"), QRect(81, top, 241, 21));
        EXPECT_EQ(layout.Box("Delivery Date"), QRect(81, top + 31, 241, 21));
        EXPECT_EQ(layout.Box("Terms"), QRect(81, top + 62, 241, 21));
        EXPECT_EQ(layout.Box("Other"), QRect(81, top + 93, 241, 50));
        EXPECT_EQ(layout.Box("Bill To"), QRect(649 - 241, top, 241, 100));
        EXPECT_EQ(layout.Box("Ship To"), QRect(649 - 241, top + 110, 241, 100));
        EXPECT_EQ(layout.Box("Vendor"), QRect(81, top + 160, 241, 50));
        const TOrderText* label = layout.Find("Ship To");
        ASSERT_NE(label, nullptr);
        // The label stands 81 to the left of its box, at the box's top.
        EXPECT_EQ(label->rect.topLeft(), QPoint(649 - 241 - 81, top + 110));
        EXPECT_TRUE(label->bold);
        ASSERT_NE(layout.Find(" ID"), nullptr);
        // Order number 7 is shown as 8; this text ends at x 98.
        const TOrderText* number = layout.Find("8 ");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->rect.right(), 98);
    }
    // The kind's title is drawn, but never the plain words "Purchase Order".
    EXPECT_EQ(layout.Find("Purchase Order"), nullptr);
    EXPECT_EQ(OrderDocumentTitle(7), "Order 8");
    EXPECT_EQ(OrderPreviewCaption(7, TOrderKind::PurchaseOrder), "Preview for Purchase Order 8");
    EXPECT_EQ(OrderPreviewCaption(7, TOrderKind::GoodsReceived), "Preview for Goods Received Note 8");
}

TEST_F(OrderDocumentTest, EndMessagePictureShowsTheBoxThroughItsWhite)
{
    const QImage picture = Draw(Order({{0, {3, 72, 120}}}));
    const QRect box = layout.Box("");
    // The picture sits 3 in from the box's corner. A pixel in its black half shows black, while
    // one in its white half shows the box's panel colour through it.
    EXPECT_EQ(picture.pixelColor(box.left() + 3 + 5, box.top() + 3 + 5), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(box.left() + 3 + 30, box.top() + 3 + 5), QColor(223, 223, 234));

    // A picture that does not read leaves the box empty.
    transrec damaged = Order({});
    std::vector<std::string> details = CDTToTStrings(damaged.user);
    // The text starts with "BM" but is not a picture, so nothing is drawn and the box keeps its
    // colour.
    details[3] = "BM not a picture";
    damaged.user = TStringsToCDT(details);
    const QImage empty = Draw(damaged);
    EXPECT_EQ(empty.pixelColor(box.left() + 3 + 5, box.top() + 3 + 5), QColor(223, 223, 234));
}

} // namespace
} // namespace zentova
