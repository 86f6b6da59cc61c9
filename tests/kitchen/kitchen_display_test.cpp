// The kitchen display's cards: made from tickets, bumped and recalled, kept in their file across a
// restart, a damaged file kept as a copy; and which roles print, show or both.
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "store/damaged_file.h"

#include "../store/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// 0 Mains, 1 Toppings (extras), both on Kitchen A; 2 Drinks on Bar A.
TCategoryList Menu()
{
    TCategoryList categories(3);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger <big> & \"hot\"", {}, "Toppings (Extras Category)"}}, false, 0};
    categories[1] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, kNoExtras}, {0.5, "Bacon", {}, kNoExtras}}, true, 0};
    categories[2] = {"Drinks", kNoIndex, {{2.0, "Cola", {}, kNoExtras}}, false, 1};
    return categories;
}

TCategoryPrinters Printers()
{
    TCategoryPrinters printers;
    printers.Rebuild({{"Kitchen A", "Cooker"}, {"Bar A", "Counter"}, {"Order", "No Printing"}, {"Receipt", "Till"}});
    return printers;
}

TOrderLines Lines(std::initializer_list<std::pair<int, int>> pairs)
{
    TOrderLines lines;
    for (auto [category, item] : pairs)
        lines.push_back({static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item), 0, {}});
    return lines;
}

transrec Order(const TOrderLines& lines)
{
    transrec order;
    order.table = 4;
    order.user = "Anna\tB";
    order.dateTime = 46000.5;
    order.order.lines = lines;
    return order;
}

TKitchenCard Card(const std::string& table, std::int32_t number)
{
    TKitchenCard card;
    card.table = table;
    card.waiter = "Tom";
    card.number = number;
    card.sent = 46000.25;
    card.items = {{"Soup", 1, {"No salt"}}};
    return card;
}

TEST(KitchenDisplayTest, TicketsBecomeCardsWithTheirExtrasTableWaiterAndNumber)
{
    std::uint32_t number = PackOrderNumber(9, 0);
    const TCategoryList menu = Menu();
    // A burger with cheese and bacon, then a cola; then one burger taken away again.
    const auto added = KitchenTickets({}, Lines({{0, 0}, {1, 0}, {1, 1}, {2, 0}}), menu, Printers(), number);
    const std::vector<TRoleCard> cards = KitchenCards(added, Order({}), menu);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].role, "Kitchen A");
    EXPECT_EQ(cards[0].card.table, "5");
    EXPECT_EQ(cards[0].card.waiter, "Anna\tB");
    EXPECT_EQ(cards[0].card.NumberText(), "9/1");
    EXPECT_EQ(cards[0].card.sent, 46000.5);
    EXPECT_EQ(cards[0].card.items,
              (std::vector<TKitchenCardItem>{{"Burger <big> & \"hot\"", 1, {"Cheese", "Bacon"}}}));
    EXPECT_EQ(cards[1].role, "Bar A");
    EXPECT_EQ(cards[1].card.NumberText(), "9/4");

    const auto removed = KitchenTickets(Lines({{0, 0}, {0, 0}}), Lines({{0, 0}}), menu, Printers(), number);
    const std::vector<TRoleCard> cancelled = KitchenCards(removed, Order({}), menu);
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_TRUE(cancelled[0].card.IsCancellation());
    EXPECT_EQ(cancelled[0].card.NumberText(), "CANCELLATION");
    EXPECT_EQ(cancelled[0].card.items.front().quantity, 1u);
}

TEST(KitchenDisplayTest, BumpRecallAndThresholdsSurviveARestart)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + kKitchenDisplayFile;
    std::uint64_t first = 0, second = 0, bar = 0;
    {
        TKitchenDisplay display(path);
        first = display.Add("Kitchen A", Card("1", PackOrderNumber(3, 1)));
        second = display.Add("Kitchen A", Card("2\nx\\t", kCancellationTicket));
        bar = display.Add("Bar A", Card("3", PackOrderNumber(4, 1)));
        EXPECT_FALSE(display.Bump("Bar A", first)) << "a card of another role";
        EXPECT_TRUE(display.Bump("Kitchen A", first));
        EXPECT_TRUE(display.Bump("Kitchen A", second));
        EXPECT_FALSE(display.Bump("Kitchen A", second)) << "bumped twice";
        EXPECT_TRUE(display.Recall("Kitchen A"));
        display.SetThresholds({3, 8});
    }
    TKitchenDisplay restarted(path);
    EXPECT_EQ(restarted.Roles(), (std::vector<std::string>{"Bar A", "Kitchen A"}));
    const TKitchenRoleCards& kitchen = restarted.Cards("Kitchen A");
    ASSERT_EQ(kitchen.open.size(), 1u);
    EXPECT_EQ(kitchen.open[0].id, second);
    EXPECT_EQ(kitchen.open[0], [&] { auto card = Card("2\nx\\t", kCancellationTicket); card.id = second; return card; }());
    ASSERT_EQ(kitchen.bumped.size(), 1u);
    EXPECT_EQ(kitchen.bumped[0].id, first);
    EXPECT_EQ(restarted.Cards("Bar A").open.front().id, bar);
    EXPECT_EQ(restarted.Thresholds(), (TKitchenAgeThresholds{3, 8}));
    // Recall puts a card back in its old place; a new card never reuses an id.
    restarted.Recall("Kitchen A");
    EXPECT_EQ(restarted.Cards("Kitchen A").open.front().id, first);
    EXPECT_GT(restarted.Add("Kitchen A", Card("6", PackOrderNumber(5, 1))), bar);
    EXPECT_FALSE(restarted.Recall("Kitchen A"));
    EXPECT_FALSE(restarted.Recall("Grill"));
}

