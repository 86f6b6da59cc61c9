// The purchase-order document: its table texts, totals and picture, and printing it.
#include "printing/order_document.h"

#include "common/number_text.h"
#include "stock/compound_text.h"
#include "stock/stock_table.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zentova {

namespace {

// Written in the VAT row instead of an amount when the order is not registered for VAT.
constexpr const char* kNotApplicable = "N/A";
// The boxes and the table's heading row.
const QColor kLightPanel(223, 223, 234);
// Fills the whole table behind the cells, so it shows in the 1-px gaps between them.
const QColor kGridLine(128, 128, 128);
// The outer band of the table, kOrderGridFrame wide.
const QColor kGridFrame(64, 64, 64);
// The faces of the document: its own text, and the title.
constexpr const char* kDocumentFamily = "Arial";
constexpr int kDocumentPixelSize = 11;
constexpr const char* kTitleFamily = "Times New Roman";
// 16 points at 96 pixels per inch.
constexpr int kTitlePixelSize = 21;
// Width of the ID box at the top left.
constexpr int kNumberBoxWidth = 100;
// Order Date, Delivery Date and Terms use the short height; Other, Vendor and the end message use
// the tall one; Bill To and Ship To use the address height.
constexpr int kShortBoxHeight = 21;
constexpr int kTallBoxHeight = 50;
constexpr int kAddressBoxHeight = 100;
constexpr int kEndBoxGap = 12;
constexpr int kEndPictureOffset = 3;
// Inset of a box's text from its frame on all four sides.
constexpr int kTextMargin = 3;
constexpr int kCellTextOffset = 2;
// A total's label is right-aligned in a rect ending 141 px before the right edge; its amount
// starts 128 px before it.
constexpr int kTotalLabelRight = 141;
constexpr int kTotalAmountLeft = 128;

// fromLatin1 takes each byte as one character.
QString PainterText(const std::string& text)
{
    // Line breaks are "\r\n" in the program's texts; the painter breaks on "\n" alone.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).replace("\r\n", "\n");
}

// The line's value is an index into the stock table held as a double; a null table, NaN, infinity,
// negative or too-large value gives an empty name.
std::string ItemName(const TStockTable* stock, double value)
{
    if (!stock || !std::isfinite(value) || value < 0 || value >= static_cast<double>(stock->Count()))
        return {};
    // Rounding can still leave the range: with Count 3, a value of 2.6 rounds to 3 and is caught
    // by the check below.
    const auto index = static_cast<std::size_t>(std::llround(value));
    return index < stock->Count() ? stock->Item(index).Name : std::string();
}

// Only the first row of details is read; no details or too short a row gives nullopt, so the cell
// stays blank instead of showing 0.
std::optional<double> LineValue(const tordlistitem& line, TOrderLineValue which)
{
    const auto index = static_cast<std::size_t>(which);
    if (line.details.empty() || line.details.front().size() <= index)
        return std::nullopt;
    return line.details.front()[index];
}

std::string NumberText(std::optional<double> value)
{
    return value ? Double5ToStr(*value) : std::string();
}

QFont DocumentFont(bool bold = false)
{
    QFont font(kDocumentFamily);
    font.setPixelSize(kDocumentPixelSize);
    font.setBold(bold);
    return font;
}

QFont TitleFont()
{
    QFont font(kTitleFamily);
    font.setPixelSize(kTitlePixelSize);
    font.setItalic(true);
    return font;
}

// The one-bit end-message picture with its white left out, so that the box shows through.
QImage EndPicture(const std::string& bytes)
{
    // Empty or unreadable bytes give a null picture, and the caller then leaves the box plain.
    QImage picture = QImage::fromData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), "BMP");
    if (picture.isNull())
        return picture;
    // ARGB32 gives the pixels an alpha channel for the transparent white.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((pixels[x] & 0xFFFFFF) == 0xFFFFFF)
                pixels[x] = 0;
    }
    return picture;
}

