// The road of a sale through the running terminal on the sample restaurant and the CUPS test
// queues: a waiter signs in with a PIN, rings up table 3, a manager allows a discount and the
// order is paid at once or later; the sales file, the stock file, the tickets and the receipt
// are read back, and the paid sale reversed in the transaction history gives its stock back.
#include "payment_steps.h"
#include "sample_shop_road.h"

#include "sales/payment.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/transaction_record.h"
#include "sales/ui/history_screen.h"
#include "sales/vat_rules.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "stock/stock_table.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <unistd.h>

namespace zentova {
namespace {

using testing::ChoosePaymentType;
using testing::DrivePayment;
using testing::Keypad;
using testing::SampleShopSetup;
using testing::TQueueWatch;
using testing::TStep;
using testing::TTerminalFixture;
using enum TKeypadPicture;

std::vector<stockrec> StoredStock()
{
    TStockTable stock;
    stock.LoadStock("SCN");
    return stock.Items();
}

const stockrec& Item(const std::vector<stockrec>& stock, const std::string& name)
{
    const auto found = std::find_if(stock.begin(), stock.end(), [&](const stockrec& item) { return item.Name == name; });
    if (found == stock.end())
        throw std::runtime_error("no stock item " + name);
    return *found;
}

std::vector<double> Quantities(const stockrec& item)
{
    std::vector<double> quantities;
    for (const stockprrec& batch : item.Batches)
        quantities.push_back(batch.Quantity);
    return quantities;
}

void ExpectStock(const std::vector<stockrec>& stock, const std::string& name, const std::vector<double>& expected)
{
    const std::vector<double> quantities = Quantities(Item(stock, name));
    ASSERT_EQ(quantities.size(), expected.size()) << name;
    for (std::size_t batch = 0; batch < expected.size(); ++batch)
        EXPECT_NEAR(quantities[batch], expected[batch], 1e-9) << name << " batch " << batch;
}

// The sales file's header alone: no sale yet, the counter at `counter`.
std::string EmptySalesFile(std::uint32_t counter)
{
    std::string bytes(8, '\0');
    for (int byte = 0; byte < 4; ++byte)
        bytes[byte] = static_cast<char>(counter >> (8 * byte));
    return bytes;
}

// The sample shop with its first sale and order numbered after this process's own, so that
// the receipts and tickets of tests running side by side have titles of their own.
class TRoadOfSale : public ::testing::Test {
protected:
    TRoadOfSale()
        : since(std::filesystem::file_time_type::clock::now()),
          terminal(SampleShopSetup().WithData("DAT", EmptySalesFile(kFirstNumber - 1)))
    {
        terminal.Main().Tables().SetOrderCounter(kFirstNumber - 1);
    }
    ~TRoadOfSale() override { testing::RemoveQueuedPdfs(printed, since); }

    static inline const std::uint32_t kFirstNumber = static_cast<std::uint32_t>(::getpid()) * 10 + 1;
    // The receipt of sale `number` and the tickets of order `number`.
    static std::string ReceiptTitle(std::uint32_t number) { return "Receipt " + std::to_string(number + 1); }
    static std::string TicketPrefix(std::uint32_t order) { return "Order " + std::to_string(order) + "/"; }

    Tmfrm& Main() const { return terminal.Main(); }
    TTables& Tables() const { return Main().Tables(); }

    // From the main menu's "Sales" through the sign-in pad, then the table's button.
    void OpenTable3(const std::string& pin, const std::vector<TStep>& paymentSteps = {})
    {
        if (terminal.Screen() == TScreenCode::Main)
            terminal.Press("mpsalesarea");
        ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
        for (char digit : pin)
            terminal.Press(QString("log%1btn").arg(digit));
        ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
        if (paymentSteps.empty())
            terminal.Press("tabtable3btn");
        else
            ASSERT_TRUE(PressAnswering("tabtable3btn", paymentSteps));
    }
    void Touch(std::initializer_list<const char*> buttons)
    {
        for (const char* button : buttons)
            terminal.Press(button);
    }
    // Presses the button and answers the prompts that follow with the steps.
    bool PressAnswering(const char* button, std::vector<TStep> steps)
    {
        return DrivePayment(terminal, Main().Payment(), std::move(steps), [&] { terminal.Press(button); });
    }
    // The titles of the new jobs of a queue, kept for the clean-up.
    std::vector<std::string> Printed(const TQueueWatch& queue, const std::string& titlePrefix, std::size_t count)
    {
        std::vector<std::string> titles = queue.FinishedTitles(titlePrefix, count, terminal);
        printed.insert(printed.end(), titles.begin(), titles.end());
        return titles;
    }
    // The order's tickets, one per unit, on the kitchen and bar queues.
    void ExpectTickets(const TQueueWatch& kitchen, const TQueueWatch& bar, std::uint32_t order, std::size_t kitchenUnits,
                       std::size_t barUnits)
    {
        const std::string prefix = TicketPrefix(order);
        std::vector<std::string> tickets = Printed(kitchen, prefix, kitchenUnits);
        EXPECT_EQ(tickets.size(), kitchenUnits);
        const std::vector<std::string> barTickets = Printed(bar, prefix, barUnits);
        EXPECT_EQ(barTickets.size(), barUnits);
        tickets.insert(tickets.end(), barTickets.begin(), barTickets.end());
        std::sort(tickets.begin(), tickets.end());
        std::vector<std::string> expected;
        for (std::size_t unit = 1; unit <= kitchenUnits + barUnits; ++unit)
            expected.push_back(prefix + std::to_string(unit));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tickets, expected);
    }

