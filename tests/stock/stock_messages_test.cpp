// The stock update and stock line messages: their bytes, and what a receiver does with them.
#include "stock/stock_messages.h"
#include "stock/stock_table.h"
#include "stock_fixture.h"

#include <gtest/gtest.h>


namespace zentova {
namespace {

using testing::Batches;
using testing::DoubleBytes;
using testing::Item;
using testing::Quantities;

// The header traced from these bytes is the kind byte, then index 0x0102 written as 0x02 0x01 and
// the batch count 2 written as 0x02 0x00, so both are stored low byte first. An update carries
// differences: the first batch goes from 5 to 2, giving -3. The second batch has no previous
// counterpart and counts from zero, giving 4. Prices and dates always come from the current list.
TEST(StockMessages, LayOutKindIndexCountAndBatches)
{
    const stockprrecarray previous{{5, 1.5, 45000}};
    const stockprrecarray current{{2, 1.5, 45000}, {4, 2.25, 45001}};
    const std::string header{'\x04', '\x02', '\x01', '\x02', '\x00'};
    EXPECT_EQ(StockUpdateMessage(0x0102, current, previous),
              header + DoubleBytes(-3) + DoubleBytes(1.5) + DoubleBytes(45000) + DoubleBytes(4) + DoubleBytes(2.25) + DoubleBytes(45001));
    // A line message carries the current quantities themselves, not differences, under its own
    // kind byte.
    const std::string lineHeader{'\x0F', '\x02', '\x01', '\x02', '\x00'};
    EXPECT_EQ(StockLineMessage(0x0102, current),
              lineHeader + DoubleBytes(2) + DoubleBytes(1.5) + DoubleBytes(45000) +
                  DoubleBytes(4) + DoubleBytes(2.25) + DoubleBytes(45001));
    // With no batches the message is only the five header bytes, and the count is zero.
    EXPECT_EQ(StockLineMessage(7, {}), (std::string{'\x0F', '\x07', '\x00', '\x00', '\x00'}));

    // Decoding gives back the kind, the index and the batches exactly as they were sent.
    const auto decoded = DecodeStockMessage(StockLineMessage(0x0102, current));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (TStockMessage{kStockLineMessage, 0x0102, current}));
}

TEST(StockMessages, OnlyWholeMessagesOfBothKindsDecode)
{
    // Each refused input comes from one well-formed two-batch line message: cut short, given one
    // extra byte, or given a kind byte that is neither of the two kinds.
    const std::string line = StockLineMessage(1, Batches({1, 2}));
    const std::pair<const char*, std::string> refused[] = {
        {"empty", ""},
        {"header cut", line.substr(0, 4)},
        {"batch cut", line.substr(0, line.size() - 1)},
        {"a byte too many", line + '\0'},
        {"another kind", '\x05' + line.substr(1)},
    };
    // A decode succeeds only when the byte count matches exactly the count that the header
    // announces.
    for (const auto& [name, bytes] : refused)
        EXPECT_FALSE(DecodeStockMessage(bytes)) << name;
}

// The helper's batches, as the arithmetic tests check, have price and date j+1 for batch j. The
// received quantities should therefore differ from those prices.
TEST(StockMessages, AReceiverAddsChangesOrTakesQuantitiesAndKeepsItsOwnPrices)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Salt", {1}), Item("Flour", {5, 5, 5})};
    // This is a copy, so the prices and dates from before can be compared after the line message
    // has overwritten the item.
    const stockrec before = stock.Item(1);

    // Another terminal lowered the first batch by 3 while a third raised it by 2.
    ASSERT_TRUE(stock.ReadStockUpdate(StockUpdateMessage(1, Batches({2, 5, 5}), Batches({5, 5, 5}))));
    // Both updates were built against the same {5, 5, 5}, and they are applied as differences. The
    // first gives 5-3=2 and the second gives 2+2=4, which is why concurrent changes from two
    // terminals both survive.
    ASSERT_TRUE(stock.ReadStockUpdate(StockUpdateMessage(1, Batches({7, 5, 5}), Batches({5, 5, 5}))));
    EXPECT_EQ(Quantities(stock.Item(1)), (std::vector<double>{4, 5, 5}));

    // Prices and dates in the message are not taken over; a shorter list shortens the item's.
    stockprrecarray sent{{1, 99, 99}, {2, 98, 98}};
    // A line message sets quantities outright and cuts the item down to the number of batches it
    // carries. Three batches become two.
    ASSERT_TRUE(stock.ReadStockLine(StockLineMessage(1, sent)));
    ASSERT_EQ(stock.Item(1).Batches.size(), 2u);
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(stock.Item(1).Batches[j].Quantity, sent[j].Quantity);
        EXPECT_EQ(stock.Item(1).Batches[j].UnitPrice, before.Batches[j].UnitPrice);
        EXPECT_EQ(stock.Item(1).Batches[j].Received, before.Batches[j].Received);
    }
    // The item's name is untouched by a line message.
    EXPECT_EQ(stock.Item(1).Name, "Flour");
}