// Draws on the document and notes every text in the layout.
class TOrderPainter {
public:
    // With a null layout the painter only draws.
    TOrderPainter(QImage& picture, TOrderLayout* layout) : m_painter(&picture), m_layout(layout)
    {
        m_painter.setFont(DocumentFont());
    }

    // Font and black pen are set on each call because Frame and DrawTotals change the painter's
    // state; only non-empty texts are recorded, with their rect and boldness, for
    // TOrderLayout::Find.
    void Text(const QRect& rect, int flags, const std::string& text, const QFont& font = DocumentFont())
    {
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        m_painter.drawText(rect, flags, PainterText(text));
        if (m_layout && !text.empty())
            m_layout->texts.push_back({text, rect, font.bold()});
    }

    // A framed box in the panel colour, its label in bold to the left, its text wrapped inside.
    void Box(const std::string& label, const QRect& box, const std::string& text)
    {
        Frame(box, kLightPanel);
        if (!label.empty())
            Text(QRect(box.left() - kOrderBoxLabelWidth, box.top(), kOrderBoxLabelWidth, box.height()),
                 Qt::AlignLeft | Qt::AlignTop, label, DocumentFont(true));
        Text(box.adjusted(kTextMargin, kTextMargin, -kTextMargin, -kTextMargin),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        if (m_layout)
            m_layout->boxes.emplace_back(label, box);
    }

    // Without a brush the fill is not painted over; shrinking by one pixel puts the 1-px outline
    // on the box's own edge pixels.
    void Frame(const QRect& box, const QColor& fill)
    {
        m_painter.fillRect(box, fill);
        m_painter.setPen(Qt::black);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(box.adjusted(0, 0, -1, -1));
    }

    QPainter& Painter() { return m_painter; }

private:
    QPainter m_painter;
    TOrderLayout* m_layout;
};

// The title centred at the top and the number box at the top left; gives the title's height.
int DrawHeading(TOrderPainter& painter, int width, TOrderKind kind, std::uint32_t number)
{
    const QFont title = TitleFont();
    const int titleHeight = QFontMetrics(title).height();
    painter.Text(QRect(0, 0, width, titleHeight), Qt::AlignHCenter | Qt::AlignTop, OrderKindTitle(kind), title);
    const int textHeight = QFontMetrics(DocumentFont()).height();
    // The box is the text height plus 2 so the frame does not touch the text.
    painter.Frame(QRect(0, 0, kNumberBoxWidth, textHeight + 2), Qt::white);
    painter.Text(QRect(1, 1, kNumberBoxWidth - 1, textHeight), Qt::AlignLeft | Qt::AlignTop, " ID");
    // The number is shown plus one and widened first, so 0xFFFFFFFF gives 4294967296 rather than
    // wrapping; number 41 reads "42 ".
    painter.Text(QRect(0, 1, kNumberBoxWidth - 1, textHeight), Qt::AlignRight | Qt::AlignTop,
                 std::to_string(static_cast<std::uint64_t>(number) + 1) + " ");
    return titleHeight;
}

void DrawBoxes(TOrderPainter& painter, int width, int top, const std::vector<std::string>& details,
               TOrderDetails shown)
{
    // Hiding details blanks only the dates, terms and Other; Bill To, Ship To and Vendor are
    // always filled.
    const auto detail = [&](TOrderDetail which) {
        return shown == TOrderDetails::Show ? OrderDetail(details, which) : std::string();
    };
    const int left = kOrderBoxLabelWidth;
    // The left column steps 31 px (21-px box plus 10-px gap); Other ends at top + 143 and Vendor
    // starts at top + 160.
    painter.Box("Order Date", QRect(left, top, kOrderBoxWidth, kShortBoxHeight), detail(TOrderDetail::OrderDate));
    painter.Box("Delivery Date", QRect(left, top + 31, kOrderBoxWidth, kShortBoxHeight),
                detail(TOrderDetail::DeliveryDate));
    painter.Box("Terms", QRect(left, top + 62, kOrderBoxWidth, kShortBoxHeight), detail(TOrderDetail::Terms));
    painter.Box("Other", QRect(left, top + 93, kOrderBoxWidth, kTallBoxHeight), detail(TOrderDetail::Other));
    // The right column is flush with the picture's right edge; Ship To starts 110 below Bill To,
    // leaving a 10-px gap.
    const int right = width - kOrderBoxWidth;
    painter.Box("Bill To", QRect(right, top, kOrderBoxWidth, kAddressBoxHeight),
                OrderDetail(details, TOrderDetail::Billing));
    painter.Box("Ship To", QRect(right, top + 110, kOrderBoxWidth, kAddressBoxHeight),
                OrderDetail(details, TOrderDetail::Store));
    painter.Box("Vendor", QRect(left, top + 160, kOrderBoxWidth, kTallBoxHeight),
                OrderDetail(details, TOrderDetail::Vendor));
}

// The line table with its frame at `frame`: the heading row on the panel colour, the others
// white, 1-px lines between the cells; the line rows' texts only when values are shown.
void DrawGrid(TOrderPainter& painter, const QRect& frame, int rows, const TOrderCells& cells, TOrderValues values)
{
    QPainter& canvas = painter.Painter();
    // Frame colour over the whole table, then the line colour inside the band; each cell painted
    // over it leaves the 1-px column gaps and the row pitch's extra height in the line colour.
    canvas.fillRect(frame, kGridFrame);
    canvas.fillRect(frame.adjusted(kOrderGridFrame, kOrderGridFrame, -kOrderGridFrame, -kOrderGridFrame), kGridLine);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < kOrderColumns; ++column) {
            const QRect cell(frame.left() + kOrderGridFrame + column * (kOrderColumnWidth + 1),
                             frame.top() + kOrderGridFrame + row * kOrderRowPitch, kOrderColumnWidth, kOrderRowHeight);
            canvas.fillRect(cell, row == 0 ? kLightPanel : QColor(Qt::white));
            const auto& texts = cells[static_cast<std::size_t>(column)];
            // The heading row always shows; the padding rows up to the minimum have no text and
            // stay blank.
            if ((row == 0 || values == TOrderValues::Show) && static_cast<std::size_t>(row) < texts.size())
                painter.Text(cell.adjusted(kCellTextOffset, kCellTextOffset, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                             texts[static_cast<std::size_t>(row)]);
        }
}

// The three total rows from `top` down, at the right edge.
void DrawTotals(TOrderPainter& painter, int width, int top, const transrec& order, const TOrderTotals& totals,
                TOrderValues values, TOrderLayout* layout)
{
    struct TTotalRow {
        std::string label;
        std::string amount;
        bool bold;
    };
    // The VAT row is labelled with the order's VAT name.
    const TTotalRow rows[] = {{"Sub-Total (Excl)", DoubleToStr(totals.subtotal), false},
                              {order.vatName, OrderVatText(totals), false},
                              {"Total (Incl)", DoubleToStr(totals.total), true}};
    QPainter& canvas = painter.Painter();
    int y = top;
    for (const TTotalRow& row : rows) {
        const QRect cell(width - kOrderTotalWidth, y, kOrderTotalWidth, kOrderTotalHeight);
        painter.Frame(cell, Qt::white);
        // A white line along the cell's top edge covers the frame's top border, and a light grey
        // line goes one pixel above it.
        canvas.setPen(Qt::white);
        canvas.drawLine(cell.left(), y, cell.right(), y);
        canvas.setPen(QColor(Qt::lightGray));
        canvas.drawLine(cell.left(), y - 1, cell.right(), y - 1);
        painter.Text(QRect(0, y, width - kTotalLabelRight, kOrderTotalHeight), Qt::AlignRight | Qt::AlignVCenter,
                     row.label, DocumentFont(row.bold));
        // Labels always show; amounts only when values are shown.
        if (values == TOrderValues::Show)
            painter.Text(QRect(width - kTotalAmountLeft, y, kTotalAmountLeft, kOrderTotalHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, row.amount, DocumentFont(row.bold));
        if (layout)
            layout->totalRows.push_back(cell);
        y += kOrderTotalPitch;
    }
}

void DrawEndMessage(TOrderPainter& painter, const QRect& box, const std::string& pictureBytes, TOrderLayout* layout)
{
    // The box is framed and recorded with an empty label even without a picture, so
    // TOrderLayout::Box("") finds it.
    painter.Frame(box, kLightPanel);
    if (layout)
        layout->boxes.emplace_back(std::string(), box);
    const QImage picture = EndPicture(pictureBytes);
    if (picture.isNull())
        return;
    QPainter& canvas = painter.Painter();
    canvas.save();
    // Clipping one pixel inside keeps the frame visible; save and restore keep the clip from
    // reaching later drawing.
    canvas.setClipRect(box.adjusted(1, 1, -1, -1));
    canvas.drawImage(box.left() + kEndPictureOffset, box.top() + kEndPictureOffset, picture);
    canvas.restore();
}

} // namespace

const std::string& OrderDetail(const std::vector<std::string>& details, TOrderDetail which)
{
    // A static empty string lets callers keep the returned reference when the detail is missing.
    static const std::string kNone;
    const auto index = static_cast<std::size_t>(which);
    return index < details.size() ? details[index] : kNone;
}

const TOrderText* TOrderLayout::Find(const std::string& text) const
{
    // The first recorded text equal to `text`; the pointer is into `texts` and holds only while
    // the layout is unchanged.
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const TOrderText& t) { return t.text == text; });
    return found == texts.end() ? nullptr : &*found;
}

