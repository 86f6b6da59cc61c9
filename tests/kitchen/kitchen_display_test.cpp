// The kitchen display's cards: made from tickets, bumped and recalled, kept in their file across a
// restart, a damaged file kept as a copy; and which roles print, show or both.
#include "kitchen/kitchen_cards.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "store/damaged_file.h"

#include "../store/scratch_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <set>

namespace zentova {
namespace {

using testing::ReadFileBytes;
using testing::TScratchFolder;
using testing::WriteFileBytes;

// 0 Mains, 1 Toppings (extras), both on Kitchen A; 2 Drinks on Bar A.
TCategoryList Menu()
{
    // The true fourth field marks Toppings as an extras category; the last field picks a role by
    // its place in the list Printers() passes to Rebuild, so 0 is Kitchen A and 1 is Bar A. The
    // burger's caption holds angle brackets, an ampersand and quotes, and the card tests expect it
    // back unchanged, so escaping is left to whatever shows the card.
    TCategoryList categories(3);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger <big> & \"hot\"", {}, "Toppings (Extras Category)"}}, false, 0};
    categories[1] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, kNoExtras}, {0.5, "Bacon", {}, kNoExtras}}, true, 0};
    categories[2] = {"Drinks", kNoIndex, {{2.0, "Cola", {}, kNoExtras}}, false, 1};
    return categories;
}

TCategoryPrinters Printers()
{
    TCategoryPrinters printers;
    // Each pair is a role and its printer name; the printing test below expects "Cooker" and
    // "Counter" to be the names that reach PrintDocument for Kitchen A and Bar A.
    printers.Rebuild({{"Kitchen A", "Cooker"}, {"Bar A", "Counter"}, {"Order", "No Printing"}, {"Receipt", "Till"}});
    return printers;
}

// Category and item are narrowed to one byte each, so the pairs given must stay within 0 to 255;
// the other two line fields are left zero and empty.
TOrderLines Lines(std::initializer_list<std::pair<int, int>> pairs)
{
    TOrderLines lines;
    for (auto [category, item] : pairs)
        lines.push_back({static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(item), 0, {}});
    return lines;
}

// The waiter name holds a tab, and the card test expects it back unchanged on the card.
transrec Order(const TOrderLines& lines)
{
    transrec order;
    order.table = 4;
    order.user = "Anna\tB";
    order.dateTime = 46000.5;
    order.order.lines = lines;
    return order;
}

// Builds a card directly, without tickets, for the tests of the display store; number and
// lastNumber start equal, and the one Soup line carries an extra so the extras round trip through
// the file too.
TKitchenCard Card(const std::string& table, std::int32_t number)
{
    TKitchenCard card;
    card.table = table;
    card.waiter = "Tom";
    card.number = card.lastNumber = number;
    card.sent = 46000.25;
    card.items = {{"Soup", 1, {"No salt"}}};
    return card;
}

// Runs the whole path from order lines to cards: KitchenTickets compares the sent lines with the
// current ones and advances number, which is taken by reference so a second call continues the
// count. The predicate on role names answers true for every role.
std::vector<TRoleCard> Cards(const TOrderLines& before, const TOrderLines& after, const TCategoryList& menu,
                             const TCategoryPrinters& printers, std::uint32_t& number)
{
    const auto tickets = KitchenTickets(before, after, menu, printers, number);
    // The current order must carry the number KitchenTickets left behind, since the cards' number
    // text is asserted to come from it.
    transrec now = Order(after);
    now.order.orderNumber = number;
    return KitchenCards(Order(before), now, tickets, menu, printers, [](const std::string&) { return true; });
}

