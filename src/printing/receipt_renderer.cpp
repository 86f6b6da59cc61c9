// Laying a transaction out as a receipt: header rows, the line table, the footer with the VAT
// split and the payment rows, then the margin. Every text goes through one drawing step that
// also feeds the cell collector and the layout record.
#include "printing/receipt_renderer.h"

#include "common/bound_string.h"
#include "common/exception.h"
#include "common/number_text.h"
#include "common/text_utils.h"
#include "printing/receipt_header.h"
#include "sales/bill_split.h"
#include "sales/discount.h"
#include "sales/payment.h"
#include "store/settings_record.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

// The lines before the new-lines marker are drawn in this grey; the selected line and its extras'
// marks are drawn in kBlue.
constexpr std::uint32_t kGrey = RgbColour(100, 100, 100);
constexpr std::uint32_t kBlue = RgbColour(0, 0, 255);
// The colour the whole picture is filled with before anything is drawn.
constexpr std::uint32_t kWhite = RgbColour(255, 255, 255);
// The bottom-left pixel of every receipt picture.
constexpr QRgb kMarkPixel = 0xFF010101;

// The first header line of a kitchen ticket when the options give no title.
constexpr const char* kKitchenHeader = "Unspecified";
// The extras mark: a space and the guillemet (byte 187 of the single-byte character set).
const std::string kExtrasMark = std::string(" ") + static_cast<char>(187);

// Together with kPointsPerInch, this turns a stored point size into pixels in ReceiptQFont.
constexpr int kPixelsPerInch = 96;
constexpr int kPointsPerInch = 72;

// Each byte becomes the character with the same code, so the single-byte texts and m_advances
// index the same characters.
QString Latin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns a locale-formatted date or time back into a single-byte text for Draw and TextWidth.
std::string FromQString(const QString& text)
{
    return text.toLatin1().toStdString();
}

// Reads red from the low byte, green from the next byte and blue from the third byte; the top byte
// is ignored.
QColor ToQColor(std::uint32_t colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

// A letter is a format field. Trimming a separator stops at the first letter or quote, so the
// field before the separator survives.
bool IsFormatLetter(QChar character)
{
    return character.isLetter();
}

// A time format without one of its fields (every run of `field` outside quotes) and the
// separator that leads into it: "HH:mm:ss t" without 't' is "HH:mm:ss", without 's' "HH:mm t".
QString WithoutField(const QString& format, QChar field)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar character = format[i];
        // Quotes are copied and toggle the literal state, so a field letter inside quoted text is
        // kept as written.
        if (character == u'\'') {
            quoted = !quoted;
            result += character;
            continue;
        }
        if (quoted || character != field) {
            result += character;
            continue;
        }
        // Skips the rest of the run, so "ss" goes as a whole.
        while (i + 1 < format.size() && format[i + 1] == field)
            ++i;
        // Removes the separator already copied before the dropped field. For "HH:mm:ss", dropping
        // 's' chops the ':' and leaves "HH:mm".
        while (!result.isEmpty() && !IsFormatLetter(result.back()) && result.back() != u'\'')
            result.chop(1);
    }
    // Trimming removes a space left at either end, for example when the dropped field came first.
    return result.trimmed();
}

std::string IntegerText(std::uint64_t value)
{
    return std::to_string(value);
}

} // namespace

QFont ReceiptQFont(const TFontDescription& description)
{
    // Worked sizes: 9 points gives 9 x 96 / 72 = 12 pixels, and 10 points gives 13.33, which
    // rounds to 13. The size never falls below 1 pixel.
    QFont font(Latin1(description.family));
    // Pixel sizes keep the layout the same whatever resolution the surface reports.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(description.pointSize) *
                                                                kPixelsPerInch / kPointsPerInch))));
    // The stored weight is clamped into Qt's weight range of 1 to 1000.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    font.setStrikeOut(description.strikeOut);
    // Without kerning and shaping a text is exactly as wide as its characters' advances added
    // up, which is how the layout measures it.
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// The defaults: a receipt with prices and totals, no selected line, the time with seconds, and
// merged quantities.
TReceiptOptions TReceiptOptions::PrintedReceipt()
{
    return {};
}

