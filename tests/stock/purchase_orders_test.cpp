// Purchase orders: placing with its checks and numbers, receiving into stock with the history
// and the goods-received notes, a visit undone by "Don't Save", and a receipt that is whole or
// undone after the program is killed at any of its writes.
#include "stock/purchase_orders.h"
#include "stock/receipt_journal.h"
#include "stock/stock_file.h"
#include "stock/stock_receiving.h"
#include "stock/suppliers.h"
#include "stock_fixture.h"

#include "common/exception.h"
#include "common/number_locale.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace zentova {
namespace {

using testing::Item;
using testing::ReadFileBytes;
using testing::TStockFolder;
using testing::WriteFileBytes;

constexpr double kNow = 45100.5;

class PurchaseOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stockrec cola = Item("Cola", {}, 6);
        cola.Supplier = "Drinks Ltd";
        // Twenty-four measure units to a case: an order of 3 cases at 120 books 72 units at 120 /
        // 24 = 5 each, as the receiving tests check.
        cola.OrderUnitSize = 24;
        stockrec lemons = Item("Lemons", {}, 6);
        // Lemons name the supplier in lower case, yet SupplierItems finds them under "DRINKS LTD"
        // until they are unlisted, so supplier names compare without regard to case.
        lemons.Supplier = "drinks ltd";
        stockrec flour = Item("Flour", {}, 1);
        flour.Supplier = "Mill";
        m_stock.MutableItems() = {cola, lemons, flour};
        m_stock.RefreshStock();
        // Saved as SCN so the tests that read the stock file back start from these three items.
        m_stock.SaveStock("SCN");
        // Only the first supplier has details; GetVendorString of it is the vendor block a placed
        // order keeps.
        m_supermen.suppliers = {{"Drinks Ltd", "1 Quay", "Ann", "555", "", "a@d.example"}, {"Mill", "", "", "", "", ""}};
        m_supermen.store.name = "Corner Cafe";
        m_supermen.billing.name = "Cafe Holdings";
        // Built with an explicit length so the embedded zero byte stays part of the four-byte
        // picture.
        m_supermen.endPicture = std::string("BM\0\1", 4);
        // A registered 15 percent rate gives a subtotal of 362.50 a VAT of 54.38 in the totals
        // test.
        m_settings.Record().vatRate = 15;
        m_settings.Record().registeredForVat = true;
        m_settings.Record().vatDisplayName = "VAT";
    }

    TPurchaseOrderParts Parts()
    {
        TPurchaseOrderParts parts;
        parts.stock = &m_stock;
        parts.purchases = &m_purchases;
        parts.supermen = &m_supermen;
        parts.settings = &m_settings;
        parts.menuVersion = [] { return 7u; };
        // Each alert is kept as "title: text", the form the tests search for, e.g. "Form Error:
        // Inventory Item Lemons ...".
        parts.alert = [this](const std::string& text, const std::string& title) { m_alerts.push_back(title + ": " + text); };
        return parts;
    }

    // An order of `cases` cases of cola at `price` each.
    TNewOrderForm ColaOrder(const std::string& cases = "3", const std::string& price = "120")
    {
        TNewOrderForm form = NewOrderForm("Drinks Ltd", kNow);
        // Stock item 0, cola, replaces the one empty line a new form starts with.
        form.lines[0] = {0, cases, price};
        return form;
    }

    static TTransArray ReadAll(const std::string& code)
    {
        TTransReadOptions options;
        // The widest look-back, so every record in the file is read whatever its date.
        options.lookBackDays = 0xFFFFFFFFu;
        return ReadTransArray(code, options);
    }

    // Two pending orders, the first of cola and lemons; returns what puts the files and the
    // table back as they are then.
    std::function<void()> TwoOrdersToReceive()
    {
        {
            // A visit of its own, ended with End(false), so order 1 (3 cases of cola and 4 lemons
            // at 2) and order 2 (1 case of cola) are in the pending file before its bytes are
            // copied.
            TPurchaseOrders orders(Parts());
            orders.Begin();
            TNewOrderForm form = ColaOrder();
            form.lines.push_back({1, "4", "2"});
            orders.PlaceOrder(form);
            orders.PlaceOrder(ColaOrder("1"));
            orders.End(false);
        }
        // Every file in the dynamic folder is copied as it stands with the two orders pending.
        const std::string folder = DynamicDir();
        std::map<std::string, std::string> start;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            start[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
        // The snapshot is captured by value so it outlives this call; the lambda still uses this,
        // so it must not outlive the fixture.
        return [this, folder, start, stock = m_stock.Items()] {
            // Files made after the snapshot are deleted and every snapshot file is rewritten, so
            // both the files a receipt creates and those it rewrites are put back.
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (!start.contains(entry.path().filename().string()))
                    std::filesystem::remove(entry.path());
            for (const auto& [name, bytes] : start)
                WriteFileBytes(folder + name, bytes);
            // The in-memory table goes back too, since a receipt changes it as well as SCN.
            m_stock.MutableItems() = stock;
        };
    }
    // Calls `written` after each write of a receipt: its steps, and each stock purchase before
    // the stock save that follows it.
    void OnEveryWrite(TPurchaseOrderParts& parts, const std::function<void()>& written)
    {
        // Each named receipt step counts as one write.
        parts.receiptStep = [written](const std::string&) { written(); };
        // The append is replaced so the hook runs only after AddTransDirect has written the
        // record; a throw or kill in the hook therefore lands between that append and the stock
        // save that follows.
        m_purchases.SetAppend([written](const transrec& record, const std::string& code, std::uint32_t counter) {
            AddTransDirect(record, code, counter);
            written();
        });
    }
    // The first of TwoOrdersToReceive received, once, in every file and in the table.
    void ExpectFirstReceived()
    {
        // Only order 2 is still pending, so order 1 was received and taken out once.
        ASSERT_EQ(ReadAll("PDF").size(), 1u);
        EXPECT_EQ(ReadAll("PDF")[0].number, 2u);
        EXPECT_EQ(ReadAll("RCV").size(), 1u);
        EXPECT_EQ(ReadAll("PHF").size(), 1u);
        // One stock purchase per line of order 1: cola and lemons.
        EXPECT_EQ(ReadAll("SPT").size(), 2u);
        // 3 cases of 24 give 72 units of cola; the lemons line adds 4.
        EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(0)), 72);
        EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(1)), 4);
    }
    // No file holds anything of a receipt, and the table is `stock`.
    void ExpectNothingReceived(const stockarray& stock)
    {
        // Both orders still pending, and none of the receipt's records in the received, history or
        // purchase files.
        EXPECT_EQ(ReadAll("PDF").size(), 2u);
        EXPECT_TRUE(ReadAll("RCV").empty());
        EXPECT_TRUE(ReadAll("PHF").empty());
        EXPECT_TRUE(ReadAll("SPT").empty());
        // Compared with the table taken before any receipt was tried.
        EXPECT_EQ(m_stock.Items(), stock);
    }

    // Declared first, so it is constructed before and destroyed after every other member.
    TStockFolder m_folder;
    // Built from kNow, the same time the order forms are given.
    const TFixedClock m_clock{kNow};
    TStockTable m_stock;
    TStockPurchases m_purchases;
    tsupermen m_supermen;
    TSettings m_settings;
    std::vector<std::string> m_alerts;
};