TEST(KitchenDisplayTest, ACardIsWhatOneLeaveSentToARoleWithEachDishsOwnExtras)
{
    // The number starts at order 9; the same variable is passed to the second Cards call, so the
    // cancellation continues from where the first leave stopped.
    std::uint32_t number = PackOrderNumber(9, 0);
    const TCategoryList menu = Menu();
    const std::string burger = "Burger <big> & \"hot\"";
    // A burger with cheese and bacon, a cola, a plain burger, and another with cheese alone.
    const auto added = Cards({}, Lines({{0, 0}, {1, 0}, {1, 1}, {2, 0}, {0, 0}, {0, 0}, {1, 0}}), menu, Printers(), number);
    // Only two cards: the extras follow the dish line before them, so the first burger takes
    // Cheese and Bacon, the cola between dishes goes to Bar A alone, the second burger stays plain
    // and the third takes the last Cheese.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].role, "Kitchen A");
    EXPECT_EQ(added[0].card.table, "5");
    EXPECT_EQ(added[0].card.waiter, "Anna\tB");
    EXPECT_EQ(added[0].card.NumberText(), "9/1-6");
    EXPECT_EQ(added[0].card.sent, 46000.5);
    EXPECT_EQ(added[0].card.items, (std::vector<TKitchenCardItem>{{burger, 1, {"Cheese", "Bacon"}},
                                                                   {burger, 1, {}},
                                                                   {burger, 1, {"Cheese"}}}));
    EXPECT_EQ(added[1].role, "Bar A");
    EXPECT_EQ(added[1].card.NumberText(), "9/7");
    EXPECT_EQ(added[1].card.items, (std::vector<TKitchenCardItem>{{"Cola", 1, {}}}));

    // The burger with cheese alone taken back: a cancellation of that dish, cheese and all.
    const TOrderLines confirmed = Lines({{0, 0}, {1, 0}, {1, 1}, {2, 0}, {0, 0}, {0, 0}, {1, 0}});
    // Before holds all seven lines that were sent; after drops the last burger and its cheese, so
    // the one card is a cancellation for that dish with its extra. Its number text is the word
    // "CANCELLATION" rather than a count.
    const auto removed = Cards(confirmed, Lines({{0, 0}, {1, 0}, {1, 1}, {2, 0}, {0, 0}}), menu, Printers(), number);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_TRUE(removed[0].card.IsCancellation());
    EXPECT_EQ(removed[0].card.NumberText(), "CANCELLATION");
    EXPECT_EQ(removed[0].card.items, (std::vector<TKitchenCardItem>{{burger, 1, {"Cheese"}}}));
}

// A menu whose extras cook elsewhere: 0 Mains and 1 Sauces (extras) on Kitchen A, 2 Drinks on
// Bar A, 3 Toppings (extras) on Kitchen B, 4 Sides on Kitchen B.
TCategoryList RolesMenu()
{
    // The last field indexes the list RolesPrinters passes to Rebuild: 0 Kitchen A, 1 Kitchen B, 2
    // Bar A, which puts Toppings and Sides on Kitchen B and Drinks on Bar A.
    TCategoryList categories(5);
    categories[0] = {"Mains", kNoIndex, {{9.5, "Burger", {}, kNoExtras}, {8.0, "Wrap", {}, kNoExtras}}, false, 0};
    categories[1] = {"Sauces", kNoIndex, {{0.2, "Ketchup", {}, kNoExtras}, {0.2, "Mayo", {}, kNoExtras}}, true, 0};
    categories[2] = {"Drinks", kNoIndex, {{2.0, "Cola", {}, kNoExtras}}, false, 2};
    categories[3] = {"Toppings", kNoIndex, {{0.5, "Cheese", {}, kNoExtras}, {0.5, "Egg", {}, kNoExtras}}, true, 1};
    categories[4] = {"Sides", kNoIndex, {{3.0, "Fries", {}, kNoExtras}}, false, 1};
    return categories;
}

TCategoryPrinters RolesPrinters()
{
    TCategoryPrinters printers;
    printers.Rebuild(
        {{"Kitchen A", "Cooker"}, {"Kitchen B", "Grill"}, {"Bar A", "Counter"}, {"Order", "No Printing"}, {"Receipt", "Till"}});
    return printers;
}