// Prices and totals are left out; the given title replaces the header.
TReceiptOptions TReceiptOptions::KitchenTicket(std::string title, TMergeLines merge)
{
    TReceiptOptions options;
    options.title = std::move(title);
    options.kind = TReceiptKind::KitchenTicket;
    options.merge = merge;
    return options;
}

// Quantities show only before the new-lines marker, and the time drops its seconds.
TReceiptOptions TReceiptOptions::OrderList(std::uint16_t selectedLine)
{
    TReceiptOptions options;
    options.selectedLine = selectedLine;
    options.time = TTimeLength::Short;
    options.merge = TMergeLines::Separate;
    return options;
}

// m_metrics is built from m_font, which works because m_font is declared, and so initialised,
// before it.
TReceiptRenderer::TReceiptRenderer(const TFontDescription& font, const QLocale& locale)
    : m_font(ReceiptQFont(font)), m_metrics(m_font), m_colour(font.colour), m_locale(locale)
{
    // The formats are looked up once here, so that each DateText and TimeText call only formats.
    m_dateFormat = m_locale.dateFormat(QLocale::ShortFormat);
    m_longTimeFormat = ClockTimeFormat(m_locale);
    // The short time is the clock time without seconds: "h:mm:ss AP" becomes "h:mm AP".
    m_shortTimeFormat = WithoutField(m_longTimeFormat, u's');

    // Fractional advances are stored for all 256 codes before any TextWidth call below, because
    // every width here sums them.
    const QFontMetricsF exact(m_font);
    for (int code = 0; code < 256; ++code)
        m_advances[static_cast<std::size_t>(code)] = exact.horizontalAdvance(QChar(code));

    m_rowHeight = m_metrics.height();
    // m_letterWidth is the gap between columns; it has to be set before the column edges below use
    // it.
    m_letterWidth = TextWidth("H");
    m_ascent = m_metrics.ascent();
    // This is the quantity column's right edge. It leaves room for the wider of the "Price"
    // heading and the widest price, "900000.00", plus a letter's gap.
    m_quantityColumn =
        kReceiptWidth - std::max(TextWidth("Price") + m_letterWidth, TextWidth("900000.00") + m_letterWidth);
    // This is the right edge of the table and receipt numbers: a six-digit number after the wider
    // of the "Tab" and "Rec" labels, plus a gap.
    m_numberColumn = TextWidth("900000") + std::max(TextWidth("Tab"), TextWidth("Rec")) + m_letterWidth;
    // Captions must end before the "Qty" heading or a two-digit count, whichever is wider, with a
    // letter's gap left for the count.
    m_nameWidth = m_quantityColumn - std::max(TextWidth("Qty"), TextWidth("99") + m_letterWidth);
    m_extrasMarkWidth = TextWidth(kExtrasMark);

    // As many dashes as fit across the width, centred.
    std::string dashes;
    // Adds a dash only while the longer string still fits, so the line never exceeds
    // kReceiptWidth. If not even one dash fits, the line is empty.
    while (TextWidth(dashes + '-') <= kReceiptWidth)
        dashes += '-';
    m_dashes = Latin1(dashes);
    // Half the leftover width goes on the left. With 190 px of dashes, for example, the line
    // starts at (194 - 190) / 2 = 2.
    m_dashesLeft = (kReceiptWidth - TextWidth(dashes)) / 2;
}

int TReceiptRenderer::TextWidth(const std::string& text) const
{
    double width = 0;
    for (const char character : text)
        width += m_advances[static_cast<unsigned char>(character)];
    // The small epsilon keeps float noise from adding a pixel. Three advances of 3.3, 3.3 and 3.4
    // can sum to 10.000000000000002, which rounds up to 10 rather than 11. An empty text is 0
    // wide.
    return static_cast<int>(std::ceil(width - 1e-9));
}

std::string TReceiptRenderer::DateText(TDateTime value) const
{
    // A value that DecodeDateTime rejects with EConvertError prints as an empty date rather than
    // stopping the receipt.
    try {
        const TDateTimeParts parts = DecodeDateTime(value);
        return FromQString(m_locale.toString(QDate(parts.year, parts.month, parts.day), m_dateFormat));
    } catch (const EConvertError&) {
        return {};
    }
}