TEST_F(PurchaseOrdersTest, ALineShowsMeasureUnitsAndTotalOnceItHasAnItem)
{
    // A point decimal separator for the expected texts, for the length of this test.
    const TNumberLocaleGuard locale('.');
    // A line with no item shows nothing, whatever its units and price.
    EXPECT_EQ(OrderLineTexts(m_stock, {std::nullopt, "3", "120"}), (TOrderLineTexts{}));
    // 3 cases × 24 = 72 measure units; 3 × 120 = 360.
    EXPECT_EQ(OrderLineTexts(m_stock, {0, "3", "120"}), (TOrderLineTexts{"72", "360"}));
    // 0.333333 × 24 = 7.999992 shows as 7.99999, and 0.333333 × 1 = 0.333333 as 0.33333: five
    // decimals.
    EXPECT_EQ(OrderLineTexts(m_stock, {0, "0.333333", "1"}), (TOrderLineTexts{"7.99999", "0.33333"}));

    TNewOrderForm form = ColaOrder();
    form.lines.push_back({1, "2", "1.25"});
    form.lines.push_back({std::nullopt, "5", "100"});
    // 3 × 120 + 2 × 1.25 = 362.5; the line without an item adds nothing.
    EXPECT_DOUBLE_EQ(form.Subtotal(m_stock), 362.5);

    struct Case {
        bool registered;
        TOrderTotalTexts texts;
    };
    // Registered, 15 percent of 362.50 is 54.375, shown 54.38, and the total 416.875 shows as
    // 416.88; unregistered, the VAT reads N/A and the total is the subtotal.
    for (const Case& c : {Case{true, {"362.50", "54.38", "416.88"}}, Case{false, {"362.50", "N/A", "362.50"}}}) {
        TVatSettings vat = VatSettingsOf(m_settings.Record());
        vat.registered = c.registered;
        EXPECT_EQ(OrderTotalTexts(362.5, vat), c.texts) << c.registered;
    }
}