// Each reader call runs while the array is initialised, in order, against the same one-item table.
// Its result is then checked afterwards.
TEST(StockMessages, AMessageTheReceiverCannotPlaceIsRefused)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Flour", {5, 5})};
    const stockarray before = stock.Items();
    // Index 1 is past the single item, and three batches are more than the two that Flour holds. A
    // reader given the other kind refuses it. Cutting the update to 10 bytes leaves it incomplete.
    const std::pair<const char*, bool> refused[] = {
        {"item beyond the table", stock.ReadStockLine(StockLineMessage(1, Batches({1})))},
        {"more batches than held", stock.ReadStockLine(StockLineMessage(0, Batches({1, 2, 3})))},
        {"update read as a line", stock.ReadStockLine(StockUpdateMessage(0, Batches({1}), {}))},
        {"line read as an update", stock.ReadStockUpdate(StockLineMessage(0, Batches({1})))},
        {"cut short", stock.ReadStockUpdate(StockUpdateMessage(0, Batches({1}), {}).substr(0, 10))},
    };
    for (const auto& [name, applied] : refused)
        EXPECT_FALSE(applied) << name;
    // No refused message may leave any partial change behind.
    EXPECT_EQ(stock.Items(), before);
}

TEST(StockMessages, TheSendersUseTheTablesBatches)
{
    TStockTable stock;
    stock.MutableItems() = {Item("Flour", {5, 3})};
    std::vector<std::string> sent;
    // The connection is only a callable, so the test captures each outgoing message in order.
    const TStockConnection connection = [&](const std::string& message) { sent.push_back(message); };
    stock.SendStockLineThrough(connection, 0);
    // The batches passed in are the ones to diff against. Against {6}, Flour's {5, 3} yields
    // 5-6=-1 and 3-0=3.
    stock.SendStockUpdateThrough(connection, Batches({6}), 0);
    ASSERT_EQ(sent.size(), 2u);
    // The line sender sends the table's current batches unchanged.
    EXPECT_EQ(sent[0], StockLineMessage(0, Batches({5, 3})));
    const auto update = DecodeStockMessage(sent[1]);
    ASSERT_TRUE(update);
    EXPECT_EQ(update->batches[0].Quantity, -1);
    EXPECT_EQ(update->batches[1].Quantity, 3);
}

// Starting from the same items, the client's hooks record what it sends. The server only reads
// those messages through ReadStockUpdate.
TEST(StockMessages, AClientTakesBackOnTheServerTheChangesItDropsUnsaved)
{
    testing::TStockRecorder clientSide;
    clientSide.client = true;
    TStockTable server;
    // The recorder's client flag decides whether the table sends anything through the hooks.
    // Setting it before the changes makes every change go out.
    TStockTable client(clientSide.Hooks());
    const stockarray original = {Item("Flour", {5, 3}), Item("Sugar", {2}), Item("Oil", {4}), Item("Salt", {1})};
    server.MutableItems() = original;
    client.MutableItems() = original;
    // Feeds every recorded message to the server, and clears the list so that the next delivery
    // does not send a round again. A refused message is ignored, and the rest still go through.
    const auto deliver = [&] {
        for (const std::string& message : clientSide.sent)
            server.ReadStockUpdate(message);
        clientSide.sent.clear();
    };

    // Two rounds of changes, each sent at once; Oil's opens a batch the server cannot place.
    std::vector<TStockChange> changes;
    // StockChanges compares two snapshots of the items. Each round therefore needs its own
    // "before", taken just ahead of that round's edits.
    stockarray before = client.Items();
    client.CreditStock("Flour", TCreditTarget::LastBatch, 0, 1, TSendUpdate::Yes, kNoBatch, 0);
    detarray taken;
    ASSERT_TRUE(client.DebitStock("Sugar", taken, TSendUpdate::Yes, 1.5));
    // A price of 9.5 matches no Oil batch, so the client opens a second batch. The server, holding
    // only one Oil batch, cannot place that update.
    client.CreditStock("Oil", TCreditTarget::Chosen, 9.5, 2, TSendUpdate::Yes, kNoBatch, 0);
    changes = StockChanges(before, client.Items());
    // Taking "before" again makes the second round's diff hold only the 0.5 credit to Flour. Flour
    // therefore appears twice in the change list, at indices 0 and 0.
    before = client.Items();
    client.CreditStock("Flour", TCreditTarget::LastBatch, 0, 0.5, TSendUpdate::Yes, kNoBatch, 0);
    for (TStockChange& change : StockChanges(before, client.Items()))
        changes.push_back(std::move(change));
    deliver();
    std::vector<std::size_t> changed;
    for (const TStockChange& change : changes)
        changed.push_back(change.index);
    EXPECT_EQ(changed, (std::vector<std::size_t>{0, 1, 2, 0}));
    // On the server, Flour becomes 3+1+0.5=4.5 in its last batch and Sugar becomes 2-1.5=0.5. Oil
    // is not checked here, because its change was refused.
    EXPECT_EQ(Quantities(server.Item(0)), (std::vector<double>{5, 4.5}));
    EXPECT_EQ(Quantities(server.Item(1)), (std::vector<double>{0.5}));

    // The client throws its edits away first. SendUndoToServer then sends the reversal of each
    // recorded change, and the server returns to the original quantities for all four items.
    client.MutableItems() = original;
    client.SendUndoToServer(changes);
    deliver();
    for (std::size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(Quantities(server.Item(i)), Quantities(original[i])) << original[i].Name;

    // A terminal that is no client has told nobody.
    clientSide.client = false;
    // With the client flag off, the undo sends nothing, even though there are changes to undo.
    client.SendUndoToServer(changes);
    EXPECT_TRUE(clientSide.sent.empty());
}

} // namespace
} // namespace zentova
