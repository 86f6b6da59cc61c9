// First-in-first-out debit and credit, name lookup, re-listing, the inventory list and the
// updates a client sends.
#include "stock/stock_messages.h"
#include "stock/stock_snapshot.h"
#include "stock/stock_table.h"
#include "stock_fixture.h"

#include "common/date_time.h"

#include <gtest/gtest.h>

#include <functional>

namespace zentova {
namespace {

using testing::Batches;
using testing::Item;
using testing::Quantities;
using testing::TStockRecorder;

// A fixed "now" for the clock, and an explicit received date for the credits below.
constexpr double kDay = 45000.5;

struct TArithmeticCase {
    const char* name;
    std::vector<double> before;
    bool negativeStock;
    // The operation on the item "Flour"; returns the debit's result (true for credits).
    std::function<bool(TStockTable&, detarray&)> operation;
    std::vector<double> after;
    bool result;
    // Debits only: what each batch gave.
    std::vector<double> amounts;
};

bool Debit(TStockTable& stock, detarray& amounts, double quantity)
{
    return stock.DebitStock("Flour", amounts, TSendUpdate::No, quantity);
}

auto DebitOf(double quantity)
{
    return [quantity](TStockTable& stock, detarray& amounts) { return Debit(stock, amounts, quantity); };
}

// Defaults: no batch index, price 0 and received date 0. So the target is chosen only by the
// TCreditTarget, unless the case sets a batch or a price.
auto CreditOf(double quantity, TCreditTarget target, std::int16_t batch = kNoBatch, double price = 0)
{
    return [=](TStockTable& stock, detarray&) {
        stock.CreditStock("Flour", target, price, quantity, TSendUpdate::No, batch, 0);
        return true;
    };
}

TEST(StockArithmetic, DebitAndCreditFollowTheBatches)
{
    // Worked case: debiting 3 from [2, 5] takes the first batch's 2 and then 1 from the next,
    // leaving [0, 4]. A debit that cannot be covered fails and leaves the quantities alone. The
    // amounts still list what each batch could give. With negative stock allowed, only the last
    // batch goes below zero, and only if it was positive.
    const TArithmeticCase cases[] = {
        {"3 from [2, 5]", {2, 5}, false, DebitOf(3), {0, 4}, true, {2, 1}},
        {"10 from [2, 5], negative stock off", {2, 5}, false, DebitOf(10), {2, 5}, false, {2, 5}},
        {"10 from [2, 5], negative stock on", {2, 5}, true, DebitOf(10), {0, -3}, true, {2, 8}},
        {"1 from [0], negative stock on", {0}, true, DebitOf(1), {0}, false, {0}},
        {"1 from [-3], negative stock on", {-3}, true, DebitOf(1), {-3}, false, {0}},
        {"a batch at zero is passed over", {0, 2, 5}, false, DebitOf(3), {0, 0, 4}, true, {0, 2, 1}},
        {"only the last batch goes below zero", {2, 1}, true, DebitOf(4), {0, -1}, true, {2, 2}},
        {"a last batch at zero is not debited below it", {2, 0}, true, DebitOf(3), {2, 0}, false, {2, 0}},
        {"an item without batches", {}, true, DebitOf(1), {}, false, {}},
        {"nothing from nothing", {}, false, DebitOf(0), {}, true, {}},
        {"exactly all", {0.1, 0.2}, false, DebitOf(0.3), {0, 0}, true, {0.1, 0.2}},
        {"credit 4 into [-3, 0] to the last batch", {-3, 0}, false, CreditOf(4, TCreditTarget::LastBatch), {0, 1}, true, {}},
        {"a hole takes the whole credit", {-3, 0}, false, CreditOf(2, TCreditTarget::LastBatch), {-1, 0}, true, {}},
        {"credit into a batch by index", {1, 2}, false, CreditOf(2, TCreditTarget::Chosen, 0), {3, 2}, true, {}},
        {"an index beyond the batches means the last", {1, 2}, false, CreditOf(2, TCreditTarget::Chosen, 7), {1, 4}, true, {}},
        {"credit by price to the cent", {1, 2, 3}, false, CreditOf(5, TCreditTarget::Chosen, kNoBatch, 2.004), {1, 7, 3}, true, {}},
        {"a price without a batch opens one", {1}, false, CreditOf(5, TCreditTarget::Chosen, kNoBatch, 9.5), {1, 5}, true, {}},
        {"to the last batch of an item without batches", {}, false, CreditOf(5, TCreditTarget::LastBatch), {5}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own recorder and table, so the negative-stock setting of one case
        // does not carry over to the next.
        TStockRecorder recorder;
        recorder.negativeStock = c.negativeStock;
        TStockTable stock(recorder.Hooks());
        stock.MutableItems() = {Item("Sugar", {9}), Item("Flour", c.before)};
        // The 42 is stale content. The expected amounts show that a debit replaces the whole list.
        detarray amounts{42};
        EXPECT_EQ(c.operation(stock, amounts), c.result);
        const auto after = Quantities(stock.Item(1));
        ASSERT_EQ(after.size(), c.after.size());
        for (std::size_t j = 0; j < after.size(); ++j)
            EXPECT_NEAR(after[j], c.after[j], 1e-9) << j;
        // Amounts are checked for debits, and also whenever no batches remain. In that second case
        // the stale 42 must have been cleared.
        if (!c.amounts.empty() || c.after.empty()) {
            ASSERT_EQ(amounts.size(), c.amounts.size());
            for (std::size_t j = 0; j < amounts.size(); ++j)
                EXPECT_NEAR(amounts[j], c.amounts[j], 1e-9) << j;
        }
        // Prices and dates of existing batches never change.
        for (std::size_t j = 0; j < c.before.size() && j < after.size(); ++j) {
            EXPECT_EQ(stock.Item(1).Batches[j].UnitPrice, double(j + 1));
            EXPECT_EQ(stock.Item(1).Batches[j].Received, double(j + 1));
        }
        // Sugar sits before Flour to show that the lookup finds item 1, and that no other item is
        // touched.
        EXPECT_EQ(Quantities(stock.Item(0)), std::vector<double>{9});
    }
}

TEST(StockArithmetic, AnOpenedBatchIsPricedToTheCentAndDatedNowOrAsReceived)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Flour", {})};
    const TFixedClock clock(kDay);
    // The received date 0 means "now": a price of 1.234 opens a batch at 1.23 dated kDay.
    stock.CreditStock("Flour", TCreditTarget::Chosen, 1.234, 2, TSendUpdate::No, kNoBatch, 0);
    // A given received date is used for the opened batch instead of now.
    stock.CreditStock("Flour", TCreditTarget::Chosen, 3, 1, TSendUpdate::No, kNoBatch, 44000.25);
    const auto& batches = stock.Item(0).Batches;
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], (stockprrec{2, 1.23, kDay}));
    EXPECT_EQ(batches[1], (stockprrec{1, 3, 44000.25}));
}

