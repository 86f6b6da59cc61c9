// The receipt renderer, checked through its layout record, its cells and its totals.
#include "printing/receipt_header.h"
#include "printing/receipt_printing.h"
#include "printing/receipt_renderer.h"
#include "receipt_fixture.h"
#include "stock/sale_dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace zentova {
namespace {

using namespace zentova::testing;

// Colours expected in the layout record: black for plain text, grey for confirmed lines and blue
// for the selection and its marks.
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kGrey = RgbColour(100, 100, 100);
constexpr std::uint32_t kBlue = RgbColour(0, 0, 255);

class ReceiptRendererTest : public ::testing::Test, public TReceiptFixture {};

TEST_F(ReceiptRendererTest, SplitsTheTotalByTheTransactionsVatRules)
{
    struct TCase {
        const char* name;
        std::uint32_t rules;
        bool registered;
        TOrderLines lines;
        const char* net;
        const char* vat;
        const char* total;
    };
    const TOrderLines steakAndChips{Line(kFood, kSteak), Line(kFood, kChips)};
    const TOrderLines steak{Line(kFood, kSteak)};
    // With steak 100 and chips 15 at 15 % included, the total 115 splits into net 100 and VAT 15.
    // Steak 100 with 15 % added gives 115. When not registered, net equals the total and VAT shows
    // N/A. Stored rules of 14 % added give 100 + 14 = 114. Rules of 0 take the context's 15 %
    // included.
    const TCase cases[] = {
        {"15 % included", CurrentVATRules({15, true, true}), true, steakAndChips, "100.00", "15.00", "115.00"},
        {"15 % added", CurrentVATRules({15, false, true}), true, steak, "100.00", "15.00", "115.00"},
        {"not registered", CurrentVATRules({15, true, false}), false, steakAndChips, "115.00", "N/A", "115.00"},
        {"stored 14 % outlives a change to 15 %", CurrentVATRules({14, false, true}), true, steak, "100.00", "14.00",
         "114.00"},
        // The context's current settings are 15 % included.
        {"a record without rules takes the current settings", 0, true, steakAndChips, "100.00", "15.00", "115.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transrec transaction = TestTransaction(c.lines);
        // Replaces the rules TestTransaction set, so each case's own rules apply.
        transaction.SetVatRules(c.rules);
        transaction.registeredForVat = c.registered;
        TReceiptTotals totals;
        const auto layout = Render(transaction, {}, &totals);
        EXPECT_EQ(AmountOf(layout, "Exc"), c.net) << layout;
        EXPECT_EQ(AmountOf(layout, "Vat"), c.vat) << layout;
        EXPECT_EQ(AmountOf(layout, "Tot"), c.total) << layout;
        EXPECT_EQ(DoubleToStr(totals.total), c.total);
        EXPECT_EQ(DoubleToStr(totals.net), c.net);
    }
}

TEST_F(ReceiptRendererTest, PaymentRowsFollowWhatWasEntered)
{
    struct TCase {
        const char* name;
        std::uint32_t number;
        double gratuity;
        double tendered;
        std::string paymentType;
        std::vector<std::pair<std::string, std::string>> present;
        std::vector<std::string> absent;
    };
    // One steak at 15 % included: the total is 100.00.
    const TCase cases[] = {
        {"a bill", kNoTransactionNumber, kNotEntered, kNotEntered, "", {}, {"Rec", "Grat", "Tend", "Chan", "Type"}},
        {"paid exactly, gratuity included",
         6,
         10.0,
         110.0,
         "Card",
         {{"Grat", "10.00"}, {"Tend", "110.00"}, {"Chan", "0.00"}, {"Type", "Card"}},
         {}},
        {"paid with change", 6, 0.0, 150.0, "Cash", {{"Chan", "50.00"}, {"Type", "Cash"}}, {}},
        {"no payment type", 6, 0.0, 100.0, "", {{"Chan", "0.00"}}, {"Type"}},
        {"too little tendered", 6, 5.0, 100.0, "Cash", {{"Grat", "5.00"}}, {"Tend", "Chan", "Type"}},
        {"tendered without gratuity entered", 6, kNotEntered, 120.0, "Cash", {{"Grat", "0.00"}, {"Chan", "20.00"}}, {}},
    };
    // Against a total of 100: tendering 110 with a gratuity of 10 leaves change 0.00, and
    // tendering 150 leaves 50.00. Tendering 100 against 100 + 5 drops the tender, change and type
    // rows. A gratuity that was not entered prints as 0.00 once a tender of 120 is given, with
    // change 20.00.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transrec transaction = TestTransaction({Line(kFood, kSteak)});
        transaction.number = c.number;
        transaction.gratuity = c.gratuity;
        transaction.tendered = c.tendered;
        transaction.paymentType = c.paymentType;
        const auto layout = Render(transaction);
        for (const auto& [label, amount] : c.present)
            EXPECT_EQ(AmountOf(layout, label), amount) << label << layout;
        for (const auto& label : c.absent)
            EXPECT_EQ(layout.RowOf(label), -1) << label << layout;
        if (c.number != kNoTransactionNumber) {
            const int row = layout.RowOf("Rec");
            ASSERT_GE(row, 0);
            // The stored number 6 appears on the Rec row as 7.
            EXPECT_NE(layout.Find(row, "7"), nullptr) << "printed as number + 1" << layout;
        }
    }
}

TEST_F(ReceiptRendererTest, FooterRowsSitBelowTheLines)
{
    // The two Steaks merge, so the lines area holds two aggregated lines: Steak and Chips.
    transrec transaction = TestTransaction({Line(kFood, kSteak), Line(kFood, kChips), Line(kFood, kSteak)});
    transaction.number = 41;
    transaction.gratuity = 0;
    transaction.tendered = 300;
    transaction.paymentType = "Cash";
    const auto layout = Render(transaction);
    // Two aggregated lines: rows 4 and 5, the dash line on row 6, the footer from row 7.
    const int n = 2;
    ASSERT_EQ(layout.dashLines.size(), 2u);
    // The first dash line lies 1.7 rows down, rounded to pixels. The second lies at row n + 4 = 6,
    // just under the two lines.
    EXPECT_EQ(layout.dashLines[0], static_cast<int>(std::lround(1.7 * layout.rowHeight)));
    EXPECT_EQ(layout.dashLines[1], (n + 4) * layout.rowHeight);
    // The footer pairs a left label with a right-hand amount on each row. The user's name shares
    // row 7 with Exc, and Tab shares row 8 with Vat.
    const std::pair<const char*, int> rows[] = {{"Anna", n + 5}, {"Exc", n + 5}, {"Tab", n + 6}, {"Vat", n + 6},
                                                {"Rec", n + 7},  {"Tot", n + 7}, {"Grat", n + 8}, {"Tend", n + 9},
                                                {"Chan", n + 10}, {"Type", n + 11}};
    for (const auto& [text, row] : rows)
        EXPECT_EQ(layout.RowOf(text), row) << text << layout;
    // The table number, 3 for the third table, and the receipt number end at x_r.
    ASSERT_NE(layout.Find(n + 6, "3"), nullptr);
    // The stored table 2 prints as 3, and receipt number 41 as 42. Both end at the number column,
    // while Exc ends at the quantity column.
    EXPECT_EQ(layout.Find(n + 6, "3")->right, layout.numberColumn);
    ASSERT_NE(layout.Find(n + 7, "42"), nullptr);
    EXPECT_EQ(layout.Find(n + 7, "42")->right, layout.numberColumn);
    EXPECT_EQ(layout.Find(n + 5, "Exc")->right, layout.quantityColumn);

    // The picture: the content and its margin, and the marked bottom-left pixel.
    EXPECT_EQ(picture.width(), kReceiptWidth + 14);
    // With n = 2, the height is 17 rows plus an 8-pixel margin. The bottom-left pixel carries the
    // value 0x010101, and its right-hand neighbour is white.
    EXPECT_EQ(picture.height(), (n + 15) * layout.rowHeight + 8);
    EXPECT_EQ(picture.pixel(0, picture.height() - 1) & 0xFFFFFF, 0x010101u);
    EXPECT_EQ(picture.pixel(1, picture.height() - 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(ReceiptRendererTest, RoundsTheTotalByTheTransactionsChoice)
{
    // Chips at 15.00 plus 15 % added: 17.25.
    struct TCase {
        std::uint8_t rounding;
        bool down;
        const char* total;
    };
    // Chips 15.00 plus 15 % gives 17.25. Rounding 0 leaves 17.25. Rounding 1 gives 17.20 whether
    // or not alwaysRoundDown is set. Rounding 2 gives 17.00.
    const TCase cases[] = {{0, true, "17.25"}, {1, false, "17.20"}, {1, true, "17.20"}, {2, false, "17.00"}};
    for (const auto& c : cases) {
        transrec transaction = TestTransaction({Line(kFood, kChips)});
        transaction.SetVatRules(CurrentVATRules({15, false, true}));
        transaction.rounding = c.rounding;
        transaction.alwaysRoundDown = c.down;
        TReceiptTotals totals;
        const auto layout = Render(transaction, {}, &totals);
        EXPECT_EQ(AmountOf(layout, "Tot"), c.total) << int(c.rounding) << c.down;
        EXPECT_EQ(DoubleToStr(totals.total), c.total);
        // Net and VAT are printed unrounded.
        EXPECT_EQ(AmountOf(layout, "Vat"), "2.25");
    }
}

TEST_F(ReceiptRendererTest, PrintedReceiptMergesEqualLines)
{
    // The two Burgers merge into one row with quantity 2. The total is 2 × 50 + 15 = 115, with VAT
    // already included.
    const transrec transaction = TestTransaction({Line(kFood, kBurger), Line(kFood, kChips), Line(kFood, kBurger)});
    TGetReceiptHandler cells;
    TReceiptTotals totals;
    Render(transaction, TReceiptOptions::PrintedReceipt(), &totals, &cells);
    // Row 0 holds the column headings, so two merged lines give three rows.
    ASSERT_EQ(cells.RowCount(), 3);
    const std::vector<std::vector<std::string>> expected{
        {"Name", "Qty", "Price"}, {"Burger", "2", "50.00"}, {"Chips", "1", "15.00"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cells.GetCell(column, row), expected[row][column]) << column << "," << row;
    EXPECT_DOUBLE_EQ(totals.total, 115.0);
}

TEST_F(ReceiptRendererTest, OrderListGreysConfirmedLinesAndMarksTheSelection)
{
    // Confirmed: Burger, Chips, Burger and a discount; new: Burger with cheese, Chips.
    const transrec transaction = TestTransaction({Line(kFood, kBurger), Line(kFood, kChips), Line(kFood, kBurger),
                                                  Line(kDiscountCategory, kAmountDiscount, -1), Marker(),
                                                  Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kChips)});
    // Aggregated: Burger x2, Chips, Discount, marker, Burger, Cheese, Chips; the new Burger is
    // selected.
    TGetReceiptHandler cells;
    // OrderList(4) selects aggregated index 4, the new Burger after Burger ×2, Chips, Discount and
    // the marker. The total is 150 for three Burgers, plus 5 for Cheese and 30 for two Chips, less
    // the 1 discount: 184.00.
    const auto layout = Render(transaction, TReceiptOptions::OrderList(4), nullptr, &cells);

    struct TRow {
        int row;
        const char* name;
        std::uint32_t colour;
        const char* quantity;
    };
    // Layout rows start at 4, while cell rows are the layout row minus 3, because cell row 0 is
    // the heading. Confirmed lines show a quantity and new lines show none. The confirmed discount
    // stays black, not grey.
    const TRow rows[] = {
        {4, "Burger", kGrey, "2"}, {5, "Chips", kGrey, "1"}, {6, "Discount", kBlack, "1"},
        {8, "Burger", kBlue, ""},  {9, "Cheese", kBlack, ""}, {10, "Chips", kBlack, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        const TReceiptText* name = layout.Find(r.row, r.name);
        ASSERT_NE(name, nullptr) << layout;
        EXPECT_EQ(name->colour, r.colour);
        EXPECT_EQ(cells.GetCell(1, r.row - 3), r.quantity);
    }
    // The marker prints nothing; the extras line under the selection has a blue mark.
    EXPECT_TRUE(layout.Row(7).empty());
    // The mark is a space followed by character 187. It is placed before an extras line.
    const std::string mark = std::string(" ") + static_cast<char>(187);
    ASSERT_NE(layout.Find(9, mark), nullptr);
    EXPECT_EQ(layout.Find(9, mark)->colour, kBlue);
    // The cell text carries the mark in front of the name, unlike the layout, which holds them as
    // separate texts.
    EXPECT_EQ(cells.GetCell(0, 6), mark + "Cheese");
    // The time without seconds.
    EXPECT_NE(layout.Find(1, "14:05"), nullptr) << layout;
    // The discount line takes its amount into the totals.
    EXPECT_EQ(AmountOf(layout, "Tot"), "184.00");
}

TEST_F(ReceiptRendererTest, ExtrasMarksFollowOnlyTheSelectedItem)
{
    // All lines new: marker, Burger, Cheese, Chips, Cheese on rows 4 to 8.
    const transrec transaction = TestTransaction(
        {Marker(), Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kChips), Line(kSauces, kCheese)});
    const std::string mark = std::string(" ") + static_cast<char>(187);
    // Indices count the marker as 0, so 1 is the Burger, 2 its Cheese and 3 the Chips. Selecting
    // the Burger or its Cheese turns the row-6 mark blue, and only selecting the Cheese turns its
    // name blue. Selecting the Chips turns the row-8 mark blue.
    for (std::uint16_t selected : {std::uint16_t(1), std::uint16_t(2), std::uint16_t(3), kNoSelectedLine}) {
        SCOPED_TRACE(selected);
        const auto layout = Render(transaction, TReceiptOptions::OrderList(selected));
        EXPECT_EQ(layout.Find(6, mark)->colour, selected == 1 || selected == 2 ? kBlue : kBlack) << layout;
        EXPECT_EQ(layout.Find(6, "Cheese")->colour, selected == 2 ? kBlue : kBlack);
        EXPECT_EQ(layout.Find(8, mark)->colour, selected == 3 ? kBlue : kBlack);
    }
}

// A part's share of a bill is named as such, with no quantity, and is no discount: the cash-up
// counts it as money taken.
TEST_F(ReceiptRendererTest, DiscountsAndSharesPrintTheirAmountsAndAddUp)
{
    struct TCase {
        const char* name;
        tordlistitem discount;
        const char* text;
        const char* amount;
        double total;
        double discountTotal;
        const char* quantity;
    };
    // The Burger and Chips come to 65. The amount discount gives 57.50. Ten percent is 6.50,
    // giving 58.50. Shares add their amount, such as 65 + 5.48 = 70.48 or 65 − 5.82 = 59.18, and
    // leave discountTotal at 0. A count of 0 prints "part 2" instead of "2 of 3", and table 2
    // prints as 3.
    const TCase cases[] = {
        {"amount", Line(kDiscountCategory, kAmountDiscount, -7.5), "Discount", "-7.50", 57.5, -7.5, "1"},
        {"percentage", Line(kDiscountCategory, 0, -10), "Discount at 10%", "-6.50", 58.5, -6.5, "1"},
        {"share", ShareLine(5.48, 1, 3), "Share of table 3 (1 of 3)", "5.48", 70.48, 0, ""},
        {"share of what stays", ShareLine(-5.82, 3, 3), "Share of table 3 (3 of 3)", "-5.82", 59.18, 0, ""},
        {"share of chosen items", ShareLine(0.04, 2, 0), "Share of table 3 (part 2)", "0.04", 65.04, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const transrec transaction = TestTransaction({Line(kFood, kBurger), Line(kFood, kChips), c.discount});
        TReceiptTotals totals;
        TGetReceiptHandler cells;
        Render(transaction, {}, &totals, &cells);
        EXPECT_EQ(cells.GetCell(0, 3), c.text);
        EXPECT_EQ(cells.GetCell(1, 3), c.quantity);
        EXPECT_EQ(cells.GetCell(2, 3), c.amount);
        EXPECT_DOUBLE_EQ(totals.total, c.total);
        EXPECT_DOUBLE_EQ(totals.discountTotal, c.discountTotal);
    }
}

TEST_F(ReceiptRendererTest, KitchenTicketsCarryTitleNumberAndNoPrices)
{
    struct TCase {
        const char* name;
        std::uint32_t ticket;
        TMergeLines merge;
        const char* number;
        bool quantities;
    };
    // PackOrderNumber(12, 3) prints as "12/3", and 0xFFFFFFFF prints as CANCELLATION. Merging the
    // two Chips shows a quantity column with 2. Separate leaves only the name column.
    const TCase cases[] = {
        {"added items", PackOrderNumber(12, 3), TMergeLines::Separate, "12/3", false},
        {"cancellation", 0xFFFFFFFFu, TMergeLines::Merge, "CANCELLATION", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        transrec transaction = TestTransaction({Line(kFood, kChips), Line(kFood, kChips)});
        transaction.order.orderNumber = c.ticket;
        TGetReceiptHandler cells;
        const auto layout = Render(transaction, TReceiptOptions::KitchenTicket("Kitchen A Order", c.merge), nullptr, &cells);
        EXPECT_NE(layout.Find(0, "Kitchen A Order"), nullptr) << layout;
        EXPECT_NE(layout.Find(1, c.number), nullptr) << layout;
        EXPECT_EQ(cells.GetCell(1, 0), c.quantities ? "Qty" : "");
        EXPECT_EQ(cells.GetCell(1, 1), c.quantities ? "2" : "");
        EXPECT_EQ(cells.ColumnCount(), c.quantities ? 2 : 1) << "no price column";
        // A kitchen ticket carries no prices, totals or price heading, yet keeps the table row.
        for (const char* label : {"Price", "Exc", "Vat", "Tot", "50.00", "15.00"})
            EXPECT_EQ(layout.RowOf(label), -1) << label;
        EXPECT_NE(layout.RowOf("Tab"), -1);
    }
    // A ticket without a title keeps the kitchen's own header.
    transrec transaction = TestTransaction({Line(kFood, kChips)});
    // With an empty title, row 0 shows "Unspecified" in place of a title.
    const auto layout = Render(transaction, TReceiptOptions::KitchenTicket("", TMergeLines::Separate));
    EXPECT_NE(layout.Find(0, "Unspecified"), nullptr) << layout;
}

TEST_F(ReceiptRendererTest, HeaderLinesTakeTheirDefaults)
{
    struct TCase {
        const char* header;
        const char* line1;
        const char* line2;
    };
    // An empty header yields "No Store Name". A missing second line yields "Cash Receipt". Either
    // line break style splits the lines. An empty first line stays empty when a second line
    // follows.
    const TCase cases[] = {
        {"", "No Store Name", "Cash Receipt"},
        {"Harbour Grill", "Harbour Grill", "Cash Receipt"},
        {"Harbour Grill\r\n", "Harbour Grill", "Cash Receipt"},
        {"Harbour Grill\nTax Invoice\n", "Harbour Grill", "Tax Invoice"},
        {"\r\nTax Invoice\r\n", "", "Tax Invoice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const THeaderLines lines = BreakReceiptHeader(c.header);
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
        transrec transaction = TestTransaction({Line(kFood, kChips)});
        transaction.receiptHeader = c.header;
        const auto layout = Render(transaction);
        EXPECT_EQ(layout.Row(0).front().text, c.line1);
        EXPECT_EQ(layout.Row(1).front().text, c.line2);
    }
    EXPECT_EQ(MakeReceiptHeader("Harbour Grill", "Tax Invoice"), "Harbour Grill\r\nTax Invoice\r\n");
    // A header made with an empty second line reads back with an empty second line, not the
    // default.
    EXPECT_EQ(BreakReceiptHeader(MakeReceiptHeader("A", "")).line2, "");
}

TEST_F(ReceiptRendererTest, LongTextsNeverOverlapOrLeaveTheWidth)
{
    // Long captions are set in the fixture's menu before rendering, so the layout must fit them.
    menu[0].items[kBurger].caption = "Triple Decker Smoked Brisket Burger Deluxe";
    menu[1].items[kCheese].caption = "Extra Mature Farmhouse Cheddar Cheese";
    transrec transaction = TestTransaction({Line(kFood, kBurger), Line(kSauces, kCheese), Line(kFood, kSteak),
                                            Line(kFood, kSteak), Line(kDiscountCategory, 0, -12.5),
                                            ShareLine(-12345.67, 12, 40)});
    transaction.receiptHeader = "The Harbour Grill and Oyster Bar of Saint Ives\r\nTax Invoice For Your Records\r\n";
    transaction.user = "Maximilian Alexander Worthington-Smythe";
    transaction.vatName = "Value Added Tax at the Standard Rate";
    transaction.paymentType = "Corporate Charge Account";
    transaction.number = 123456;
    transaction.table = 249;
    transaction.gratuity = 1234.5;
    transaction.tendered = 99999.99;
    for (const auto& options : {TReceiptOptions::PrintedReceipt(), TReceiptOptions::OrderList(0)}) {
        const auto layout = Render(transaction, options);
        for (const auto& text : layout.texts) {
            EXPECT_GE(text.left, 0) << text.text;
            EXPECT_LE(text.right, kReceiptWidth) << text.text;
        }
        // Within each row, texts sorted by their left edge must not run into the next one.
        for (int row = 0; row <= layout.height / layout.rowHeight; ++row) {
            auto texts = layout.Row(row);
            std::sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.left < b.left; });
            for (std::size_t i = 1; i < texts.size(); ++i)
                EXPECT_LE(texts[i - 1].right, texts[i].left)
                    << "'" << texts[i - 1].text << "' runs into '" << texts[i].text << "' on row " << row;
        }
    }
}

TEST_F(ReceiptRendererTest, MeasuresTextsAsTheFontDrawsThem)
{
    // The layout adds up character advances; the font must agree, or texts could touch.
    const QFontMetricsF metrics(renderer.Font());
    const std::string texts[] = {"Discount at 12.50%", "Triple Decker Smoked Brisket Burger", "WAVE Tokyo ffi fl",
                                 std::string(" ") + static_cast<char>(187) + "Caf" + static_cast<char>(233), "900000.00"};
    for (const auto& text : texts)
        EXPECT_EQ(renderer.TextWidth(text),
                  static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromLatin1(text.c_str())) - 1e-9)))
            << text;
}

TEST(ReceiptCells, GrowAsCellsArrive)
{
    TGetReceiptHandler cells;
    EXPECT_EQ(cells.GetCell(0, 0), "");
    // Writing to column 2, row 3 grows the table to 3 columns and 4 rows. The 300-character text
    // is cut to 255 characters. A negative column is ignored, and reads outside the table return
    // "".
    cells.HandleCell(2, 3, "x");
    cells.HandleCell(0, 0, std::string(300, 'a'));
    cells.HandleCell(-1, 0, "ignored");
    EXPECT_EQ(cells.ColumnCount(), 3);
    EXPECT_EQ(cells.RowCount(), 4);
    EXPECT_EQ(cells.GetCell(2, 3), "x");
    EXPECT_EQ(cells.GetCell(1, 3), "");
    EXPECT_EQ(cells.GetCell(0, 0).size(), 255u);
    EXPECT_EQ(cells.GetCell(3, 0), "");
    EXPECT_EQ(cells.GetCell(0, 4), "");
    EXPECT_EQ(cells.GetCell(-1, 0), "");
}

// A TDocumentPrinter that records what it was asked to print, and names a fixed receipt printer
// with paper control 1.
class TRecordingPrinter : public TDocumentPrinter {
public:
    void GetReceiptPrinter(TPrinterOptionData& options, std::string& printerName) const override
    {
        options.paperSizeControl = 1;
        printerName = "Front Till";
    }
    void PrintDocument(const QImage& picture, const std::string& title, const std::string& printerName,
                       const TPrinterOptionData& options, double widthCm, double leftCm, double topCm) override
    {
        printed = picture;
        this->title = title;
        this->printerName = printerName;
        paperSizeControl = options.paperSizeControl;
        measures = {widthCm, leftCm, topCm};
    }

    QImage printed;
    std::string title;
    std::string printerName;
    // The -1 start shows whether PrintDocument ran at all.
    int paperSizeControl = -1;
    std::vector<double> measures;
};

TEST_F(ReceiptRendererTest, PrintReceiptSendsTheMergedPictureToTheReceiptPrinter)
{
    transrec transaction = TestTransaction({Line(kFood, kChips), Line(kFood, kChips), Marker(), Line(kFood, kChips)});
    transaction.number = 7;
    TRecordingPrinter printer;
    // The title is "Receipt 8", the stored number 7 plus 1. The printer and option come from
    // GetReceiptPrinter, and all three measures are passed as -1.
    PrintReceipt(transaction, renderer, context, printer);
    EXPECT_EQ(printer.title, "Receipt 8");
    EXPECT_EQ(printer.printerName, "Front Till");
    EXPECT_EQ(printer.paperSizeControl, 1);
    EXPECT_EQ(printer.measures, (std::vector<double>{-1, -1, -1}));
    // Rendering the same transaction as a printed receipt yields the identical picture, so
    // PrintReceipt prints exactly that rendering.
    Render(transaction, TReceiptOptions::PrintedReceipt());
    EXPECT_EQ(printer.printed, picture);

    transaction.number = kNoTransactionNumber;
    // Without a transaction number, the title reads "Receipt 0".
    EXPECT_EQ(ReceiptTitle(transaction.number), "Receipt 0");
}

} // namespace
} // namespace zentova