TEST(KitchenDisplayTest, CardsFollowTheOrderLinesWhereverTheTicketsGo)
{
    using TLines = std::vector<TKitchenCardItem>;
    // Before is what was sent earlier, after is the order now; the expected cards are compared in
    // order, role and lines together.
    struct TCase {
        const char* name;
        TOrderLines before;
        TOrderLines after;
        // Role and lines of each card, cancellations marked by a role starting with "-".
        std::vector<std::pair<std::string, TLines>> cards;
    };
    // An item's fourth field is the dish an extra belongs to when that extra stands on its own
    // line. Example: Wrap, Egg, Ketchup gives Kitchen A "Wrap" with Egg and Ketchup, and Kitchen B
    // "Egg for Wrap". Thirty-nine identical Fries lines merge into one line of quantity 39. An
    // extra added to, or taken from, a burger that was already sent appears alone, naming
    // "Burger".
    const TCase cases[] = {
        {"each burger keeps its own sauce", {}, Lines({{0, 0}, {1, 0}, {0, 0}, {1, 1}}),
         {{"Kitchen A", TLines{{"Burger", 1, {"Ketchup"}}, {"Burger", 1, {"Mayo"}}}}}},
        {"a drink between keeps the sauce on its burger", {}, Lines({{0, 0}, {1, 0}, {2, 0}, {0, 0}}),
         {{"Kitchen A", TLines{{"Burger", 1, {"Ketchup"}}, {"Burger", 1, {}}}}, {"Bar A", TLines{{"Cola", 1, {}}}}}},
        {"39 fries are one line", {}, TOrderLines(39, {4, 0, 0, {}}), {{"Kitchen B", TLines{{"Fries", 39, {}}}}}},
        {"a topping of another kitchen is on the dish and on its own role", {}, Lines({{0, 1}, {3, 1}, {1, 0}}),
         {{"Kitchen A", TLines{{"Wrap", 1, {"Egg", "Ketchup"}}}}, {"Kitchen B", TLines{{"Egg", 1, {}, "Wrap"}}}}},
        {"a sauce for a burger sent before", Lines({{0, 0}, {0, 0}}), Lines({{0, 0}, {1, 1}, {0, 0}}),
         {{"Kitchen A", TLines{{"Mayo", 1, {}, "Burger"}}}}},
        {"the burger with mayo taken back", Lines({{0, 0}, {1, 0}, {0, 0}, {1, 1}}), Lines({{0, 0}, {1, 0}}),
         {{"-Kitchen A", TLines{{"Burger", 1, {"Mayo"}}}}}},
        {"a sauce taken off a burger that stays", Lines({{0, 0}, {1, 0}, {0, 0}, {1, 1}}),
         Lines({{0, 0}, {1, 0}, {0, 0}}), {{"-Kitchen A", TLines{{"Mayo", 1, {}, "Burger"}}}}},
        {"nothing changed", Lines({{0, 0}, {1, 0}}), Lines({{0, 0}, {1, 0}}), {}},
        {"a sauce before any dish stands alone", {}, Lines({{1, 0}, {0, 0}}),
         {{"Kitchen A", TLines{{"Ketchup", 1, {}}, {"Burger", 1, {}}}}}},
    };
    // Each case starts its own order number, so no case depends on the ones before it.
    for (const TCase& test : cases) {
        std::uint32_t number = PackOrderNumber(2, 0);
        const auto made = Cards(test.before, test.after, RolesMenu(), RolesPrinters(), number);
        std::vector<std::pair<std::string, TLines>> seen;
        for (const auto& [role, card] : made)
            seen.push_back({(card.IsCancellation() ? "-" : "") + role, card.items});
        EXPECT_EQ(seen, test.cards) << test.name;
    }
}

