// The one receipt renderer: printed receipts and bills, kitchen and bar tickets, the sale
// screen's live order list and the settings preview are all pictures of a transaction laid out
// in text rows of the receipt font. It also gives the order's totals. Printing the picture is
// receipt_printing.h; no widgets here.
#pragma once

#include "printing/receipt_cells.h"
#include "printing/receipt_layout.h"
#include "sales/order_line.h"
#include "sales/sales_menu.h"
#include "sales/transaction.h"
#include "sales/vat_rules.h"
#include "store/receipt_font.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace zentova {

// The width of a receipt's content in pixels; the picture adds a margin round it.
inline constexpr int kReceiptWidth = 194;
inline constexpr int kReceiptMarginLeft = 7;
inline constexpr int kReceiptMarginTop = 8;
// The picture is this much wider and higher than its content.
inline constexpr int kReceiptMarginWidth = 14;
inline constexpr int kReceiptMarginHeight = 8;

// No line of the order list is selected.
inline constexpr std::uint16_t kNoSelectedLine = 0xFFFF;

enum class TReceiptKind { Receipt, KitchenTicket };
enum class TTimeLength { Long, Short };

struct TReceiptOptions {
    // Replaces the header when not empty (kitchen tickets: the printer role, " Order").
    std::string title;
    // A kitchen ticket shows no prices and no totals.
    TReceiptKind kind = TReceiptKind::Receipt;
    // The aggregated line drawn in blue.
    std::uint16_t selectedLine = kNoSelectedLine;
    // Short: the time without seconds.
    TTimeLength time = TTimeLength::Long;
    // Merge: the quantity on every line; otherwise only on the lines before the new-lines
    // marker. The lines are aggregated the same way either way.
    TMergeLines merge = TMergeLines::Merge;
    // Optional: receives every text of the line table by column and row.
    TGetReceiptHandler* cells = nullptr;
    // Optional: receives every text drawn, with its place and colour.
    TReceiptLayout* layout = nullptr;

    // The three shapes the program uses.
    static TReceiptOptions PrintedReceipt();
    // Cancellation tickets merge, so that they show "Qty" and the count.
    static TReceiptOptions KitchenTicket(std::string title, TMergeLines merge);
    static TReceiptOptions OrderList(std::uint16_t selectedLine);
};

struct TReceiptTotals {
    double net = 0;
    double vat = 0;
    // The final total: after VAT and rounding (a kitchen ticket's is the sum of its lines).
    double total = 0;
    // The sum of the discount amounts, negative as the discount lines store them.
    double discountTotal = 0;
};

// What the renderer reads besides the transaction: the menu whose indices the lines use (the
// caller loads the transaction's version first) and the VAT settings that records without VAT
// rules are printed with.
struct TReceiptContext {
    const TCategoryList* categories = nullptr;
    TVatSettings currentVat;
};

class TReceiptRenderer {
public:
    // Lays receipts out in `font`; dates and times take the formats of `locale`.
    explicit TReceiptRenderer(const TFontDescription& font, const QLocale& locale = QLocale::system());

    // The picture of a transaction; `totals` receives its totals when given.
    QImage GetReceipt(const transrec& transaction, const TReceiptContext& context,
                      const TReceiptOptions& options = {}, TReceiptTotals* totals = nullptr) const;

    // h: the height of a text row. The sale screen maps touches to lines with it.
    int RowHeight() const { return m_rowHeight; }
    const QFont& Font() const { return m_font; }

    // Date and time texts as receipts print them.
    std::string DateText(TDateTime value) const;
    std::string TimeText(TDateTime value, TTimeLength length) const;

private:
    friend class TReceiptPainter;

public:
    // The width of a single-byte text in pixels, rounded up.
    int TextWidth(const std::string& text) const;

private:

    QFont m_font;
    QFontMetrics m_metrics;
    // The advance of every single-byte character.
    std::array<double, 256> m_advances{};
    std::uint32_t m_colour;
    QLocale m_locale;
    QString m_dateFormat;
    QString m_longTimeFormat;
    QString m_shortTimeFormat;

    int m_rowHeight;
    int m_letterWidth;
    int m_ascent;
    int m_quantityColumn;
    int m_numberColumn;
    // The widest an item's caption may be, and the width of the extras mark before it.
    int m_nameWidth;
    int m_extrasMarkWidth;
    QString m_dashes;
    int m_dashesLeft;
};

// The totals GetReceipt gives for a printed receipt, without drawing it (the cash-up totals
// add up thousands of receipts).
TReceiptTotals ReceiptTotals(const transrec& transaction, const TReceiptContext& context);

// The locale's long time format without the time zone ("h:mm:ss AP").
QString ClockTimeFormat(const QLocale& locale);

// A font for receipts from its stored description (sizes in points at 96 pixels per inch).
QFont ReceiptQFont(const TFontDescription& font);

} // namespace zentova