    std::filesystem::file_time_type since;
    TTerminalFixture terminal;
    std::vector<std::string> printed;
};

// Reads the texts of the payment's summary, by caption, while the confirmation is asked.
TStep ReadSummary(const TSalePayment& payment, std::map<std::string, std::string>& summary)
{
    return [&payment, &summary] {
        if (!payment.Panel().Summary()->isVisible())
            return false;
        for (const char* caption : {"Total", "Gratuity", "Tot + Grat", "Tendered", "Change", "Type"})
            summary[caption] = payment.Panel().SummaryText(caption);
        return true;
    };
}

// Bytes from the end of a record to its extension version: the VAT name (string/1), the VAT
// registration, two doubles and a byte kept empty, the payment type (string/2), rounding and
// round-down, then the version word itself.
std::uint16_t LastRecordExtensionVersion(const std::string& file, const transrec& last)
{
    const std::size_t fromEnd = (1 + last.vatName.size()) + 1 + 16 + 1 + (2 + last.paymentType.size()) + 1 + 1 + 2;
    const std::size_t at = file.size() - fromEnd;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8);
}

TEST_F(TRoadOfSale, CashUpNowSavesTheSaleTheStockAndPrintsAndAReversalGivesTheStockBack)
{
    // The oldest batch of lager holds one bottle: the second comes from the next batch.
    TStockTable& stock = Main().Stock();
    stock.MutableItems()[stock.FindStock("Lager").value()].Batches[0].Quantity = 1;
    const std::vector<stockrec> before = stock.Items();
    const TQueueWatch kitchen("Kitchen"), bar("Bar"), receipts("Receipt");

    OpenTable3("123");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    // The burger opens its sauces at once.
    Touch({"Burgers", "Cheeseburger", "Peppercorn Sauce", "Cold Drinks", "Lager", "Lager", "Hot Drinks", "Latte"});
    // Maria is a manager.
    ASSERT_TRUE(PressAnswering("saldiscountbtn", {Keypad(ManagerPassword, {"7", "8", "9", "Y"}),
                                                  Keypad(DiscountAmount, {"%", "1", "0", "Y"})}));
    const TSalePayment& payment = Main().Payment();
    std::map<std::string, std::string> summary;
    ASSERT_TRUE(PressAnswering("salcashnowbtn",
                               {ChoosePaymentType(payment, "Cash"), Keypad(Gratuity, {"2", "Y"}),
                                Keypad(AmountTendered, {"6", "0", "Y"}), ReadSummary(payment, summary),
                                Keypad(ConfirmCashup, {"Y"})}));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);

    // 13.50 + 1.95 + 2 x 4.80 + 3.30 less 10 %, and 2.00 on top.
    const double total = (13.5 + 1.95 + 2 * 4.8 + 3.3) * 0.9;
    EXPECT_NEAR(std::stod(summary["Total"]), total, 0.006);
    EXPECT_EQ(summary["Gratuity"], "2.00");
    EXPECT_EQ(summary["Tendered"], "60.00");
    EXPECT_NEAR(std::stod(summary["Change"]), 60 - 2 - total, 0.006);
    EXPECT_EQ(summary["Type"], "Cash");

    // The sales file gained the one sale, read back field by field.
    const std::string file = terminal.ReadData("DAT");
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    const transrec& sale = sales[0];
    EXPECT_EQ(sale.number, kFirstNumber);
    EXPECT_EQ(Tables().TransactionCounter(), kFirstNumber);
    EXPECT_EQ(sale.table, 2);
    EXPECT_EQ(sale.user, "Anna");
    EXPECT_DOUBLE_EQ(sale.gratuity, 2);
    EXPECT_DOUBLE_EQ(sale.tendered, 60);
    EXPECT_EQ(sale.paymentType, "Cash");
    EXPECT_EQ(sale.VatRules(), kVatRulesPresent | kVatPricesInclude | 150000u);
    EXPECT_EQ(LastRecordExtensionVersion(file, sale), kTransExtensionVersion);
    EXPECT_EQ(sale.receiptHeader.substr(0, 19), "The Harbour Kitchen");
    const tsmen& menu = Main().Sales();
    std::vector<std::string> sold;
    for (const tordlistitem& line : sale.order.lines)
        sold.push_back(line.IsDiscount() ? "discount " + std::to_string(line.value)
                                         : menu.FindItem(line.category, line.item)->caption);
    EXPECT_EQ(sold, (std::vector<std::string>{"Cheeseburger", "Peppercorn Sauce", "Lager", "Lager", "Latte",
                                              "discount " + std::to_string(-10.0)}));
    // Each line keeps what every material gave, batch by batch, oldest first.
    EXPECT_EQ(sale.order.lines[2].details, (DetItemArray{{1, 0}}));
    EXPECT_EQ(sale.order.lines[3].details, (DetItemArray{{0, 1}}));
    ASSERT_EQ(sale.order.lines[0].details.size(), 3u);
    EXPECT_EQ(sale.order.lines[0].details[0], (detarray{0.18, 0}));

    // The stock file was saved with the debit.
    const std::vector<stockrec> saved = StoredStock();
    ExpectStock(saved, "Lager", {0, Quantities(Item(before, "Lager"))[1] - 1});
    const std::vector<double> beef = Quantities(Item(before, "Beef mince"));
    ExpectStock(saved, "Beef mince", {beef[0] - 0.18, beef[1]});
    const std::vector<double> milk = Quantities(Item(before, "Milk"));
    ExpectStock(saved, "Milk", {milk[0] - 0.2, milk[1], milk[2]});

    // The table is free; the tickets and the receipt reached their queues.
    EXPECT_EQ(Tables().Order(2).owner, kNoOwner);
    EXPECT_TRUE(Tables().Order(2).lines.empty());
    ExpectTickets(kitchen, bar, kFirstNumber, 2, 3);
    EXPECT_EQ(Printed(receipts, ReceiptTitle(kFirstNumber), 1), (std::vector<std::string>{ReceiptTitle(kFirstNumber)}));
    const auto pdfs = testing::RemoveQueuedPdfs({ReceiptTitle(kFirstNumber)}, since);
    EXPECT_EQ(pdfs.size(), 1u) << "the receipt's PDF";

    // The manager reverses the sale in the history and saves: the stock is as before it.
    ASSERT_TRUE(PressAnswering("logadminbtn", {Keypad(ManagerPassword, {"7", "8", "9", "Y"})}));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Main);
    ASSERT_TRUE(terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }));
    terminal.Press("mptraarea");
    terminal.Press("reptransarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::View);
    QTreeWidget* list = Main().HistoryScreen().List();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->setCurrentItem(list->topLevelItem(0));
    terminal.Press("vdelbtn");
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    EXPECT_TRUE(ReadTransArray("DAT").empty());
    const std::vector<stockrec> reversed = StoredStock();
    ASSERT_EQ(reversed.size(), before.size());
    for (std::size_t item = 0; item < before.size(); ++item)
        ExpectStock(reversed, before[item].Name, Quantities(before[item]));
}