// Random orders: dishes with extras of their own and of other roles, some sent before, some
// added in this leave, some taken back. Every card line must be a dish as it was ordered.
TEST(KitchenDisplayTest, RandomOrdersGiveEachRoleTheDishesAsOrdered)
{
    const TCategoryList menu = RolesMenu();
    const TCategoryPrinters printers = RolesPrinters();
    // Mirrors the role of each RolesMenu category, so the expected cards are worked out without
    // using the code under test.
    const std::map<int, std::string> roleOf = {{0, "Kitchen A"}, {1, "Kitchen A"}, {2, "Bar A"}, {3, "Kitchen B"}, {4, "Kitchen B"}};
    // A fixed seed makes all 300 rounds draw the same orders on each run, so a failing round can
    // be reproduced by its number.
    std::mt19937 random(50);
    struct TDish {
        TOrderLines lines;
    };
    // A dish is one line from Mains, Drinks or Sides, followed by zero to three extras, each a
    // Sauce (Kitchen A) or a Topping (Kitchen B), item 0 or 1.
    const auto randomDish = [&] {
        TDish dish;
        const int category = std::array{0, 2, 4}[random() % 3];
        dish.lines.push_back({static_cast<std::uint8_t>(category),
                              static_cast<std::uint8_t>(random() % menu[category].items.size()), 0, {}});
        for (std::uint32_t extras = random() % 4; extras > 0; --extras) {
            const int extra = random() % 2 ? 1 : 3;
            dish.lines.push_back({static_cast<std::uint8_t>(extra), static_cast<std::uint8_t>(random() % 2), 0, {}});
        }
        return dish;
    };
    // What a dish must show: its line on its role with every extra, and each extra of another
    // role on that role, naming the dish.
    using TExpected = std::map<std::string, std::multiset<std::string>>;
    // A dish becomes one key on its own role, such as "Burger:Ketchup,Egg,". Each extra from
    // another role adds a key on that role, such as "Egg for Burger". An extra on the dish's own
    // role adds no key of its own. Multisets keep repeated dishes apart.
    const auto expect = [&](const TDish& dish, TExpected& expected) {
        const auto caption = [&](const tordlistitem& line) { return menu[line.category].items[line.item].caption; };
        const std::string role = roleOf.at(dish.lines[0].category);
        std::string text = caption(dish.lines[0]) + ":";
        for (std::size_t i = 1; i < dish.lines.size(); ++i)
            text += caption(dish.lines[i]) + ",";
        expected[role].insert(text);
        for (std::size_t i = 1; i < dish.lines.size(); ++i) {
            if (roleOf.at(dish.lines[i].category) != role)
                expected[roleOf.at(dish.lines[i].category)].insert(caption(dish.lines[i]) + " for " + caption(dish.lines[0]));
        }
    };
    // Each round sends zero to four dishes; if any were sent, one round in three takes one of them
    // back, and zero to four new dishes are added.
    for (int round = 0; round < 300; ++round) {
        std::vector<TDish> sent(random() % 5);
        for (auto& dish : sent)
            dish = randomDish();
        TExpected added;
        TExpected taken;
        std::vector<TDish> now = sent;
        TOrderLines takenBack;
        if (!now.empty() && random() % 3 == 0) {
            const std::size_t gone = random() % now.size();
            expect(now[gone], taken);
            takenBack = now[gone].lines;
            now.erase(now.begin() + static_cast<std::ptrdiff_t>(gone));
        }
        for (std::uint32_t count = random() % 5; count > 0; --count) {
            // A dish taken back and the same item ordered again in its place reads as the item
            // staying with other extras, as its tickets do; such orders are left to the table
            // of cases above.
            TDish dish = randomDish();
            // Lines are compared whole, so the dish is drawn again only when its first line is
            // exactly the taken-back item.
            while (!takenBack.empty() && dish.lines[0] == takenBack[0])
                dish = randomDish();
            expect(dish, added);
            now.push_back(std::move(dish));
        }
        TOrderLines before;
        TOrderLines after;
        for (const auto& dish : sent)
            before.insert(before.end(), dish.lines.begin(), dish.lines.end());
        for (const auto& dish : now)
            after.insert(after.end(), dish.lines.begin(), dish.lines.end());

        std::uint32_t number = PackOrderNumber(4, 0);
        TExpected seenAdded;
        TExpected seenTaken;
        // The text is built in the same shape as in expect. A line with quantity n is counted n
        // times, so merged lines, like several plain fries, still match expectations that were
        // built one dish at a time.
        for (const auto& [role, card] : Cards(before, after, menu, printers, number)) {
            for (const auto& item : card.items) {
                std::string text = item.name + (item.forDish.empty() ? ":" : " for " + item.forDish);
                for (const auto& extra : item.extras)
                    text += extra + ",";
                for (std::uint32_t unit = 0; unit < item.quantity; ++unit)
                    (card.IsCancellation() ? seenTaken : seenAdded)[role].insert(text);
            }
        }
        // ASSERT stops at the first round that differs, and names it.
        ASSERT_EQ(seenAdded, added) << "round " << round;
        ASSERT_EQ(seenTaken, taken) << "round " << round;
    }
}