TEST_F(PurchaseOrdersTest, ANewOrderHasTheSuppliersListedItemsAndOneEmptyLineAndAtMostTenLines)
{
    // With lemons unlisted, cola is the supplier's only item, and "DRINKS LTD" still matches
    // "Drinks Ltd".
    m_stock.MutableItems()[1].Listed = 0;
    EXPECT_EQ(SupplierItems(m_stock, "DRINKS LTD"), (std::vector<std::size_t>{0}));

    TNewOrderForm form = NewOrderForm("Drinks Ltd", kNow);
    // Defaults: 30 days' terms and both dates the short date of kNow.
    EXPECT_EQ(form.terms, "30 days");
    EXPECT_EQ(form.orderDate, ShortDateText(kNow));
    EXPECT_EQ(form.deliveryDate, form.orderDate);
    EXPECT_FALSE(form.orderDate.empty());
    ASSERT_EQ(form.lines.size(), 1u);
    // The form starts with one line, so nine adds succeed and the next is refused at
    // kMaxOrderLines.
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(form.AddLine());
    EXPECT_FALSE(form.AddLine());
    EXPECT_EQ(form.lines.size(), kMaxOrderLines);
}

TEST_F(PurchaseOrdersTest, PlacingStopsAtTheFirstFaultyLine)
{
    struct Case {
        std::vector<TOrderFormLine> lines;
        std::optional<TOrderLineFault> fault;
    };
    const std::vector<Case> cases = {
        {{{0, "3", "120"}, {1, "1", "0"}}, std::nullopt},
        {{{0, "3", "120"}, {std::nullopt, "", ""}}, TOrderLineFault{1, kItemColumn, "Line Item 2 has no item type specified."}},
        {{{0, "", "120"}}, TOrderLineFault{0, kOrderUnitsColumn,
                                           "Line Item 1 has either a zero order unit quantity or no order unit quantity specified."}},
        {{{0, "0.0000001", ""}}, TOrderLineFault{0, kOrderUnitsColumn,
                                                 "Line Item 1 has either a zero order unit quantity or no order unit quantity specified."}},
        {{{0, "1", "5"}, {0, "2", ""}, {std::nullopt, "", ""}},
         TOrderLineFault{1, kOrderPriceColumn, "Line Item 2 has no order unit price specified."}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        TNewOrderForm form = NewOrderForm("Drinks Ltd", kNow);
        form.lines = cases[i].lines;
        EXPECT_EQ(PlaceOrderCheck(form), cases[i].fault) << i;
    }
}

TEST_F(PurchaseOrdersTest, APlacedOrderKeepsSupplierDetailsLinesAndVatAndTakesTheNextNumber)
{
    TPurchaseOrders orders(Parts());
    orders.Begin();

    TNewOrderForm form = ColaOrder();
    form.other = "Back door";
    // A preview with TCommit::No shows the number the order would take without moving the counter.
    const transrec preview = orders.CurrentNPO(form, TCommit::No, kNow);
    EXPECT_EQ(preview.number, 1u);
    EXPECT_EQ(orders.Counter(), 0u);

    // Placing takes that number and stamps the order with kNow, the supplier's name as header and
    // the current VAT settings.
    orders.PlaceOrder(form);
    ASSERT_EQ(orders.Pending().size(), 1u);
    const transrec& placed = orders.Pending()[0];
    EXPECT_EQ(placed.number, 1u);
    EXPECT_EQ(placed.dateTime, kNow);
    EXPECT_EQ(placed.receiptHeader, "Drinks Ltd");
    EXPECT_EQ(placed.vatName, "VAT");
    EXPECT_TRUE(placed.registeredForVat);
    EXPECT_EQ(placed.VatRules(), CurrentVATRules(VatSettingsOf(m_settings.Record())));
    // The details are kept in this order: billing, store, vendor, end picture, both dates, terms,
    // other.
    EXPECT_EQ(OrderDetails(placed),
              (std::vector<std::string>{GetStoreRecString(m_supermen.billing), GetStoreRecString(m_supermen.store),
                                        GetVendorString(m_supermen.suppliers[0]), m_supermen.endPicture,
                                        form.orderDate, form.deliveryDate, "30 days", "Back door"}));
    ASSERT_EQ(placed.order.lines.size(), 1u);
    // A placed order's line value is 0.
    EXPECT_EQ(placed.order.lines[0].value, 0);
    // 3 cases, 72 measure units, 120 a case.
    EXPECT_EQ(OrderLineValues(placed.order.lines[0]), (TOrderLineValues{3, 72, 120}));

    // End(false) keeps the visit, writing the order to the pending file.
    orders.End(false);
    EXPECT_EQ(ReadAll("PDF").size(), 1u);
}

TEST_F(PurchaseOrdersTest, DetailsTooLongForTheFileLeaveOutThePictureThenShortenTheLongestText)
{
    struct Case {
        std::size_t picture;
        std::size_t address;
        std::size_t keptPicture;
    };
    // A 60000-byte picture fits and is kept; 70000 bytes do not, so the picture is left out; with
    // a 65530-byte address the details are still too long without it, so the store's block, the
    // longest text, is shortened as well.
    for (const Case& c : {Case{60000, 10, 60000}, Case{70000, 10, 0}, Case{70000, 65530, 0}}) {
        SCOPED_TRACE(c.picture);
        m_supermen.endPicture = std::string(c.picture, 'p');
        m_supermen.store.address = std::string(c.address, 'a');
        TNewOrderForm form = ColaOrder();
        form.other = "Back door";
        TPurchaseOrders orders(Parts());
        orders.Begin();
        orders.PlaceOrder(form);
        const transrec& placed = orders.Pending()[orders.Pending().size() - 1];
        // The joined details must fit within 65535 bytes.
        EXPECT_LE(placed.user.size(), 65535u);
        const auto details = OrderDetails(placed);
        EXPECT_EQ(details[kEndPictureDetail].size(), c.keptPicture);
        EXPECT_EQ(details[kOtherDetail], "Back door");
        EXPECT_EQ(details[kTermsDetail], "30 days");
        EXPECT_EQ(details[kVendorDetail], GetVendorString(m_supermen.suppliers[0]));
        // Only the store's block, the longest, is shortened.
        EXPECT_EQ(details[kStoreDetail].size() < c.address, c.address > 65000);
        orders.End(false);
    }
}

TEST_F(PurchaseOrdersTest, ReceivingBooksThePricePerMeasureUnitAndFilesTheOrderAsPlacedAndAsReceived)
{
    struct Case {
        double receivedCases;
        double stockUnits;
        double lineTotal;
    };
    // All 3 cases received, then only 2: stock gets 72 or 48 units, and the line total becomes 3 ×
    // 120 or 2 × 120.
    for (const Case& c : {Case{3, 72, 360}, Case{2, 48, 240}}) {
        SCOPED_TRACE(c.receivedCases);
        // Cleared so each round's receipt makes the only cola batch.
        m_stock.MutableItems()[0].Batches.clear();
        TPurchaseOrders orders(Parts());
        orders.Begin();
        orders.PlaceOrder(ColaOrder());
        const std::size_t last = orders.Pending().size() - 1;
        // A copy of the order as placed, taken before its received units are changed.
        const transrec asPlaced = orders.Pending()[last];

        SetReceivedOrderUnits(orders.PendingOrder(last), 0, c.receivedCases, m_stock);
        EXPECT_DOUBLE_EQ(OrderSubtotal(orders.Pending()[last]), c.lineTotal);
        // The as-placed copy is passed in, and the history file keeps the ordered quantities from
        // it, as checked below.
        orders.ReceiveOrder(last, asPlaced);
        orders.End(false);

        const auto& batches = m_stock.Item(0).Batches;
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_DOUBLE_EQ(batches[0].Quantity, c.stockUnits);
        // 120 a case over 24 units a case gives 5 per measure unit.
        EXPECT_DOUBLE_EQ(batches[0].UnitPrice, 5.0);
        const TTransArray purchases = ReadAll("SPT");
        ASSERT_FALSE(purchases.empty());
        // The stock purchase record keeps the item name as its header, the units in tendered and
        // the unit price in gratuity.
        EXPECT_EQ(purchases[purchases.size() - 1].receiptHeader, "Cola");
        EXPECT_DOUBLE_EQ(purchases[purchases.size() - 1].tendered, c.stockUnits);
        EXPECT_DOUBLE_EQ(purchases[purchases.size() - 1].gratuity, 5.0);

        const TTransArray received = ReadAll("RCV");
        const TTransArray history = ReadAll("PHF");
        ASSERT_FALSE(received.empty());
        ASSERT_FALSE(history.empty());
        // The received file holds the received quantities, while the history file keeps the order
        // as placed whatever was received.
        EXPECT_EQ(OrderLineValues(received[received.size() - 1].order.lines[0]),
                  (TOrderLineValues{c.receivedCases, c.stockUnits, 120}));
        EXPECT_EQ(OrderLineValues(history[history.size() - 1].order.lines[0]), (TOrderLineValues{3, 72, 120}));
        // The received record keeps the order's number.
        EXPECT_EQ(received[received.size() - 1].number, asPlaced.number);
        EXPECT_TRUE(ReadAll("PDF").empty());
    }
}

TEST_F(PurchaseOrdersTest, ReceivingOneOfThreeOrdersLeavesTheOthersPending)
{
    TPurchaseOrders orders(Parts());
    orders.Begin();
    orders.PlaceOrder(ColaOrder("1"));
    TNewOrderForm flour = NewOrderForm("Mill", kNow);
    flour.lines[0] = {2, "10", "0.8"};
    orders.PlaceOrder(flour);
    orders.PlaceOrder(ColaOrder("2"));

    // Receiving order 1, a single cola case, gives cola 24 units and leaves flour, ordered in
    // order 2, untouched.
    orders.ReceiveOrder(0, orders.Pending()[0]);
    ASSERT_EQ(orders.Pending().size(), 2u);
    // The orders left keep their numbers 2 and 3.
    EXPECT_EQ(orders.Pending()[0].number, 2u);
    EXPECT_EQ(orders.Pending()[1].number, 3u);
    EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(0)), 24);
    EXPECT_TRUE(m_stock.Item(2).Batches.empty());
    orders.End(false);
    EXPECT_EQ(ReadAll("PDF").size(), 2u);
}