// The same as DateText: a value that cannot be decoded gives an empty time.
std::string TReceiptRenderer::TimeText(TDateTime value, TTimeLength length) const
{
    try {
        const TDateTimeParts parts = DecodeDateTime(value);
        const QTime time(parts.hour, parts.minute, parts.second, parts.millisecond);
        return FromQString(
            m_locale.toString(time, length == TTimeLength::Short ? m_shortTimeFormat : m_longTimeFormat));
    } catch (const EConvertError&) {
        return {};
    }
}

// One rendering: the picture, its painter and the running totals.
class TReceiptPainter {
public:
    // One painter is made for each GetReceipt call, and it holds references to the caller's
    // objects, so it must not outlive that call.
    TReceiptPainter(const TReceiptRenderer& renderer, const transrec& transaction, const TReceiptContext& context,
                    const TReceiptOptions& options)
        : m_renderer(renderer), m_transaction(transaction), m_context(context), m_options(options),
          m_kitchen(options.kind == TReceiptKind::KitchenTicket)
    {
    }

    // Computes the totals first, because the footer draws them. It copies them to `totals` when
    // that is given.
    QImage Render(TReceiptTotals* totals);

private:
    enum class TAlign { Left, Right };
    // The Draw argument meaning the text is not passed to the cell collector.
    static constexpr int kNoCell = -1;

    void Draw(int row, int x, TAlign align, const std::string& text, std::uint32_t colour, int cellColumn = kNoCell);
    void DrawDashes(int top);
    void DrawHeader();
    void DrawHeading();
    void DrawLines(const TFinalLines& final);
    void DrawFooter(int lineCount);

    const tmymenuitem* Item(std::uint8_t category, std::uint8_t item) const;
    bool IsExtrasCategory(std::uint8_t category) const;
    // Shortened to leave a letter's width before a text of `width` that ends at `right`.
    std::string FitBefore(const std::string& text, int right, const std::string& neighbour) const;

    const TReceiptRenderer& m_renderer;
    const transrec& m_transaction;
    const TReceiptContext& m_context;
    const TReceiptOptions& m_options;
    const bool m_kitchen;

    // The painter draws on the picture made in Render, between its begin and end calls.
    QPainter m_painter;
    // This field and m_penSet remember the pen, so setPen is called only when the colour changes
    // between texts.
    std::uint32_t m_currentPen = 0;
    bool m_penSet = false;
    // Filled by Render before any drawing, and read by DrawFooter.
    TReceiptTotals m_totals;
};

// Returns null when there is no menu or when either index is out of range. The callers then draw
// an empty caption and a price of 0.
const tmymenuitem* TReceiptPainter::Item(std::uint8_t category, std::uint8_t item) const
{
    const TCategoryList* categories = m_context.categories;
    if (categories == nullptr || category >= categories->size())
        return nullptr;
    const auto& items = (*categories)[category].items;
    return item < items.size() ? &items[item] : nullptr;
}

// A line counts as extras only if its category exists and is marked as extras; without a menu, no
// line does.
bool TReceiptPainter::IsExtrasCategory(std::uint8_t category) const
{
    const TCategoryList* categories = m_context.categories;
    return categories != nullptr && category < categories->size() && (*categories)[category].IsExtras();
}

std::string TReceiptPainter::FitBefore(const std::string& text, int right, const std::string& neighbour) const
{
    // The room left: the right edge, minus the neighbour's width, minus a letter's gap. With a
    // right edge of 194, a 60 px date and an 8 px letter, the text gets 126 px.
    const int width = right - m_renderer.TextWidth(neighbour) - m_renderer.m_letterWidth;
    return BoundString(text, width, [this](const std::string& candidate) { return m_renderer.TextWidth(candidate); });
}

void TReceiptPainter::Draw(int row, int x, TAlign align, const std::string& text, std::uint32_t colour, int cellColumn)
{
    // Right-aligned texts end at x: with x = 194 and a 40 px text, the text starts at 154.
    const QString shown = Latin1(text);
    const int width = m_renderer.TextWidth(text);
    const int left = align == TAlign::Left ? x : x - width;
    if (!m_penSet || colour != m_currentPen) {
        m_painter.setPen(ToQColor(colour));
        m_currentPen = colour;
        m_penSet = true;
    }
    // Draws on the baseline, so row 0's text occupies the top h pixels of the content.
    m_painter.drawText(left, row * m_renderer.m_rowHeight + m_renderer.m_ascent, shown);
    // The cell row counts from the heading: row 3 is cell row 0, and the first order line, on row
    // 4, is cell row 1.
    if (m_options.cells != nullptr && cellColumn != kNoCell)
        m_options.cells->HandleCell(cellColumn, row - 3, text);
    // Records the pixel span drawn, from left to left plus width, as TextWidth measured it.
    if (m_options.layout != nullptr)
        m_options.layout->texts.push_back({row, left, left + width, text, colour});
}