TEST(KitchenDisplayTest, BumpRecallAndThresholdsSurviveARestart)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + kKitchenDisplayFile;
    // Ids handed out by Add are kept so the restarted display can be checked against them.
    std::uint64_t first = 0, second = 0, bar = 0;
    {
        // The block ends this display's life before a second one opens the same path, so
        // everything the restarted display shows has come from the file.
        TKitchenDisplay display(path);
        first = display.Add("Kitchen A", Card("1", PackOrderNumber(3, 1)));
        // The table text holds a newline and a backslash followed by t, so the file's field
        // escaping must round trip both; the whole card is compared after the restart.
        second = display.Add("Kitchen A", Card("2\nx\\t", kCancellationTicket));
        bar = display.Add("Bar A", Card("3", PackOrderNumber(4, 1)));
        // The id exists, but under Kitchen A; bumping is looked up within the role named.
        EXPECT_FALSE(display.Bump("Bar A", first)) << "a card of another role";
        EXPECT_TRUE(display.Bump("Kitchen A", first));
        EXPECT_TRUE(display.Bump("Kitchen A", second));
        EXPECT_FALSE(display.Bump("Kitchen A", second)) << "bumped twice";
        // Recall brings back the most recently bumped card, second, so after the restart second is
        // open and first stays bumped.
        EXPECT_TRUE(display.Recall("Kitchen A"));
        display.SetThresholds({3, 8});
    }
    TKitchenDisplay restarted(path);
    // Roles come back in name order, not in the order cards were added.
    EXPECT_EQ(restarted.Roles(), (std::vector<std::string>{"Bar A", "Kitchen A"}));
    const TKitchenRoleCards& kitchen = restarted.Cards("Kitchen A");
    ASSERT_EQ(kitchen.open.size(), 1u);
    EXPECT_EQ(kitchen.open[0].id, second);
    // Add assigns the id; with that set, every other field reads back equal to the card as it was
    // built.
    EXPECT_EQ(kitchen.open[0], [&] { auto card = Card("2\nx\\t", kCancellationTicket); card.id = second; return card; }());
    ASSERT_EQ(kitchen.bumped.size(), 1u);
    EXPECT_EQ(kitchen.bumped[0].id, first);
    EXPECT_EQ(restarted.Cards("Bar A").open.front().id, bar);
    EXPECT_EQ(restarted.Thresholds(), (TKitchenAgeThresholds{3, 8}));
    // Recall puts a card back in its old place; a new card never reuses an id.
    restarted.Recall("Kitchen A");
    // The recalled first card goes ahead of second, which was added after it.
    EXPECT_EQ(restarted.Cards("Kitchen A").open.front().id, first);
    // Ids keep rising across the restart: a new card's id is above bar, the largest one given out
    // before.
    EXPECT_GT(restarted.Add("Kitchen A", Card("6", PackOrderNumber(5, 1))), bar);
    EXPECT_FALSE(restarted.Recall("Kitchen A"));
    // A role with no cards has nothing to recall.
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
    // A card record with a field that is not a number, then an item line; both come after the last
    // good byte.
    const std::string damaged = good + "C\tKitchen A\to\tnot a number\n" + "I\t1\tLost\n";
    WriteFileBytes(path, damaged);
    std::vector<std::string> told;
    // The reporter collects what the staff would be told; it is cleared again straight after the
    // constructor, so the callback never outlives told.
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TKitchenDisplay display(path);
    SetDamageReporter({});
    ASSERT_EQ(told.size(), 1u);
    // The message gives the byte offset where the damage starts, which here is the length of the
    // good file.
    EXPECT_NE(told[0].find("damaged at byte " + std::to_string(good.size())), std::string::npos) << told[0];
    // The damaged file is copied whole to the ".damaged" name before anything else is done with
    // it, and the card before the damage is still read.
    EXPECT_EQ(ReadFileBytes(path + ".damaged"), damaged);
    EXPECT_EQ(display.Cards("Kitchen A").open.size(), 1u);
}

