// Random orders paid with exactly the total the order list shows: whatever the prices, VAT mode,
// rounding and percentage discount, that amount is accepted with no change, and the stored
// transaction reprints the same total.
#include "receipt_fixture.h"

#include "../store/scratch_folder.h"
#include "sales/discount.h"
#include "sales/payment.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/vat_rules.h"
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace zentova {
namespace {

using testing::AmountOf;
using testing::TReceiptFixture;
using testing::TScratchFolder;

constexpr int kOrders = 600;
constexpr std::size_t kItems = 8;

struct TRandomOrder {
    std::vector<double> prices;
    TOrderLines lines;
    bool pricesIncludeVat = true;
    double vatRate = 15;
    TRounding rounding = TRounding::DontRound;
    bool alwaysRoundDown = false;
    int percentOff = 0;

    std::string Describe() const
    {
        std::ostringstream text;
        text << "lines";
        for (const tordlistitem& line : lines)
            text << ' ' << (line.IsDiscount() ? -line.value : prices[line.item]) << (line.IsDiscount() ? "%off" : "");
        text << ", VAT " << vatRate << (pricesIncludeVat ? " included" : " on top") << ", rounding "
             << static_cast<int>(rounding) << (alwaysRoundDown ? " down" : "");
        return text.str();
    }
};

// 1 to 8 lines of items priced in steps of 0.05 up to 20.00, and on most orders a discount of
// 1 to 50 %.
TRandomOrder MakeOrder(std::mt19937& random, int index)
{
    TRandomOrder order;
    std::uniform_int_distribution<int> steps(1, 400);
    for (std::size_t item = 0; item < kItems; ++item)
        order.prices.push_back(steps(random) * 0.05);
    std::uniform_int_distribution<int> lineCount(1, 8);
    std::uniform_int_distribution<int> item(0, kItems - 1);
    for (int line = lineCount(random); line > 0; --line)
        order.lines.push_back({0, static_cast<std::uint8_t>(item(random)), 0, {}});
    // Every combination of VAT mode and rounding comes round in turn.
    order.pricesIncludeVat = index % 2 == 0;
    order.rounding = static_cast<TRounding>(index / 2 % 3);
    order.alwaysRoundDown = index / 6 % 2 == 1;
    const double rates[] = {14, 15, 17.5, 20};
    order.vatRate = rates[std::uniform_int_distribution<int>(0, 3)(random)];
    if (std::uniform_int_distribution<int>(0, 3)(random) != 0) {
        order.percentOff = std::uniform_int_distribution<int>(1, 50)(random);
        order.lines.push_back({kDiscountCategory, 0, -static_cast<double>(order.percentOff), {}});
    }
    return order;
}

class PaymentPropertyTest : public ::testing::Test {
protected:
    PaymentPropertyTest()
    {
        TDataStore::SetCurrent(&m_store);
        // The files are in the current format: records carry their extension block.
        testing::WriteFileBytes(DynCompat("ERA"), "");
        testing::WriteFileBytes(DynCompat("ERB"), "");
        m_tables.InitOrds(1);
        m_tables.OpenTable(0, 0);
    }
    ~PaymentPropertyTest() override { TDataStore::SetCurrent(nullptr); }

    // The transaction of the order as the order list draws it: the settings of the day.
    transrec Transaction(const TRandomOrder& order) const
    {
        transrec transaction = testing::TestTransaction(order.lines);
        transaction.SetVatRules(CurrentVATRules({order.vatRate, order.pricesIncludeVat, true}));
        transaction.rounding = static_cast<std::uint8_t>(order.rounding);
        transaction.alwaysRoundDown = order.alwaysRoundDown;
        return transaction;
    }

    // The order's items as the first category of the menu.
    void UseMenuOf(const TRandomOrder& order)
    {
        m_receipt.menu[0].items.resize(kItems);
        for (std::size_t item = 0; item < kItems; ++item)
            m_receipt.menu[0].items[item] = {order.prices[item], "Item " + std::to_string(item), {}, "None"};
    }

    TScratchFolder m_folder;
    TDataStore m_store{m_folder.Path() + "program/", m_folder.Path() + "tmp/"};
    tsmen m_sales;
    TTables m_tables{m_sales};
    TReceiptFixture m_receipt;
};

TEST_F(PaymentPropertyTest, TenderingTheShownTotalIsAcceptedWithNoChangeAndReprintsTheSame)
{
    std::mt19937 random(20261213);
    std::vector<TRandomOrder> orders;
    std::vector<std::string> paidTotals;
    for (int index = 0; index < kOrders; ++index) {
        orders.push_back(MakeOrder(random, index));
        const TRandomOrder& order = orders.back();
        SCOPED_TRACE(order.Describe());
        UseMenuOf(order);

        // The order list shows the total; the cashier types exactly that text.
        transrec sale = Transaction(order);
        TReceiptTotals onScreen;
        m_receipt.Render(sale, TReceiptOptions::OrderList(0), &onScreen);
        const std::string shown = DoubleToStr(onScreen.total);

        int tenderedAsked = 0;
        TPaymentHooks hooks;
        hooks.receiptTotal = [&] { return onScreen.total; };
        hooks.ask = [&](TKeypadPicture picture, const TPaymentFields&) {
            if (picture == TKeypadPicture::AmountTendered && ++tenderedAsked > 1)
                return TKeypadAnswer{false, 0};  // asked again: the shown total was refused
            return TKeypadAnswer{true, picture == TKeypadPicture::AmountTendered ? StrToDouble(shown) : 0};
        };
        std::optional<TPaymentFields> paid;
        hooks.dispatchGo = [&](const TPaymentFields& fields, const std::string&) { paid = fields; };
        TPaymentRun run(m_tables, {"Cash"}, false, hooks);
        ASSERT_TRUE(run.Run()) << "tendering " << shown << " was refused";
        ASSERT_TRUE(paid.has_value());
        ASSERT_EQ(DoubleToStr(paid->change), "0.00") << "tendering " << shown;

        sale.number = static_cast<std::uint32_t>(index + 1);
        sale.gratuity = paid->gratuity;
        sale.tendered = paid->tendered;
        AddTransDirect(sale, "DAT", sale.number);
        paidTotals.push_back(shown);
    }

    // Read back, every sale prints the total that was paid and no change.
    const TTransArray stored = ReadTransArray("DAT");
    ASSERT_EQ(stored.size(), orders.size());
    for (std::size_t index = 0; index < orders.size(); ++index) {
        SCOPED_TRACE(orders[index].Describe());
        UseMenuOf(orders[index]);
        const TReceiptLayout reprint = m_receipt.Render(stored[index], TReceiptOptions::PrintedReceipt());
        ASSERT_EQ(AmountOf(reprint, "Tot"), paidTotals[index]) << reprint;
        ASSERT_EQ(AmountOf(reprint, "Tend"), paidTotals[index]) << reprint;
        ASSERT_EQ(AmountOf(reprint, "Chan"), "0.00") << reprint;
    }
}

} // namespace
} // namespace zentova