TEST_F(PurchaseOrdersTest, ADeletedItemIsListedAgainAndALineWithoutUnitsReceivesNothing)
{
    TPurchaseOrders orders(Parts());
    orders.Begin();
    TNewOrderForm form = ColaOrder();
    form.lines.push_back({1, "4", "2"});
    orders.PlaceOrder(form);
    // Lemons are unlisted after the order was placed, so receiving must list them again.
    m_stock.MutableItems()[1].Listed = 0;
    // Zero cases received on the cola line.
    SetReceivedOrderUnits(orders.PendingOrder(0), 0, 0, m_stock);

    orders.ReceiveOrder(0, orders.Pending()[0]);
    // The relisting is reported once, through the alert hook.
    EXPECT_EQ(m_alerts, (std::vector<std::string>{"Form Error: Inventory Item Lemons did not exist and had to be "
                                                  "recreated in order for goods to be received."}));
    EXPECT_EQ(m_stock.Item(1).Listed, 1);
    // A line with zero received units adds no batch and no stock purchase, so the one purchase
    // record is the lemons line's.
    EXPECT_TRUE(m_stock.Item(0).Batches.empty());
    EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(1)), 4);
    EXPECT_EQ(ReadAll("SPT").size(), 1u);
    orders.End(false);
}

TEST_F(PurchaseOrdersTest, DontSaveKeepsAReceiptAndTheStockTakenInMemoryAndPutsTheRestBack)
{
    {
        TPurchaseOrders orders(Parts());
        orders.Begin();
        orders.PlaceOrder(ColaOrder());
        orders.PlaceOrder(ColaOrder("1"));
        orders.End(false);
    }
    // Lemons taken by a confirmed order that is not paid yet: in memory only.
    m_stock.MutableItems()[1].Batches = {{3, 1.0, 1.0}};

    TPurchaseOrders orders(Parts());
    orders.Begin();
    // The receipt of order 1 is written to its files as it happens, so "Don't Save" does not take
    // it back.
    orders.ReceiveOrder(0, orders.Pending()[0]);
    // Deleting order 2 happens only in memory; End(true) leaves it in the pending file.
    orders.Delete(0);
    EXPECT_TRUE(orders.Pending().empty());
    orders.End(true);

    const TTransArray pending = ReadAll("PDF");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].number, 2u);
    // Cola has the 72 received units and lemons keep the 3 set in memory.
    EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(0)), 72);
    EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(1)), 3);
    stockarray saved;
    ReadStockFile("SCN", saved);
    // The stock file holds the table as it stands, the lemons batch set only in memory included.
    EXPECT_EQ(saved, m_stock.Items());
    EXPECT_EQ(ReadAll("PHF").size(), 1u);
    EXPECT_EQ(ReadAll("RCV").size(), 1u);
    EXPECT_EQ(ReadAll("SPT").size(), 1u);
}

