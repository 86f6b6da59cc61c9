// The cash-up totals: payment types ignoring case, "Unknown", gratuities, discounts that cancel
// out, day groups with their separators and the grand total, read back from the workbook.
#include "reports_fixture.h"

#include "printing/receipt_renderer.h"
#include "sales/bill_split.h"
#include "sales/sale_order.h"

namespace zentova::testing {
namespace {

const TDateTime kDay1 = EncodeDate(2026, 3, 5);

TDateTime At(TDateTime day, int hour)
{
    return day + EncodeTime(hour, 0, 0, 0);
}

class CashUpTotalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store.WriteMenus({{1, kDay1 - 30, {Category("Mains", {MenuItem("Pie", 5), MenuItem("Soup", 3)})}}});
    }
    TReportsStore m_store;
};

// Day 1: "Cash" and "cash" in one row under the first name met, a gratuity, a discount and a sale
// without a payment type; day 2 nothing; day 3 two card sales whose discounts cancel out.
TEST_F(CashUpTotalsTest, ThreeDaysWithSalesOnTheFirstAndLast)
{
    transrec untyped = Sale(At(kDay1, 13), 1, {Line(0, 1)}, "");
    WriteTransactions("DAT", {Sale(At(kDay1, 11), 1, {Line(0, 0)}, "Cash"),
                              Sale(At(kDay1, 12), 1, {Line(0, 0), AmountDiscount(-1)}, "cash", 0.5), untyped,
                              Sale(At(kDay1 + 2, 12), 1, {Line(0, 0), AmountDiscount(-1)}, "Card"),
                              Sale(At(kDay1 + 2, 13), 1, {Line(0, 0), AmountDiscount(1)}, "Card")});
    TReportRun run(m_store, kDay1 + 10, true);
    const TReadWorkbook book =
        run.Generate(TSummaryKind::CashUpTotals, kDay1, kDay1 + 2 + EncodeTime(23, 59, 59, 999));

    EXPECT_EQ(book.Value("A1"), "Cash Up Totals Report");
    EXPECT_EQ(book.Row(5), "Date|Payment Type|Total||");
    EXPECT_EQ(book.Row(6), "||||");
    EXPECT_EQ(book.Row(7), "3/5/26|Cash|10.0||");
    EXPECT_EQ(book.Row(8), "3/5/26|Gratuity|0.5||");
    EXPECT_EQ(book.Row(9), "3/5/26|Discounts|-1.0||");
    EXPECT_EQ(book.Row(10), "3/5/26|Unknown|3.0||");
    EXPECT_EQ(book.Row(11), "||||");
    EXPECT_EQ(book.Row(12), "3/7/26|Card|10.0||");
    EXPECT_EQ(book.Row(13), "||||");
    EXPECT_EQ(book.Row(14), "3/5/26 - 3/7/26|Cash Up Total|22.5||");
    EXPECT_EQ(book.LastRow(), 14);
    EXPECT_EQ(book.cells.at("C14").align, "right");
}

TEST_F(CashUpTotalsTest, FindPaymentTypeAppendsInTheOrderMet)
{
    std::vector<TPaymentTotal> totals;
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, "Card"), 0u);
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, ""), 1u);
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, "CARD"), 0u);
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, "unknown"), 1u);
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, "Ch\xE8que"), 2u);
    EXPECT_EQ(TSummaryGen::FindPaymentType(totals, "CH\xC8QUE"), 2u);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].name, "Card");
    EXPECT_EQ(totals[1].name, "Unknown");
}