QRect TOrderLayout::Box(const std::string& label) const
{
    // The first box with that label, or an empty QRect when none has it.
    for (const auto& [name, rect] : boxes)
        if (name == label)
            return rect;
    return {};
}

TOrderCells OrderCells(const transrec& order, const TStockTable* stock, const std::string& itemNameOverride)
{
    // One vector per column; row 0 is the heading, then one row per order line.
    TOrderCells cells(kOrderColumns);
    for (int column = 0; column < kOrderColumns; ++column)
        cells[static_cast<std::size_t>(column)].push_back(kOrderHeadings[static_cast<std::size_t>(column)]);
    for (const tordlistitem& line : order.order.lines) {
        const std::optional<double> orderUnits = LineValue(line, TOrderLineValue::OrderUnits);
        const std::optional<double> price = LineValue(line, TOrderLineValue::OrderUnitPrice);
        // A non-empty override replaces every line's item name.
        cells[0].push_back(itemNameOverride.empty() ? ItemName(stock, line.value) : itemNameOverride);
        cells[1].push_back(NumberText(orderUnits));
        cells[2].push_back(NumberText(LineValue(line, TOrderLineValue::MeasureUnits)));
        cells[3].push_back(NumberText(price));
        // Example: 3 units at 2.5 gives Double5ToStr(7.5); blank unless both values are there.
        cells[4].push_back(orderUnits && price ? Double5ToStr(*orderUnits * *price) : std::string());
    }
    return cells;
}