// A receipt whose program is killed after any of its writes is, after the next start, either
// whole (the order filed and no longer pending, its goods in stock) or not made at all, and the
// manager is told which; an order not received can then be received once.
TEST_F(PurchaseOrdersTest, AReceiptKilledAfterAnyWriteIsWholeOrUndoneAtTheNextStart)
{
    // Orders 1 and 2 are now pending; putBack restores this state before every attempt.
    const std::function<void()> putBack = TwoOrdersToReceive();
    const stockarray stockAtStart = m_stock.Items();

    bool finished = false;
    // killAt counts writes: the child is killed just after its first write, then after its second,
    // and so on, until a child runs the whole receipt and exits.
    for (int killAt = 1; !finished; ++killAt) {
        SCOPED_TRACE(killAt);
        putBack();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child's memory is lost with it, so only the files tell what happened.
        if (child == 0) {
            int writes = 0;
            TPurchaseOrderParts parts = Parts();
            OnEveryWrite(parts, [&] {
                if (++writes == killAt)
                    ::raise(SIGKILL);
            });
            TPurchaseOrders orders(parts);
            orders.Begin();
            // Receipt only, no End; the child then leaves through _exit, which runs no exit
            // handlers or static destructors of the forked test process.
            orders.ReceiveOrder(0, orders.Pending()[0]);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A clean exit means killAt passed the receipt's last write, which ends the loop.
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Any end other than a normal exit or SIGKILL fails the test.
        ASSERT_TRUE(finished || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL));

        // The next start.
        const std::optional<std::string> told = SettleInterruptedReceipt();
        // Stopped after the journal went, the receipt needs no word.
        if (finished) {
            EXPECT_FALSE(told.has_value());
        }
        // Whichever way it was settled, the journal file is gone after the start.
        EXPECT_FALSE(std::filesystem::exists(DynCompat(kReceiptJournalFile)));
        // The parent's table is reloaded from SCN, since the child's changes never reached this
        // process.
        m_stock.LoadStock("SCN");
        // One pending order left means the receipt of order 1 stands.
        const bool received = ReadAll("PDF").size() == 1;
        if (told) {
            EXPECT_NE(told->find("purchase order 2"), std::string::npos) << *told;
            // The message says which way it went: complete when the receipt stands, undone when it
            // was rolled back.
            EXPECT_NE(told->find(received ? "already complete" : "has been undone"), std::string::npos) << *told;
        }
        if (!received) {
            // Undone means every file and the table as they were before the receipt.
            ExpectNothingReceived(stockAtStart);
            // Received again, exactly once.
            m_purchases.SetCounter(ReadAll("SPT").Counter());
            // A fresh visit over the settled files, with the purchase counter taken from the file,
            // receives order 1 in the parent.
            TPurchaseOrders orders(Parts());
            orders.Begin();
            orders.ReceiveOrder(0, orders.Pending()[0]);
            orders.End(false);
        }
        // Either way, the receipt now exists exactly once.
        ExpectFirstReceived();
    }
}