// Dashes are positioned in pixels rather than rows, and they never reach the cell collector.
void TReceiptPainter::DrawDashes(int top)
{
    if (!m_penSet || m_currentPen != m_renderer.m_colour) {
        m_painter.setPen(ToQColor(m_renderer.m_colour));
        m_currentPen = m_renderer.m_colour;
        m_penSet = true;
    }
    m_painter.drawText(m_renderer.m_dashesLeft, top + m_renderer.m_ascent, m_renderer.m_dashes);
    if (m_options.layout != nullptr)
        m_options.layout->dashLines.push_back(top);
}

void TReceiptPainter::DrawHeader()
{
    const std::uint32_t colour = m_renderer.m_colour;
    // A non-empty title replaces both the kitchen and the transaction header.
    std::string header = m_kitchen ? kKitchenHeader : m_transaction.receiptHeader;
    if (!m_options.title.empty())
        header = m_options.title;
    const THeaderLines lines = BreakReceiptHeader(header);
    const std::string date = m_renderer.DateText(m_transaction.dateTime);
    const std::string time = m_renderer.TimeText(m_transaction.dateTime, m_options.time);
    // On a kitchen ticket, the second row shows the transaction's VAT rules as a number instead of
    // the header's second line.
    const std::string second =
        m_kitchen ? OrdDatToStr(static_cast<std::int32_t>(m_transaction.VatRules())) : lines.line2;

    // The header texts are shortened first, so they stop a letter's width short of the
    // right-aligned date and time on the same rows.
    Draw(0, 0, TAlign::Left, FitBefore(lines.line1, kReceiptWidth, date), colour);
    Draw(1, 0, TAlign::Left, FitBefore(second, kReceiptWidth, time), colour);
    Draw(0, kReceiptWidth, TAlign::Right, date, colour);
    Draw(1, kReceiptWidth, TAlign::Right, time, colour);
}

void TReceiptPainter::DrawHeading()
{
    const std::uint32_t colour = m_renderer.m_colour;
    // The headings sit on row 3; row 2 is left for the top dashes, which Render draws at 1.7 rows
    // down.
    Draw(3, 0, TAlign::Left, "Name", colour, 0);
    // A ticket for added items prints no quantities, so it has no column for them.
    if (!m_kitchen || m_options.merge == TMergeLines::Merge)
        Draw(3, m_renderer.m_quantityColumn, TAlign::Right, "Qty", colour, 1);
    if (!m_kitchen)
        Draw(3, kReceiptWidth, TAlign::Right, "Price", colour, 2);
}

