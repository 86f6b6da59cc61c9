// The road of a sale through the running terminal on the sample restaurant: a waiter signs in
// with a PIN, rings up table 3 and the tickets reach the kitchen and bar queues of CUPS; a sale
// reversed in the transaction history gives its stock back once saved.
#include "sample_shop_road.h"
#include "sales_road.h"

#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales/ui/history_screen.h"
#include "stock/materials.h"
#include "stock/stock_table.h"
#include "store/users.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTreeWidget>

namespace zentova {
namespace {

using testing::SampleShopSetup;
using testing::TQueueWatch;
using testing::TTerminalFixture;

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

void ExpectQuantities(const stockrec& item, const std::vector<double>& expected)
{
    const std::vector<double> quantities = Quantities(item);
    ASSERT_EQ(quantities.size(), expected.size()) << item.Name;
    for (std::size_t batch = 0; batch < expected.size(); ++batch)
        EXPECT_NEAR(quantities[batch], expected[batch], 1e-9) << item.Name << " batch " << batch;
}

class TRoadOfSale : public ::testing::Test {
protected:
    explicit TRoadOfSale(const QStringList& shopOptions = {})
        : since(std::filesystem::file_time_type::clock::now()), terminal(SampleShopSetup(shopOptions))
    {
    }
    ~TRoadOfSale() override { testing::RemoveQueuedPdfs(printed, since); }

    // From the main menu's "Sales" through the sign-in pad.
    void SignIn(const std::string& pin)
    {
        terminal.Press("mpsalesarea");
        ASSERT_EQ(terminal.Screen(), TScreenCode::Login);
        for (char digit : pin)
            terminal.Press(QString("log%1btn").arg(digit));
    }
    void Touch(std::initializer_list<const char*> buttons)
    {
        for (const char* button : buttons)
            terminal.Press(button);
    }
    // The titles of the new jobs of a queue, kept for the clean-up.
    std::vector<std::string> Printed(const TQueueWatch& queue, std::size_t count)
    {
        std::vector<std::string> titles = queue.FinishedTitles(count, terminal);
        printed.insert(printed.end(), titles.begin(), titles.end());
        return titles;
    }