double OrderVatRate(const transrec& order, const TVatSettings& current)
{
    // 0 when not registered; otherwise the rate from the order's VAT rules and the current
    // settings.
    return order.registeredForVat ? GenerateVATInfo(order.VatRules(), current).rate : 0.0;
}

TOrderTotals OrderTotals(const TOrderCells& cells, double rate, bool registeredForVat)
{
    TOrderTotals totals;
    totals.registeredForVat = registeredForVat;
    // The subtotal adds the amount column's texts back from row 1, skipping the heading, so it
    // uses the amounts as written; cells with the wrong column count give 0.
    if (cells.size() == static_cast<std::size_t>(kOrderColumns))
        for (std::size_t row = 1; row < cells[4].size(); ++row)
            totals.subtotal += StrToDouble(cells[4][row]);
    // Example: subtotal 100 at rate 0.15 gives VAT 15 and total 115.
    totals.vat = registeredForVat ? totals.subtotal * rate : 0.0;
    totals.total = totals.subtotal + totals.vat;
    return totals;
}

std::string OrderVatText(const TOrderTotals& totals)
{
    return totals.registeredForVat ? DoubleToStr(totals.vat) : kNotApplicable;
}

const char* OrderKindTitle(TOrderKind kind)
{
    return kind == TOrderKind::GoodsReceived ? "Goods Received Note" : "Purchase Order";
}