// Order lines take rows 4 onward, one for each aggregated line, including the new-lines marker,
// which takes a row but draws nothing.
void TReceiptPainter::DrawLines(const TFinalLines& final)
{
    const auto& lines = final.lines;
    const auto marker = std::find_if(lines.begin(), lines.end(),
                                     [](const ordqtyrec& entry) { return entry.line.IsNewLinesMarker(); });
    const std::size_t markerIndex = static_cast<std::size_t>(marker - lines.begin());
    const bool hasMarker = marker != lines.end();
    const std::uint32_t normal = m_renderer.m_colour;
    // Extras that follow the selected item go with it; their marks show which.
    bool selectedExtras = false;

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const tordlistitem& line = lines[i].line;
        const std::uint32_t quantity = lines[i].quantity;
        const int row = static_cast<int>(i) + 4;
        // The default kNoSelectedLine, 0xFFFF, matches no line of an order shorter than that.
        const bool selected = i == m_options.selectedLine;
        const bool extras = line.IsItem() && IsExtrasCategory(line.category);
        const bool markBlue = selectedExtras && extras;
        // The flag is updated before the marker is skipped, so a marker also ends a run. Example:
        // a selected item, then two extras, then an item. Both extras get blue marks, and the
        // second item clears the flag.
        selectedExtras = selected ? line.IsItem() && !extras : markBlue;
        if (line.IsNewLinesMarker())
            continue;

        std::uint32_t colour = normal;
        // Selection takes priority over grey; discounts before the marker keep the normal colour.
        if (selected)
            colour = kBlue;
        else if (hasMarker && i < markerIndex && !line.IsDiscount())
            colour = kGrey;

        std::string amount;
        if (line.IsItem()) {
            const tmymenuitem* item = Item(line.category, line.item);
            const std::string caption = item != nullptr ? WipeSC(item->caption, TAmpersands::Keep) : std::string();
            const double price = item != nullptr ? item->price : 0.0;
            const auto measure = [this](const std::string& text) { return m_renderer.TextWidth(text); };
            if (extras) {
                const std::string name = BoundString(caption, m_renderer.m_nameWidth - m_renderer.m_extrasMarkWidth, measure);
                Draw(row, 0, TAlign::Left, kExtrasMark, markBlue ? kBlue : colour);
                Draw(row, m_renderer.m_extrasMarkWidth, TAlign::Left, name, colour);
                // The mark and the name are drawn as two texts, but the collector receives them as
                // one column-0 cell.
                if (m_options.cells != nullptr)
                    m_options.cells->HandleCell(0, row - 3, kExtrasMark + name);
            } else {
                Draw(row, 0, TAlign::Left, BoundString(caption, m_renderer.m_nameWidth, measure), colour, 0);
            }
            // An item's amount is its unit price from the menu.
            amount = DoubleToStr(price);
        } else if (line.IsShare()) {
            // A part's share is no discount: it has a name of its own, which may run over the
            // quantity column, since a share has no quantity.
            amount = DoubleToStr(line.value);
            Draw(row, 0, TAlign::Left, FitBefore(ShareCaption(line, m_transaction.table), kReceiptWidth, amount), colour,
                 0);
        } else if (line.item == kAmountDiscount) {
            Draw(row, 0, TAlign::Left, "Discount", colour, 0);
            amount = DoubleToStr(line.value);
        } else if (line.IsDiscount()) {
            Draw(row, 0, TAlign::Left, PercentDiscountCaption(line), colour, 0);
            // A percentage discount's amount is worked out from the final lines' total.
            amount = DoubleToStr(DiscountContribution(line, final.total, 1));
        }
        // Line types matched by no branch above leave the amount empty and draw no price.
        if (!m_kitchen && !amount.empty())
            Draw(row, kReceiptWidth, TAlign::Right, amount, colour, 2);
        // Quantities show on every line when merging, and otherwise only on lines before the
        // marker; shares never show one.
        if (!line.IsShare() && (m_options.merge == TMergeLines::Merge || (hasMarker && i < markerIndex)))
            Draw(row, m_renderer.m_quantityColumn, TAlign::Right, IntegerText(quantity), colour, 1);
    }
}