TEST(StockArithmetic, ReceivedReDatesTheTargetBatchOnly)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Flour", {-1, 1})};
    // The hole -1 takes 1 of the 3 and keeps its old date. The last batch takes the remaining 2
    // and is re-dated to kDay.
    stock.CreditStock("Flour", TCreditTarget::LastBatch, 0, 3, TSendUpdate::No, kNoBatch, kDay);
    EXPECT_EQ(Quantities(stock.Item(0)), (std::vector<double>{0, 3}));
    EXPECT_EQ(stock.Item(0).Batches[0].Received, 1);
    EXPECT_EQ(stock.Item(0).Batches[1].Received, kDay);
}

TEST(StockLookup, CutsAtTheFirstDashAndIgnoresCase)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Sugar", {1}), Item("Flour", {5}), Item("Flour", {7})};
    stock.MutableItems()[0].Listed = 0;
    // Sugar is unlisted yet still found, so the lookup ignores listing. The two Flour items
    // resolve to the first one, index 1. Only the text before " - " counts, and the case is
    // ignored. A partial name, a name without the separator, or a leading dash matches nothing.
    const std::pair<const char*, std::optional<std::size_t>> cases[] = {
        {"Flour - 2.5kg", 1}, {"FLOUR", 1}, {"flour", 1}, {"Sugar", 0}, {"Sugar - 1units", 0},
        {"Flou", std::nullopt}, {"Flour 2.5kg", std::nullopt}, {"-Flour", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(stock.FindStock(name), expected) << name;
    EXPECT_EQ(StockLookupName("Flour - 2.5kg"), "Flour");
    // As the expected values show, a dash with no spaces around it gives an empty lookup name. The
    // sales filter instead strips the dash.
    EXPECT_EQ(StockLookupName("A-B"), "");
    EXPECT_EQ(SalesStockFilter("Half-and-half"), "Halfandhalf");
}

TEST(StockLookup, DirectChangesAndRestoredSnapshotsNeverMisleadIt)
{
    TStockTable stock;
    // The reference is held across the lookups. Whatever lookup the table keeps must still reflect
    // edits made through it.
    auto& items = stock.MutableItems();
    items = {Item("Sugar", {1}), Item("Flour", {5})};
    ASSERT_EQ(stock.FindStock("flour"), 1u);
    // A change through a reference held from before the lookup.
    items[1].Name = "Rye";
    EXPECT_EQ(stock.FindStock("Flour"), std::nullopt);
    EXPECT_EQ(stock.FindStock("RYE"), 1u);
    {
        // The snapshot taken before AppendItem is restored. Yeast must then be gone, and Malt can
        // take the freed index 2 without Yeast still matching it.
        TStockSnapshot snapshot(stock);
        EXPECT_EQ(stock.AppendItem("Yeast"), 2u);
        EXPECT_EQ(stock.FindStock("yeast"), 2u);
        snapshot.Restore();
    }
    EXPECT_EQ(stock.FindStock("Yeast"), std::nullopt);
    EXPECT_EQ(stock.AppendItem("Malt"), 2u);
    EXPECT_EQ(stock.FindStock("Yeast"), std::nullopt);
    EXPECT_EQ(stock.FindStock("malt"), 2u);
}

TEST(StockLookup, AMissingNameIsOutOfStockAndIgnoredByACredit)
{
    TStockRecorder recorder;
    recorder.client = true;
    TStockTable stock(recorder.Hooks());
    stock.MutableItems() = {Item("Flour", {5})};
    // The debit of an unknown name fails and empties the amounts.
    detarray amounts{1, 2};
    EXPECT_FALSE(stock.DebitStock("Salt", amounts, TSendUpdate::Yes, 1));
    EXPECT_TRUE(amounts.empty());
    // A credit to an unknown name changes nothing and sends nothing, even for a client that asked
    // to send.
    stock.CreditStock("Salt - 1g", TCreditTarget::LastBatch, 0, 1, TSendUpdate::Yes, kNoBatch, 0);
    EXPECT_EQ(stock.Items(), (stockarray{Item("Flour", {5})}));
    EXPECT_TRUE(recorder.sent.empty());
}

TEST(StockListing, ACreditThatGivesStockListsTheItemAgain)
{
    TStockTable stock;
    // Flour at 0 and Salt at -2 are unlisted. After the refresh only Sugar appears in the
    // inventory list.
    stock.MutableItems() = {Item("Flour", {0}), Item("Salt", {-2}), Item("Sugar", {1})};
    stock.MutableItems()[0].Listed = 0;
    stock.MutableItems()[1].Listed = 0;
    stock.RefreshStock();
    ASSERT_EQ(stock.InventoryList().Count(), 1u);

    // Filling the hole leaves Salt at zero: still deleted.
    stock.CreditStock("Salt", TCreditTarget::LastBatch, 0, 2, TSendUpdate::No, kNoBatch, 0);
    EXPECT_EQ(stock.Item(1).Listed, 0);
    stock.CreditStock("Flour", TCreditTarget::LastBatch, 0, 2, TSendUpdate::No, kNoBatch, 0);
    EXPECT_EQ(stock.Item(0).Listed, 1);
    // Entries follow stock order. Each row also carries the item's stock index, so list row 1 maps
    // back to stock index 2 (Sugar).
    const std::vector<TInventoryList::TEntry> expected{{"Flour", 0}, {"Sugar", 2}};
    EXPECT_EQ(stock.InventoryList().Entries(), expected);
    EXPECT_EQ(stock.InventoryList().data(stock.InventoryList().index(1), TInventoryList::kStockIndexRole).toInt(), 2);
}

TEST(StockListing, TheSelectionStaysWhileTheItemIsListed)
{
    TStockRecorder recorder;
    TStockTable stock(recorder.Hooks());
    // With no items, the check returns false and shows the fixed message under the caller's title.
    EXPECT_FALSE(stock.CheckInventoryInit("Cannot Add Material"));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].first,
              "There are no inventory items,\r\n please create one in the Inventory Master File.");
    EXPECT_EQ(recorder.messages[0].second, "Cannot Add Material");

    stock.MutableItems() = {Item("Flour", {1}), Item("Salt", {1})};
    stock.RefreshStock();
    EXPECT_TRUE(stock.CheckInventoryInit("Cannot Add Material"));
    stock.SelectListedItem("SALT");
    EXPECT_EQ(stock.SelectedItem(), 1u);
    // A refresh keeps the selection while Salt stays listed.
    stock.RefreshStock();
    EXPECT_EQ(stock.SelectedItem(), 1u);
    stock.MutableItems()[1].Listed = 0;
    stock.RefreshStock();
    // Unlisting Salt clears the selection, and it cannot then be selected by name.
    EXPECT_EQ(stock.SelectedItem(), std::nullopt);
    stock.SelectListedItem("Salt");
    EXPECT_EQ(stock.SelectedItem(), std::nullopt);
}