TEST(KitchenDisplayTest, ADamagedFileIsKeptAsACopyToldAndReadUpToTheDamage)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + kKitchenDisplayFile;
    {
        TKitchenDisplay display(path);
        display.Add("Kitchen A", Card("1", PackOrderNumber(3, 1)));
    }
    const std::string good = ReadFileBytes(path);
    const std::string damaged = good + "C\tKitchen A\to\tnot a number\n" + "I\t1\tLost\n";
    WriteFileBytes(path, damaged);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TKitchenDisplay display(path);
    SetDamageReporter({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("damaged at byte " + std::to_string(good.size())), std::string::npos) << told[0];
    EXPECT_EQ(ReadFileBytes(path + ".damaged"), damaged);
    EXPECT_EQ(display.Cards("Kitchen A").open.size(), 1u);
}

TEST(KitchenDisplayTest, TheFileIsReplacedNotWrittenThroughALink)
{
    TScratchFolder folder;
    const std::string target = folder.Path() + "elsewhere";
    WriteFileBytes(target, "");
    const std::string path = folder.Path() + kKitchenDisplayFile;
    std::filesystem::create_symlink(target, path);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TKitchenDisplay display(path);
    display.Add("Kitchen A", Card("1", PackOrderNumber(3, 1)));
    SetDamageReporter({});
    EXPECT_EQ(ReadFileBytes(target), "");
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    // The link was moved aside by its own name, and the staff told.
    EXPECT_TRUE(std::filesystem::is_symlink(path + ".damaged"));
    EXPECT_FALSE(told.empty());
}

TEST(KitchenDisplayTest, RolesPrintUnlessSetOtherwiseAndTheSettingIsKept)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + kKitchenDisplayModesFile;
    {
        TKitchenDisplayModes modes(path);
        EXPECT_EQ(modes.Output("Kitchen A"), TKitchenOutput::Printed);
        modes.SetOutput("Kitchen A", TKitchenOutput::Displayed);
        modes.SetOutput("Bar A", TKitchenOutput::Both);
    }
    EXPECT_EQ(ReadFileBytes(path), "Both\tBar A\nDisplayed\tKitchen A\n");
    WriteFileBytes(path, ReadFileBytes(path) + "Sideways\tGrill\n");
    const TKitchenDisplayModes modes(path);
    EXPECT_EQ(modes.Output("Kitchen A"), TKitchenOutput::Displayed);
    EXPECT_EQ(modes.Output("Bar A"), TKitchenOutput::Both);
    EXPECT_EQ(modes.Output("Grill"), TKitchenOutput::Printed);
}

TEST(KitchenDisplayTest, PrintKitchenPrintsShowsOrBothByRoleAndPrintsWhatTheDisplayCouldNotKeep)
{
    class TCountingPrinter : public TDocumentPrinter {
    public:
        void GetReceiptPrinter(TPrinterOptionData&, std::string& printerName) const override { printerName = "Till"; }
        void PrintDocument(const QImage&, const std::string&, const std::string& printerName, const TPrinterOptionData&,
                           double, double, double) override
        {
            printed.push_back(printerName);
        }
        std::vector<std::string> printed;
    };
    struct TCase {
        TKitchenOutput kitchen;
        bool displayKeeps;
        std::vector<std::string> printed;
        std::size_t displayed;
    };
    const TCase cases[] = {
        {TKitchenOutput::Printed, true, {"Cooker", "Counter"}, 0},
        {TKitchenOutput::Displayed, true, {"Counter"}, 1},
        {TKitchenOutput::Both, true, {"Cooker", "Counter"}, 1},
        {TKitchenOutput::Displayed, false, {"Cooker", "Counter"}, 1},
    };
    for (const TCase& test : cases) {
        TCountingPrinter printer;
        std::size_t displayed = 0;
        TKitchenPrinting printing;
        printing.printer = &printer;
        printing.render = [](const transrec&, const std::string&, TMergeLines) { return QImage(4, 4, QImage::Format_RGB32); };
        printing.options = [](std::size_t) { return TPrinterOptionData{}; };
        printing.output = [&](const std::string& role) { return role == "Kitchen A" ? test.kitchen : TKitchenOutput::Printed; };
        printing.display = [&](const std::vector<TKitchenTicket>& tickets) {
            displayed += tickets.size();
            return test.displayKeeps;
        };
        std::uint32_t number = PackOrderNumber(1, 0);
        PrintKitchen(Order({}), Order(Lines({{0, 0}, {2, 0}})), number, Menu(), Printers(), printing);
        EXPECT_EQ(printer.printed, test.printed) << KitchenOutputText(test.kitchen) << test.displayKeeps;
        EXPECT_EQ(displayed, test.displayed) << KitchenOutputText(test.kitchen) << test.displayKeeps;
    }
}

} // namespace
} // namespace zentova