void TReceiptPainter::DrawFooter(int lineCount)
{
    const std::uint32_t colour = m_renderer.m_colour;
    // The lines end on row lineCount + 3, and the closing dashes are drawn at row lineCount + 4,
    // so the footer starts one row below them.
    const int first = lineCount + 5;
    const int quantityColumn = m_renderer.m_quantityColumn;
    const int numberColumn = m_renderer.m_numberColumn;

    // The user's name shares its row with the net amount's label.
    Draw(first, 0, TAlign::Left, m_kitchen ? m_transaction.user : FitBefore(m_transaction.user, quantityColumn, "Exc"),
         colour);
    Draw(first + 1, 0, TAlign::Left, "Tab", colour);
    // Table and receipt numbers are shown one higher than stored. The 64-bit sum keeps the
    // addition from wrapping.
    Draw(first + 1, numberColumn, TAlign::Right, IntegerText(m_transaction.table + 1ull), colour);
    if (m_transaction.number != kNoTransactionNumber) {
        Draw(first + 2, 0, TAlign::Left, "Rec", colour);
        Draw(first + 2, numberColumn, TAlign::Right, IntegerText(m_transaction.number + 1ull), colour);
    }
    // A kitchen ticket's footer ends after the user, table and receipt rows.
    if (m_kitchen)
        return;

    Draw(first, quantityColumn, TAlign::Right, "Exc", colour);
    Draw(first, kReceiptWidth, TAlign::Right, DoubleToStr(m_totals.net), colour);
    // The VAT name must end before it reaches the table number.
    const std::string vatName =
        BoundString(m_transaction.vatName, quantityColumn - numberColumn - m_renderer.m_letterWidth,
                    [this](const std::string& text) { return m_renderer.TextWidth(text); });
    Draw(first + 1, quantityColumn, TAlign::Right, vatName, colour);
    // Not registered for VAT prints "N/A" in place of the amount.
    Draw(first + 1, kReceiptWidth, TAlign::Right, m_transaction.registeredForVat ? DoubleToStr(m_totals.vat) : "N/A",
         colour);

    const double total = m_totals.total;
    Draw(first + 2, quantityColumn, TAlign::Right, "Tot", colour);
    Draw(first + 2, kReceiptWidth, TAlign::Right, DoubleToStr(total), colour);

    // When both are negative, the receipt ends at the total.
    if (m_transaction.gratuity < 0 && m_transaction.tendered < 0)
        return;
    // A tendered amount without a gratuity entered counts no gratuity.
    const double gratuity = std::max(m_transaction.gratuity, 0.0);
    Draw(first + 3, quantityColumn, TAlign::Right, "Grat", colour);
    Draw(first + 3, kReceiptWidth, TAlign::Right, DoubleToStr(gratuity), colour);
    // The change is worked out in the cents printed, as the payment worked it out: a total of
    // 0.115 prints 0.12, and 0.12 tendered gives 0.00 change, not 0.01.
    const std::int64_t change = ShownCents(m_transaction.tendered) - ShownCents(total) - ShownCents(gratuity);
    // A tendered amount below the total plus the gratuity shows no tender, change or type rows.
    if (change < 0)
        return;
    Draw(first + 4, quantityColumn, TAlign::Right, "Tend", colour);
    Draw(first + 4, kReceiptWidth, TAlign::Right, DoubleToStr(m_transaction.tendered), colour);
    Draw(first + 5, quantityColumn, TAlign::Right, "Chan", colour);
    Draw(first + 5, kReceiptWidth, TAlign::Right, DoubleToStr(CentsToMoney(change)), colour);
    if (m_transaction.paymentType.empty())
        return;
    // The payment type is shortened to fit between the quantity column and the right edge, less a
    // gap.
    const std::string type =
        BoundString(m_transaction.paymentType, kReceiptWidth - quantityColumn - m_renderer.m_letterWidth,
                    [this](const std::string& text) { return m_renderer.TextWidth(text); });
    Draw(first + 6, quantityColumn, TAlign::Right, "Type", colour);
    Draw(first + 6, kReceiptWidth, TAlign::Right, type, colour);
}

namespace {

// The same lookup as TReceiptPainter::Item, for use where no painter exists.
const tmymenuitem* ContextItem(const TReceiptContext& context, std::uint8_t category, std::uint8_t item)
{
    const TCategoryList* categories = context.categories;
    if (categories == nullptr || category >= categories->size())
        return nullptr;
    const auto& items = (*categories)[category].items;
    return item < items.size() ? &items[item] : nullptr;
}

TFinalLines ReceiptLines(const transrec& transaction, const TReceiptContext& context)
{
    // Unknown items are priced at 0.
    const TItemPrice price = [&context](std::uint8_t category, std::uint8_t item) {
        const tmymenuitem* found = ContextItem(context, category, item);
        return found != nullptr ? found->price : 0.0;
    };
    // Lines are always merged here, whatever the options say; the options only change which lines
    // show quantities.
    return GetFinal(transaction.order.lines, TMergeLines::Merge, TStopAtMarker::Yes, price);
}

TReceiptTotals TotalsOfLines(const transrec& transaction, const TReceiptContext& context, const TFinalLines& final,
                             TReceiptKind kind)
{
    TReceiptTotals totals;
    double sum = 0;
    for (const ordqtyrec& entry : final.lines) {
        const tordlistitem& line = entry.line;
        // Line types matched by no branch count 0 toward the sum.
        double amount = 0;
        if (line.IsItem()) {
            const tmymenuitem* item = ContextItem(context, line.category, line.item);
            amount = item != nullptr ? item->price : 0.0;
        } else if (line.IsShare()) {
            // Part of the total, but not of the discounts: the cash-up counts it as money taken.
            amount = line.value;
        } else if (line.item == kAmountDiscount) {
            amount = line.value;
            // Both discount kinds add amount times quantity to discountTotal and to the sum;
            // discountTotal keeps their sign.
            totals.discountTotal += entry.quantity * amount;
        } else if (line.IsDiscount()) {
            amount = DiscountContribution(line, final.total, 1);
            totals.discountTotal += amount * entry.quantity;
        }
        sum += entry.quantity * amount;
    }
    totals.total = sum;
    totals.net = sum;
    // A kitchen ticket's total and net are the plain line sum, and its VAT stays 0.
    if (kind == TReceiptKind::KitchenTicket)
        return totals;
    const TVatSplit split = SplitVat(sum, GenerateVATInfo(transaction.VatRules(), context.currentVat));
    totals.net = split.net;
    totals.vat = split.vat;
    // Rounding applies only to the final total; net and VAT keep the values of the split.
    totals.total =
        RoundReceiptTotal(split.total, static_cast<TRounding>(transaction.rounding), transaction.alwaysRoundDown);
    return totals;
}

} // namespace