TEST(KitchenDisplayTest, ACancellationStrikesItsDishesOnTheOpenCardsOfItsTable)
{
    TScratchFolder folder;
    TKitchenDisplay display(folder.Path() + kKitchenDisplayFile);
    TKitchenCard first = Card("3", PackOrderNumber(1, 2));
    first.items = {{"Fries", 3, {}}, {"Burger", 1, {"Mayo"}}};
    TKitchenCard later = Card("3", PackOrderNumber(1, 4));
    later.items = {{"Fries", 1, {}}};
    TKitchenCard otherTable = Card("4", PackOrderNumber(2, 1));
    otherTable.items = {{"Fries", 5, {}}};
    const std::uint64_t firstId = display.Add("Kitchen", first);
    display.Add("Kitchen", later);
    display.Add("Kitchen", otherTable);
    TKitchenCard cancellation = Card("3", kCancellationTicket);
    // The fries cancellation is worth three, and its burger has Ketchup where the first card's
    // burger has Mayo.
    cancellation.items = {{"Fries", 3, {}}, {"Burger", 1, {"Ketchup"}}};
    display.Add("Kitchen", cancellation);

    const auto& open = display.Cards("Kitchen").open;
    ASSERT_EQ(open.size(), 4u) << "the cancellation is shown too";
    // The newest card of the table first, then the older one; another table's and another
    // dish's lines stay as they were.
    EXPECT_EQ(open[1].items[0].cancelled, 1u);
    EXPECT_EQ(open[0].items[0].cancelled, 2u);
    EXPECT_EQ(open[0].items[1].cancelled, 0u) << "a burger with mayo is not one with ketchup";
    EXPECT_EQ(open[2].items[0].cancelled, 0u);
    EXPECT_TRUE(open[3].IsCancellation());

    // Strike takes a role, a card id and a line index; touching the same line again clears its
    // done mark.
    EXPECT_TRUE(display.Strike("Kitchen", firstId, 1));
    EXPECT_TRUE(display.Cards("Kitchen").open[0].items[1].done);
    EXPECT_FALSE(display.Strike("Kitchen", firstId, 2)) << "no such line";
    EXPECT_FALSE(display.Strike("Bar", firstId, 0)) << "a card of another role";
    EXPECT_TRUE(display.Strike("Kitchen", firstId, 1));
    EXPECT_FALSE(display.Cards("Kitchen").open[0].items[1].done) << "a second touch takes the stroke back";
}

TEST(KitchenDisplayTest, AFileCutAtALineEndIsFoundAndTheFormerFormStillReads)
{
    TScratchFolder folder;
    const std::string path = folder.Path() + kKitchenDisplayFile;
    TKitchenCard card = Card("1", PackOrderNumber(3, 1));
    card.lastNumber = PackOrderNumber(3, 4);
    // Besides name, quantity and extras, both lines fill in the later item fields, and lastNumber
    // differs from number, so the read-back comparison covers every field of a card.
    card.items = {{"Ketchup", 2, {}, "Burger", 1, true}, {"Soup", 1, {"No salt", "Hot"}}};
    {
        TKitchenDisplay display(path);
        display.Add("Kitchen A", card);
        display.Add("Kitchen A", Card("2", PackOrderNumber(3, 5)));
    }
    const std::string whole = ReadFileBytes(path);
    // The first card added to a new file gets id 1.
    card.id = 1;
    EXPECT_EQ(TKitchenDisplay(path).Cards("Kitchen A").open.front(), card) << "every field read back";

    struct TCase {
        const char* name;
        std::string text;
        std::size_t cards;
        bool told;
    };
    // Finds the byte where the second card's record starts, which is table "2" of Kitchen A, open;
    // the earlier form below also shows "b" for a bumped card.
    const std::size_t secondCard = whole.find("C\tKitchen A\to\t2\t");
    // The earlier file form: a header line, a T line whose thresholds 4 and 9 are asserted below,
    // and no END line.
    const std::string firstForm = "ZENTOVA KITCHEN DISPLAY 1\nT\t4\t9\nC\tGrill\to\t7\t769\t46000.25\t8\tTom\n"
                                  "I\t2\tSteak\nE\tRare\nC\tGrill\tb\t6\t-1\t46000\t8\tTom\nI\t1\tSoup\n";
    // Any cut or extra text is reported once, and only the cards before the damage are read. Cut
    // before END, both cards survive; cut before the second card, one survives. An END line whose
    // count does not match the cards is reported, and so is text after END. The earlier form,
    // which never had an END line, is read without a report.
    const TCase cases[] = {
        {"whole", whole, 2, false},
        {"cut before the end line", whole.substr(0, whole.rfind("END")), 2, true},
        {"cut before the second card", whole.substr(0, secondCard), 1, true},
        {"an end line that counts wrong", whole.substr(0, secondCard) + "END\t2\n", 1, true},
        {"a line after the end", whole + "C\tKitchen A\to\t9\t1\t1\t0\t1\tTom\n", 2, true},
        {"the former form, which has no end line", firstForm, 1, false},
    };
    for (const TCase& test : cases) {
        WriteFileBytes(path, test.text);
        std::vector<std::string> told;
        SetDamageReporter([&](const std::string& text) { told.push_back(text); });
        TKitchenDisplay display(path);
        SetDamageReporter({});
        // The earlier form's cards are under the Grill role.
        const std::string role = test.text == firstForm ? "Grill" : "Kitchen A";
        EXPECT_EQ(display.Cards(role).open.size(), test.cards) << test.name;
        EXPECT_EQ(told.size(), test.told ? 1u : 0u) << test.name;
        // Each damaged case leaves a ".damaged" copy behind; removing it keeps that copy from
        // still being there when the next case runs.
        std::filesystem::remove(path + ".damaged");
    }
    WriteFileBytes(path, firstForm);
    const TKitchenDisplay former(path);
    EXPECT_EQ(former.Thresholds(), (TKitchenAgeThresholds{4, 9}));
    const TKitchenCard& steak = former.Cards("Grill").open.front();
    EXPECT_EQ(steak.NumberText(), "3/1");
    EXPECT_EQ(steak.items, (std::vector<TKitchenCardItem>{{"Steak", 2, {"Rare"}}}));
    // The bumped Grill card in the earlier form reads as a cancellation.
    EXPECT_TRUE(former.Cards("Grill").bumped.front().IsCancellation());
}