TEST(StockUpdates, AClientSendsTheChangeOfEveryBatch)
{
    struct TCase {
        const char* name;
        bool client;
        TSendUpdate send;
        double debit;
        std::vector<double> changes; // empty: nothing sent
    };
    const TCase cases[] = {
        {"a debit", true, TSendUpdate::Yes, 3, {-2, -1}},
        {"a failed debit sends no change", true, TSendUpdate::Yes, 10, {0, 0}},
        {"not asked to send", true, TSendUpdate::No, 3, {}},
        {"not a client", false, TSendUpdate::Yes, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStockRecorder recorder;
        recorder.client = c.client;
        TStockTable stock(recorder.Hooks());
        stock.MutableItems() = {Item("Salt", {1}), Item("Flour", {2, 5})};
        detarray amounts;
        stock.DebitStock("Flour", amounts, c.send, c.debit);
        if (c.changes.empty()) {
            EXPECT_TRUE(recorder.sent.empty());
            continue;
        }
        ASSERT_EQ(recorder.sent.size(), 1u);
        const auto message = DecodeStockMessage(recorder.sent[0]);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->kind, kStockUpdateMessage);
        EXPECT_EQ(message->index, 1);
        ASSERT_EQ(message->batches.size(), 2u);
        for (std::size_t j = 0; j < 2; ++j) {
            EXPECT_EQ(message->batches[j].Quantity, c.changes[j]);
            EXPECT_EQ(message->batches[j].UnitPrice, double(j + 1));
        }
    }
}

TEST(StockUpdates, ACreditSendsItsChangeIncludingAnOpenedBatch)
{
    TStockRecorder recorder;
    recorder.client = true;
    TStockTable stock(recorder.Hooks());
    stock.MutableItems() = {Item("Flour", {-1})};
    // Price 4 matches no batch. The -1 hole takes 1 and a new batch gets the remaining 2, so the
    // update carries both changes, including the batch the receiver does not yet have.
    stock.CreditStock("Flour", TCreditTarget::Chosen, 4, 3, TSendUpdate::Yes, kNoBatch, 0);
    ASSERT_EQ(recorder.sent.size(), 1u);
    const auto message = DecodeStockMessage(recorder.sent[0]);
    ASSERT_TRUE(message);
    ASSERT_EQ(message->batches.size(), 2u);
    EXPECT_EQ(message->batches[0].Quantity, 1);
    EXPECT_EQ(message->batches[1].Quantity, 2);
}

} // namespace
} // namespace zentova