TEST_F(TRoadOfSale, CashUpLaterPrintsABillKeepsTheTableAndTheNextOpeningPays)
{
    const TQueueWatch kitchen("Kitchen"), bar("Bar"), receipts("Receipt");
    OpenTable3("234");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    Touch({"Mains", "Sirloin Steak", "Chips", "Cold Drinks", "Glass of Red Wine"});
    terminal.Press("salcashlaterbtn");

    // Confirmed and left: the table stays Ben's waiting for payment, nothing is saved yet, and
    // the bill (a receipt without a number) is printed.
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
    const ordlisttype& order = Tables().Order(2);
    EXPECT_EQ(order.owner, 1);
    EXPECT_TRUE(order.payPending);
    EXPECT_EQ(order.lines.size(), 3u);
    EXPECT_TRUE(ReadTransArray("DAT").empty());
    ExpectTickets(kitchen, bar, kFirstNumber, 2, 1);
    const std::vector<std::string> bills = Printed(receipts, "Receipt 0", 1);
    ASSERT_FALSE(bills.empty());
    EXPECT_EQ(bills.front(), "Receipt 0");

    // Opening the table again runs the payment before the sale screen shows.
    const TSalePayment& payment = Main().Payment();
    OpenTable3("234", {ChoosePaymentType(payment, "Card"), Keypad(Gratuity, {"3", "Y"}),
                       Keypad(AmountTendered, {"4", "0", "Y"}), Keypad(ConfirmCashup, {"Y"})});
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].number, kFirstNumber);
    EXPECT_EQ(sales[0].user, "Ben");
    EXPECT_EQ(sales[0].paymentType, "Card");
    EXPECT_DOUBLE_EQ(sales[0].gratuity, 3);
    EXPECT_DOUBLE_EQ(sales[0].tendered, 40);
    EXPECT_EQ(sales[0].order.lines.size(), 3u);
    EXPECT_EQ(Tables().Order(2).owner, kNoOwner);
    EXPECT_FALSE(Tables().Order(2).payPending);
    EXPECT_EQ(Printed(receipts, ReceiptTitle(kFirstNumber), 1), (std::vector<std::string>{ReceiptTitle(kFirstNumber)}));
}

} // namespace
} // namespace zentova