// A write of a receipt that fails while the program runs (a full disk after any of its writes,
// the stock purchases' appends included) is completed or undone at once by the journal: the
// manager is told which in plain words, the table and the list in memory match the files, and an
// order not received can be received again, once.
TEST_F(PurchaseOrdersTest, AReceiptWhoseWriteFailsIsCompletedOrUndoneAtOnceAndTold)
{
    const std::function<void()> putBack = TwoOrdersToReceive();
    const stockarray stockAtStart = m_stock.Items();
    // The error text the hook throws, which the alert must quote.
    const std::string full = "Cannot write the file: No space left on device";

    bool finished = false;
    // failAt counts writes as killAt does, with a thrown EInOutError instead of the kill.
    for (int failAt = 1; !finished; ++failAt) {
        SCOPED_TRACE(failAt);
        putBack();
        // putBack leaves no stock purchases in the files, so the in-memory counter starts from 0
        // again too.
        m_purchases.SetCounter(0);
        m_alerts.clear();

        int writes = 0;
        TPurchaseOrderParts parts = Parts();
        OnEveryWrite(parts, [&] {
            if (++writes == failAt)
                throw EInOutError(full);
        });
        TPurchaseOrders orders(parts);
        orders.Begin();
        // The result tells whether the receipt stands, completed, or was undone.
        const bool received = orders.ReceiveOrder(0, orders.Pending()[0]);
        // The plain append again, so the retry below and later checks write without the failing
        // hook.
        m_purchases.SetAppend(AddTransDirect);
        // Fewer writes than failAt means the receipt ended before the failing write, which ends
        // the loop.
        finished = writes < failAt;

        EXPECT_FALSE(std::filesystem::exists(DynCompat(kReceiptJournalFile)));
        stockarray saved;
        ReadStockFile("SCN", saved);
        // The stock file equals the table when received and the starting stock when undone, so
        // memory and disk agree.
        EXPECT_EQ(saved, received ? m_stock.Items() : stockAtStart);
        if (received) {
            ExpectFirstReceived();
            // Two stock purchases, cola and lemons, moved the counter to 2; an undone receipt
            // leaves it at 0.
            EXPECT_EQ(m_purchases.Counter(), 2u);
            EXPECT_EQ(orders.Pending().size(), 1u);
        } else {
            ExpectNothingReceived(stockAtStart);
            EXPECT_EQ(m_purchases.Counter(), 0u);
            ASSERT_EQ(orders.Pending().size(), 2u);
        }
        if (finished) {
            EXPECT_TRUE(received);
            // A receipt that met no failure raises no alert.
            EXPECT_TRUE(m_alerts.empty());
            continue;
        }
        ASSERT_EQ(m_alerts.size(), 1u);
        // The alert is titled kReceiptFailedTitle, names the order, quotes the disk error and says
        // whether the receipt was kept.
        EXPECT_EQ(m_alerts[0].find(std::string(kReceiptFailedTitle) + ": purchase order 2 "), 0u) << m_alerts[0];
        EXPECT_NE(m_alerts[0].find(full), std::string::npos) << m_alerts[0];
        EXPECT_NE(m_alerts[0].find(received ? "was received" : "Nothing of it was kept"), std::string::npos)
            << m_alerts[0];
        if (!received) {
            // Received again, exactly once.
            EXPECT_TRUE(orders.ReceiveOrder(0, orders.Pending()[0]));
            // One received record and two purchases show that the undone attempt left nothing
            // behind.
            EXPECT_EQ(ReadAll("RCV").size(), 1u);
            EXPECT_EQ(ReadAll("SPT").size(), 2u);
            EXPECT_DOUBLE_EQ(TotalQuantity(m_stock.Item(0)), 72);
        }
        orders.End(false);
    }
}