    std::filesystem::file_time_type since;
    TTerminalFixture terminal;
    std::vector<std::string> printed;
};

TEST_F(TRoadOfSale, AWaiterRingsUpTable3AndTheTicketsReachTheKitchenAndTheBar)
{
    const std::vector<stockrec> before = StoredStock();
    // The oldest batch of lager holds one bottle: the second comes from the next batch.
    terminal.Main().Stock().MutableItems()[terminal.Main().Stock().FindStock("Lager").value()].Batches[0].Quantity = 1;
    const TQueueWatch kitchen("Kitchen"), bar("Bar");

    SignIn("123");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
    EXPECT_EQ(terminal.Main().Users().Users()[terminal.Main().Users().CurrentUser()].name, "Anna");
    terminal.Press("tabtable3btn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Sales);
    // The burger opens its sauces at once.
    Touch({"Burgers", "Cheeseburger", "Peppercorn Sauce", "Cold Drinks", "Lager", "Lager", "Hot Drinks", "Latte"});
    terminal.Press("salconfirmbtn");
    ASSERT_EQ(terminal.Screen(), TScreenCode::Login);

    const ordlisttype& order = terminal.Main().Tables().Order(2);
    EXPECT_EQ(order.owner, 0);
    ASSERT_EQ(order.lines.size(), 5u);
    EXPECT_NE(order.orderNumber, 0u);
    // The stock each line took, oldest batch first.
    const tsmen& sales = terminal.Main().Sales();
    std::vector<std::string> sold;
    for (const tordlistitem& line : order.lines)
        sold.push_back(sales.FindItem(line.category, line.item)->caption);
    EXPECT_EQ(sold, (std::vector<std::string>{"Cheeseburger", "Peppercorn Sauce", "Lager", "Lager", "Latte"}));
    EXPECT_EQ(order.lines[2].details, (DetItemArray{{1, 0}}));
    EXPECT_EQ(order.lines[3].details, (DetItemArray{{0, 1}}));
    const std::vector<stockrec>& now = terminal.Main().Stock().Items();
    ExpectQuantities(Item(now, "Lager"), {0, Quantities(Item(before, "Lager"))[1] - 1});
    const std::vector<double> beef = Quantities(Item(before, "Beef mince"));
    ExpectQuantities(Item(now, "Beef mince"), {beef[0] - 0.18, beef[1]});
    const std::vector<double> milk = Quantities(Item(before, "Milk"));
    ExpectQuantities(Item(now, "Milk"), {milk[0] - 0.2, milk[1], milk[2]});

    // One ticket per unit on the printer of its category.
    const std::vector<std::string> kitchenTickets = Printed(kitchen, 2);
    const std::vector<std::string> barTickets = Printed(bar, 3);
    EXPECT_EQ(kitchenTickets.size(), 2u);
    EXPECT_EQ(barTickets.size(), 3u);
    std::vector<std::string> tickets = kitchenTickets;
    tickets.insert(tickets.end(), barTickets.begin(), barTickets.end());
    std::sort(tickets.begin(), tickets.end());
    EXPECT_EQ(tickets, (std::vector<std::string>{"Order 1/1", "Order 1/2", "Order 1/3", "Order 1/4", "Order 1/5"}));
}

class TReversedSale : public TRoadOfSale {
protected:
    TReversedSale() : TRoadOfSale({"--sales", "6", "--days", "1"}) {}
};

TEST_F(TReversedSale, ReversingASaleInTheHistoryAndSavingGivesItsStockBack)
{
    const std::vector<stockrec> before = StoredStock();
    const transrec reversed = ReadTransArray("DAT")[5];
    terminal.Press("mptraarea");
    terminal.Press("reptransarea");
    ASSERT_EQ(terminal.Screen(), TScreenCode::View);
    // The sample sales were made yesterday.
    auto* start = terminal.Find<QDateEdit>("vstartbox");
    start->setDate(start->date().addDays(-1));
    QTreeWidget* list = terminal.Main().HistoryScreen().List();
    ASSERT_EQ(list->topLevelItemCount(), 6);
    ASSERT_EQ(list->topLevelItem(5)->text(2).toStdString(), std::to_string(reversed.number + 1));
    list->setCurrentItem(list->topLevelItem(5));
    terminal.Press("vdelbtn");
    // Leaving with changes asks once more, as every master file does.
    terminal.Answer("Save");
    terminal.Press("vsavearea");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Main);

    std::vector<std::uint32_t> stored;
    for (const transrec& sale : ReadTransArray("DAT"))
        stored.push_back(sale.number);
    EXPECT_EQ(stored, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // Every batch gets back what the sale's lines took from it.
    std::vector<stockrec> expected = before;
    for (const tordlistitem& line : reversed.order.lines) {
        const tmymenuitem* item = terminal.Main().Sales().FindItem(line.category, line.item);
        ASSERT_NE(item, nullptr);
        ASSERT_EQ(line.details.size(), item->materials.size());
        for (std::size_t material = 0; material < line.details.size(); ++material)
            for (std::size_t batch = 0; batch < line.details[material].size(); ++batch)
                expected[MaterialStockIndex(item->materials[material])].Batches.at(batch).Quantity +=
                    line.details[material][batch];
    }
    const std::vector<stockrec> after = StoredStock();
    ASSERT_EQ(after.size(), expected.size());
    bool changed = false;
    for (std::size_t index = 0; index < after.size(); ++index) {
        ExpectQuantities(after[index], Quantities(expected[index]));
        changed = changed || Quantities(after[index]) != Quantities(before[index]);
    }
    EXPECT_TRUE(changed);
}

} // namespace
} // namespace zentova