TEST(KitchenDisplayTest, TheFileIsReplacedNotWrittenThroughALink)
{
    TScratchFolder folder;
    const std::string target = folder.Path() + "elsewhere";
    WriteFileBytes(target, "");
    const std::string path = folder.Path() + kKitchenDisplayFile;
    // The display's path is a link pointing at another, empty file.
    std::filesystem::create_symlink(target, path);
    std::vector<std::string> told;
    SetDamageReporter([&](const std::string& text) { told.push_back(text); });
    TKitchenDisplay display(path);
    display.Add("Kitchen A", Card("1", PackOrderNumber(3, 1)));
    SetDamageReporter({});
    // Writing replaced the path instead of following the link, so the linked file stays empty. The
    // link itself was renamed to the ".damaged" name, and a report was made.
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
        // A role with no setting is printed.
        EXPECT_EQ(modes.Output("Kitchen A"), TKitchenOutput::Printed);
        modes.SetOutput("Kitchen A", TKitchenOutput::Displayed);
        modes.SetOutput("Bar A", TKitchenOutput::Both);
    }
    // The file holds one "mode tab role" line per role, in role order.
    EXPECT_EQ(ReadFileBytes(path), "Both\tBar A\nDisplayed\tKitchen A\n");
    // The line with an unknown mode word still leaves every other role readable, and Grill falls
    // back to Printed.
    WriteFileBytes(path, ReadFileBytes(path) + "Sideways\tGrill\n");
    const TKitchenDisplayModes modes(path);
    EXPECT_EQ(modes.Output("Kitchen A"), TKitchenOutput::Displayed);
    EXPECT_EQ(modes.Output("Bar A"), TKitchenOutput::Both);
    EXPECT_EQ(modes.Output("Grill"), TKitchenOutput::Printed);
}

TEST(KitchenDisplayTest, PrintKitchenPrintsShowsOrBothByRoleAndPrintsWhatTheDisplayCouldNotKeep)
{
    // Records the printer name of each document printed, in order.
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
    // Kitchen A's output changes from case to case, while Bar A is always printed. The last case
    // shows the fallback: when the display cannot keep Kitchen A's ticket, it goes to the Cooker
    // printer as well.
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
        // Only Kitchen A's output follows the case; every other role answers Printed.
        printing.output = [&](const std::string& role) { return role == "Kitchen A" ? test.kitchen : TKitchenOutput::Printed; };
        // Counts the tickets sent to the display; its answer says whether the display kept them.
        printing.display = [&](const std::vector<TKitchenTicket>& tickets) {
            displayed += tickets.size();
            return test.displayKeeps;
        };
        std::uint32_t number = PackOrderNumber(1, 0);
        // One burger (Kitchen A) and one cola (Bar A), so at most one ticket can reach the
        // display.
        PrintKitchen(Order({}), Order(Lines({{0, 0}, {2, 0}})), number, Menu(), Printers(), printing);
        EXPECT_EQ(printer.printed, test.printed) << KitchenOutputText(test.kitchen) << test.displayKeeps;
        EXPECT_EQ(displayed, test.displayed) << KitchenOutputText(test.kitchen) << test.displayKeeps;
    }
}

} // namespace
} // namespace zentova