// A receipt whose failed write cannot be undone either stays under its journal: the manager is
// told to start again, no other receipt begins over the journal, and the next start undoes it.
TEST_F(PurchaseOrdersTest, AReceiptThatCanNeitherBeWrittenNorUndoneIsLeftToTheNextStart)
{
    // Its restorer is not needed, since this test runs once.
    TwoOrdersToReceive();
    const stockarray stockAtStart = m_stock.Items();
    const std::string pending = DynCompat(kPendingOrderFile);
    TPurchaseOrderParts parts = Parts();
    // The stock is saved; then the pending orders' file is taken away and a folder stands there.
    parts.receiptStep = [&](const std::string& written) {
        // Only the step named SCN, the stock save, fails; the earlier steps pass.
        if (written != "SCN")
            return;
        // With the pending file moved away and a folder in its place, the undo cannot rewrite the
        // pending orders either.
        std::filesystem::rename(pending, pending + ".away");
        std::filesystem::create_directory(pending);
        throw EInOutError("Cannot write the file: Input/output error");
    };
    TPurchaseOrders orders(parts);
    orders.Begin();
    // The receipt fails and so does its undo, so the journal stays on disk.
    EXPECT_FALSE(orders.ReceiveOrder(0, orders.Pending()[0]));
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_NE(m_alerts[0].find("could not be put back either"), std::string::npos) << m_alerts[0];
    EXPECT_NE(m_alerts[0].find("start it again"), std::string::npos) << m_alerts[0];
    EXPECT_TRUE(std::filesystem::exists(DynCompat(kReceiptJournalFile)));
    // Memory is as before: both orders pending and the table as at the start.
    EXPECT_EQ(orders.Pending().size(), 2u);
    EXPECT_EQ(m_stock.Items(), stockAtStart);

    // A second receipt over the leftover journal is refused before it writes anything.
    EXPECT_FALSE(orders.ReceiveOrder(1, orders.Pending()[1]));
    ASSERT_EQ(m_alerts.size(), 2u);
    EXPECT_NE(m_alerts[1].find("Nothing was changed"), std::string::npos) << m_alerts[1];
    // The first receipt's received record is still on disk, left for the next start to undo.
    EXPECT_EQ(ReadAll("RCV").size(), 1u);

    // The next start, with the file back.
    std::filesystem::remove(pending);
    // The pending file comes back, as it would once the disk is mended.
    std::filesystem::rename(pending + ".away", pending);
    // The next start finds the journal and rolls the receipt back: no received or purchase
    // records, both orders pending, stock as at the start.
    const std::optional<std::string> told = SettleInterruptedReceipt();
    ASSERT_TRUE(told.has_value());
    EXPECT_NE(told->find("has been undone"), std::string::npos) << *told;
    EXPECT_TRUE(ReadAll("RCV").empty());
    EXPECT_TRUE(ReadAll("SPT").empty());
    EXPECT_EQ(ReadAll("PDF").size(), 2u);
    stockarray saved;
    ReadStockFile("SCN", saved);
    EXPECT_EQ(saved, stockAtStart);
}