// Runs the same line and total steps as a printed receipt, but draws nothing.
TReceiptTotals ReceiptTotals(const transrec& transaction, const TReceiptContext& context)
{
    return TotalsOfLines(transaction, context, ReceiptLines(transaction, context), TReceiptKind::Receipt);
}

QImage TReceiptPainter::Render(TReceiptTotals* totals)
{
    const TFinalLines final = ReceiptLines(m_transaction, m_context);
    m_totals = TotalsOfLines(m_transaction, m_context, final, m_options.kind);
    const int lineCount = static_cast<int>(final.lines.size());
    const int h = m_renderer.m_rowHeight;
    // The height leaves rows for the header, the lines and up to seven footer rows. Example: 2
    // lines with h = 16 give 17 x 16 = 272 px, so the picture is 208 x 280.
    const int contentHeight = (lineCount + 15) * h;

    QImage picture(kReceiptWidth + kReceiptMarginWidth, contentHeight + kReceiptMarginHeight, QImage::Format_RGB32);
    picture.fill(ToQColor(kWhite));
    if (m_options.layout != nullptr) {
        TReceiptLayout& layout = *m_options.layout;
        // The layout is reset, so it holds only this rendering's texts and dash lines.
        layout = TReceiptLayout{};
        layout.rowHeight = h;
        layout.letterWidth = m_renderer.m_letterWidth;
        layout.quantityColumn = m_renderer.m_quantityColumn;
        layout.numberColumn = m_renderer.m_numberColumn;
        layout.width = kReceiptWidth;
        layout.height = contentHeight;
    }

    m_painter.begin(&picture);
    m_painter.setFont(m_renderer.m_font);
    // Everything drawn after this uses coordinates relative to the content, inside the left and
    // top margins.
    m_painter.translate(kReceiptMarginLeft, kReceiptMarginTop);
    // With h = 16, the top dashes sit at lround(27.2) = 27 px.
    DrawDashes(static_cast<int>(std::lround(1.7 * h)));
    DrawHeader();
    DrawHeading();
    DrawLines(final);
    DrawDashes((lineCount + 4) * h);
    DrawFooter(lineCount);
    m_painter.end();

    // This is set after end(), with picture coordinates that the painter's translation does not
    // shift, so it lands in the bottom-left corner of the margin.
    picture.setPixel(0, picture.height() - 1, kMarkPixel);
    if (totals != nullptr)
        *totals = m_totals;
    return picture;
}

QImage TReceiptRenderer::GetReceipt(const transrec& transaction, const TReceiptContext& context,
                                    const TReceiptOptions& options, TReceiptTotals* totals) const
{
    // Each call gets its own painter, so one const renderer can draw any number of receipts.
    return TReceiptPainter(*this, transaction, context, options).Render(totals);
}

QString ClockTimeFormat(const QLocale& locale)
{
    // The long format may name the time zone; the clock time goes without it.
    return WithoutField(locale.timeFormat(QLocale::LongFormat), u't');
}

} // namespace zentova