std::string OrderDocumentTitle(std::uint32_t number)
{
    return "Order " + std::to_string(static_cast<std::uint64_t>(number) + 1);
}

std::string OrderPreviewCaption(std::uint32_t number, TOrderKind kind)
{
    return std::string("Preview for ") + OrderKindTitle(kind) + " " +
           std::to_string(static_cast<std::uint64_t>(number) + 1);
}

QImage GetOrder(const transrec& order, TOrderCells& cells, const std::string& itemNameOverride, TOrderValues values,
                TOrderDetails details, TOrderKind kind, const TOrderContext& context, TOrderLayout* layout,
                TOrderTotals* totals)
{
    // `cells` is overwritten and handed back to the caller along with the picture.
    cells = OrderCells(order, context.stock, itemNameOverride);
    const TOrderTotals sums =
        OrderTotals(cells, OrderVatRate(order, context.currentVat), order.registeredForVat);
    if (totals)
        *totals = sums;
    const std::vector<std::string> orderDetails = CDTToTStrings(order.user);

    // The row count includes the heading and is never below kOrderMinimumRows.
    const int rows = std::max(kOrderMinimumRows, static_cast<int>(cells[0].size()));
    // Each column is one pixel wider than its cells for the gap; the height drops the last row's
    // trailing pixel.
    const QRect grid(0, kOrderGridTop, kOrderColumns * (kOrderColumnWidth + 1) + 2 * kOrderGridFrame,
                     rows * kOrderRowPitch - 1 + 2 * kOrderGridFrame);
    const int width = std::max(kOrderPictureWidth, grid.width());
    // grid.bottom() is the table's last pixel row, so the first total row starts on it.
    const int totalsTop = grid.bottom();
    // The end message lies below the three total rows; a table of more than ten lines pushes it
    // (and the page) down rather than off the picture.
    const QRect endBox(0, totalsTop + 3 * kOrderTotalPitch + kEndBoxGap, grid.width(), kTallBoxHeight);
    const int height = std::max(kOrderPictureHeight, endBox.bottom() + 1);

    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    if (layout) {
        *layout = TOrderLayout{};
        layout->width = width;
        layout->height = height;
        layout->grid = grid;
        layout->gridRows = rows;
    }
    TOrderPainter painter(picture, layout);
    const int titleHeight = DrawHeading(painter, width, kind, order.number);
    // The boxes start 20 px below the title.
    DrawBoxes(painter, width, titleHeight + 20, orderDetails, details);
    DrawGrid(painter, grid, rows, cells, values);
    // Drawn after the table, so the total cells lie on top where the two meet.
    DrawTotals(painter, width, totalsTop, order, sums, values, layout);
    DrawEndMessage(painter, endBox, OrderDetail(orderDetails, TOrderDetail::EndPicture), layout);
    return picture;
}

void PrintOrder(const transrec& order, TOrderKind kind, const TOrderContext& context, const TPrinterSlot& orderPrinter,
                TDocumentPrinter& printer)
{
    TOrderCells cells;
    // Printing always shows values and details, with no item-name override and no layout; the
    // cells are not used afterwards.
    const QImage picture = GetOrder(order, cells, {}, TOrderValues::Show, TOrderDetails::Show, kind, context);
    printer.PrintDocument(picture, OrderDocumentTitle(order.number), orderPrinter.printerName, orderPrinter.options);
}

} // namespace zentova