// The totals agree with the receipts as printed: VAT added on top and rounding to 10 cents.
TEST_F(CashUpTotalsTest, TotalsAreTheReceiptsFinalTotals)
{
    transrec sale = Sale(At(kDay1, 12), 1, {Line(0, 0), Line(0, 1)}, "Card", 1);
    sale.SetVatRules(CurrentVATRules({15, false, true}));
    sale.rounding = 1;
    WriteTransactions("DAT", {sale});
    TReportRun run(m_store, kDay1 + 10, true);
    const std::vector<TPaymentTotal> totals = run.Generator().PaymentTotals(kDay1, kDay1 + 1);
    ASSERT_EQ(totals.size(), 3u);
    EXPECT_EQ(totals[0].name, "Card");
    EXPECT_NEAR(totals[0].total, 9.2, 1e-9);
    EXPECT_EQ(totals[1].name, "Gratuity");
    EXPECT_DOUBLE_EQ(totals[1].total, 1);
    EXPECT_EQ(totals[2].name, "Discounts");
    EXPECT_DOUBLE_EQ(totals[2].total, 0);
}

// Three pies and two soups (21.00) paid in three even shares by cash, card and voucher: each
// payment type's row is what was paid in it plus its share of the bill's discount, so with no
// discount exactly the money taken; "Discounts" is the bill's. A part stored before shares had a
// line of their own (its amount in an amount discount line) cashes up as it always did.
TEST_F(CashUpTotalsTest, AShareOfABillCashesUpAsTheMoneyTakenInItsPaymentType)
{
    const TCategoryList menu = {Category("Mains", {MenuItem("Pie", 5), MenuItem("Soup", 3)})};
    const TReceiptTotalOf totalOf = [&menu](const transrec& sale) { return ReceiptTotals(sale, {&menu, {}}).total; };
    struct TCase {
        TOrderLines discount;
        double share;      // what each share costs
        double discounts;  // the "Discounts" row
    };
    const TCase cases[] = {{{}, 7.00, 0}, {{{kDiscountCategory, 0, -10, {}}}, 6.30, -2.10}};
    std::vector<transrec> sales;
    // One day for each shop.
    TDateTime day = kDay1;
    for (const TCase& shop : cases) {
        SCOPED_TRACE(shop.share);
        TOrderLines lines = {Line(0, 0), Line(0, 1), Line(0, 0), Line(0, 1), Line(0, 0)};
        lines.insert(lines.end(), shop.discount.begin(), shop.discount.end());
        transrec bill = Sale(At(day, 12), 1, lines);
        std::vector<transrec> parts;
        std::vector<transrec> sales;
        for (const char* type : {"Cash", "Card", "Voucher"}) {
            const TBillPart part = CutShare(bill, 3 - parts.size(), menu, totalOf);
            transrec sale = PartSale(bill, part);
            sale.paymentType = type;
            sale.dateTime += 0.001 * static_cast<double>(parts.size());
            EXPECT_EQ(DoubleToStr(totalOf(sale)), DoubleToStr(shop.share));
            parts.push_back(sale);
            bill.order.lines = part.rest;
        }
        EXPECT_FALSE(HasItemLines(bill.order.lines));
        sales.insert(sales.end(), parts.begin(), parts.end());
        WriteTransactions("DAT", sales);
        TReportRun run(m_store, kDay1 + 10, true);
        std::map<std::string, std::string> rows;
        for (const TPaymentTotal& row : run.Generator().PaymentTotals(day, day + 1))
            rows[row.name] = DoubleToStr(row.total);
        const std::string paid = DoubleToStr(shop.share - shop.discounts / 3);
        EXPECT_EQ(rows, (std::map<std::string, std::string>{{"Cash", paid},
                                                              {"Card", paid},
                                                              {"Voucher", paid},
                                                              {"Gratuity", "0.00"},
                                                              {"Discounts", DoubleToStr(shop.discounts)}}));
        day += 1;
    }

    sales.push_back(Sale(At(day, 12), 1, {Line(0, 0), AmountDiscount(2)}, "Cash"));
    WriteTransactions("DAT", sales);
    TReportRun run(m_store, kDay1 + 10, true);
    const std::vector<TPaymentTotal> old = run.Generator().PaymentTotals(day, day + 1);
    ASSERT_EQ(old.size(), 3u);
    EXPECT_DOUBLE_EQ(old[0].total, 5);
    EXPECT_DOUBLE_EQ(old[2].total, 2);
}

} // namespace
} // namespace zentova::testing