TEST_F(PurchaseOrdersTest, OrderNumbersContinueAfterEveryPendingOrderWasDeletedOrUndone)
{
    {
        TPurchaseOrders orders(Parts());
        orders.Begin();
        // Orders 1 and 2 are placed and both deleted, emptying the pending list.
        orders.PlaceOrder(ColaOrder());
        orders.PlaceOrder(ColaOrder());
        orders.Delete(1);
        orders.Delete(0);
        EXPECT_TRUE(orders.Pending().empty());
        orders.End(false);
    }
    {
        // An order placed in a visit that is undone keeps its number from being given again.
        TPurchaseOrders orders(Parts());
        orders.Begin();
        orders.PlaceOrder(ColaOrder());
        // Number 3 follows the deleted orders; End(true) then drops the order but not its number.
        EXPECT_EQ(orders.Pending()[0].number, 3u);
        orders.End(true);
        EXPECT_TRUE(ReadAll("PDF").empty());
    }
    TPurchaseOrders orders(Parts());
    orders.Begin();
    EXPECT_TRUE(orders.Pending().empty());
    orders.PlaceOrder(ColaOrder());
    // The next number is 4, not the discarded 3.
    EXPECT_EQ(orders.Pending()[0].number, 4u);
    orders.End(false);
}

} // namespace
} // namespace zentova
