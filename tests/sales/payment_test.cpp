// Paying an order: the discount line, the rounding of the receipt total, and the payment run
// with its prompts answered from a script.
#include "sales/discount.h"
#include "sales/pay_show_thread.h"
#include "sales/payment.h"

#include "common/exception.h"
#include "common/implicit_sync.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "sales/vat_rules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

namespace zentova {
namespace {

TEST(DiscountTest, ASecondDiscountIsRefusedAndTheFirstSelected)
{
    ordlisttype order;
    order.lines = {{0, 1, 0, {}}, {kDiscountCategory, kAmountDiscount, -2, {}}, {0, 2, 0, {}}};
    std::vector<std::string> alerts;
    // Starts at 99 so that a missing selectLine call cannot pass for index 1.
    std::size_t selected = 99;
    bool asked = false;
    TDiscountHooks hooks;
    hooks.managerCheck = [&] { asked = true; return true; };
    hooks.salesAlert = [&](const std::string& text) { alerts.push_back(text); };
    hooks.selectLine = [&](std::size_t index) { selected = index; };
    const TOrderLines before = order.lines;
    // The existing discount at index 1 is selected and one alert is raised. The manager check is
    // never reached, so a refused second discount costs no authorisation.
    EXPECT_EQ(AddDiscount(order, hooks), TDiscountOutcome::AlreadyDiscounted);
    EXPECT_EQ(order.lines, before);
    EXPECT_EQ(selected, 1u);
    EXPECT_EQ(alerts, std::vector<std::string>{kOneDiscountPerBill});
    EXPECT_FALSE(asked);
}

TEST(DiscountTest, TheEntryDecidesTheLineOrTakesItAway)
{
    struct TCase {
        bool manager;
        std::optional<TDiscountEntry> entry;
        TDiscountOutcome outcome;
        std::optional<tordlistitem> line;
    };
    // A percentage entry gives a line with item 0 and the negated percent as its value. A null
    // entry cancels the discount and takes the line away again. A failed manager check refuses
    // before any amount is asked.
    const TCase cases[] = {
        {true, TDiscountEntry{2.5, TDiscountKind::Amount}, TDiscountOutcome::Added,
         tordlistitem{kDiscountCategory, kAmountDiscount, -2.5, {}}},
        {true, TDiscountEntry{10, TDiscountKind::Percent}, TDiscountOutcome::Added,
         tordlistitem{kDiscountCategory, 0, -10, {}}},
        {true, std::nullopt, TDiscountOutcome::Cancelled, std::nullopt},
        {false, TDiscountEntry{1, TDiscountKind::Amount}, TDiscountOutcome::Refused, std::nullopt},
    };
    for (const TCase& c : cases) {
        ordlisttype order;
        order.lines = {{0, 1, 0, {}}};
        std::size_t linesWhileAsked = 0;
        TDiscountHooks hooks;
        hooks.managerCheck = [&] { return c.manager; };
        hooks.askAmount = [&] {
            linesWhileAsked = order.lines.size();
            return c.entry;
        };
        EXPECT_EQ(AddDiscount(order, hooks), c.outcome);
        // Two lines while the amount is asked shows the discount line is already in the order
        // during the prompt. The size check below then shows a cancel removes it.
        if (c.manager) {
            EXPECT_EQ(linesWhileAsked, 2u);
        }
        ASSERT_EQ(order.lines.size(), c.line ? 2u : 1u);
        if (c.line) {
            EXPECT_EQ(order.lines[1], *c.line);
        }
    }
}

TEST(DiscountTest, ReceiptShareOfAPercentageAndAnAmount)
{
    const tordlistitem percent{kDiscountCategory, 0, -10, {}};
    // 10 % of 50.0 gives -5.0. The amount line is scaled by the quantity passed: -1.5 × 2 = -3.0.
    EXPECT_DOUBLE_EQ(DiscountContribution(percent, 50.0, 1), -5.0);
    EXPECT_EQ(PercentDiscountCaption(percent), "Discount at 10%");
    const tordlistitem amount{kDiscountCategory, kAmountDiscount, -1.5, {}};
    EXPECT_DOUBLE_EQ(DiscountContribution(amount, 50.0, 2), -3.0);
}

TEST(RoundingTest, ReceiptTotalFollowsTheChoiceAndRestoresTheMode)
{
    struct TCase {
        double total;
        TRounding rounding;
        bool down;
        double expected;
    };
    // With down false, rounding is to the nearest step, and a tie goes to the even neighbour:
    // 12.50 becomes 12 and 13.50 becomes 14. With down true, 12.39 drops to 12.30 and 12.99 drops
    // to 12.
    const TCase cases[] = {
        {12.34, TRounding::Nearest10Cents, false, 12.30},
        {12.36, TRounding::Nearest10Cents, false, 12.40},
        {12.39, TRounding::Nearest10Cents, true, 12.30},
        {12.50, TRounding::Nearest100Cents, false, 12.0},
        {13.50, TRounding::Nearest100Cents, false, 14.0},
        {12.99, TRounding::Nearest100Cents, true, 12.0},
        {12.39, TRounding::DontRound, true, 12.39},
        // A choice no receipt knows (a damaged byte) rounds nothing rather than to tens.
        {12.34, static_cast<TRounding>(3), false, 12.34},
        {17.50, static_cast<TRounding>(255), true, 17.50},
    };
    for (const TCase& c : cases) {
        EXPECT_NEAR(RoundReceiptTotal(c.total, c.rounding, c.down), c.expected, 1e-9) << c.total;
        // To-nearest again afterwards: a tie still goes to the even neighbour.
        EXPECT_EQ(RoundTo(0, 2.5), 2.0);
        EXPECT_EQ(RoundTo(0, 2.7), 3.0);
    }
}

TEST(PaymentTypePromptTest, LabelsStackWithTheDesignedGap)
{
    // Template at 40, 30 high, in a panel of 80: the gap is 10.
    const TStackedLabels labels = StackLabels(40, 30, 80, 3);
    // With a gap of 80 − 40 − 30 = 10, each top is 30 + 10 = 40 below the one before. The panel
    // ends at 120 + 30 + 10 = 160.
    EXPECT_EQ(labels.tops, (std::vector<int>{40, 80, 120}));
    EXPECT_EQ(labels.panelHeight, 160);
}

// A payment run whose prompts answer from scripts.
class PaymentRunTest : public ::testing::Test {
protected:
    PaymentRunTest()
    {
        // Table 1 is open and the counter is 41, so the first payment saved in these tests is
        // numbered 42.
        m_tables.InitOrds(3);
        m_tables.OpenTable(1, 0);
        m_tables.SetTransactionCounter(41);
    }

    struct TAsked {
        TKeypadPicture picture;
        double combinedTotal;
    };

    // Marks the current order as pending payment, then answers each prompt from m_choices and
    // m_answers in order. Whatever the outcome, it checks that the run leaves no payment type and
    // clears payPending.
    bool Run(std::vector<std::string> types, bool promptGratuity)
    {
        m_tables.EditCurrentOrder().payPending = true;
        TPaymentHooks hooks;
        hooks.choosePaymentType = [this](const std::vector<std::string>& names) -> std::optional<std::size_t> {
            m_offered.push_back(names);
            const auto choice = m_choices.front();
            m_choices.pop_front();
            return choice;
        };
        hooks.ask = [this](TKeypadPicture picture, const TPaymentFields& fields) {
            m_asked.push_back({picture, fields.combinedTotal});
            // A prompt past the end of the script is recorded as a failure, and a default answer
            // keeps the run going so the other expectations still report.
            if (m_answers.empty())
                ADD_FAILURE() << "an unexpected prompt";
            const TKeypadAnswer answer = m_answers.empty() ? TKeypadAnswer{} : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            return answer;
        };
        hooks.receiptTotal = [this] { return m_total; };
        hooks.showSummary = [this](const TPaymentFields& fields, const std::string& type) {
            m_summary = PaymentSummary(fields, type);
        };
        hooks.dispatchGo = [this](const TPaymentFields& fields, const std::string& type) {
            // Records the transaction counter at dispatch, which is the number the saved sale
            // carries.
            m_saved.push_back({fields, type, m_tables.TransactionCounter()});
        };
        // Left unset when m_stored is empty, so the run works from the table's own counter.
        if (m_stored)
            hooks.storedCounter = [this] { return *m_stored; };
        TPaymentRun run(m_tables, std::move(types), promptGratuity, hooks);
        const bool paid = run.Run();
        EXPECT_TRUE(run.PaymentType().empty());
        EXPECT_FALSE(m_tables.CurrentOrder().payPending);
        return paid;
    }

    std::vector<TKeypadPicture> Pictures() const
    {
        std::vector<TKeypadPicture> pictures;
        for (const auto& asked : m_asked)
            pictures.push_back(asked.picture);
        return pictures;
    }

    struct TSaved {
        TPaymentFields fields;
        std::string type;
        std::uint32_t counter;
    };

    tsmen m_sales;
    TTables m_tables{m_sales};
    // The receipt total as the order list computed it, unrounded.
    double m_total = 10.50;
    // A null choice answers the payment-type prompt with no selection, which the run treats as a
    // decline.
    std::deque<std::optional<std::size_t>> m_choices;
    std::deque<TKeypadAnswer> m_answers;
    std::vector<std::vector<std::string>> m_offered;
    std::vector<TAsked> m_asked;
    std::vector<std::pair<std::string, std::string>> m_summary;
    std::vector<TSaved> m_saved;
    // The shared sales file's counter, when the run reads one.
    std::optional<std::uint32_t> m_stored;
};

using enum TKeypadPicture;

TEST_F(PaymentRunTest, TooLittleTenderedAsksAgainThenGivesChange)
{
    // Against 10.50, the 10.00 tendered is short and is asked for again. 20.00 then leaves 9.50
    // change. With a single type, no choice is offered.
    m_answers = {{true, 0}, {true, 10.00}, {true, 20.00}, {true, 0}};
    EXPECT_TRUE(Run({"Cash"}, true));
    EXPECT_EQ(Pictures(), (std::vector{Gratuity, AmountTendered, AmountTendered, ConfirmCashup}));
    EXPECT_TRUE(m_offered.empty());
    ASSERT_EQ(m_saved.size(), 1u);
    EXPECT_DOUBLE_EQ(m_saved[0].fields.change, 9.50);
    EXPECT_DOUBLE_EQ(m_saved[0].fields.tendered, 20.00);
    EXPECT_EQ(m_saved[0].type, "Cash");
    EXPECT_EQ(m_saved[0].counter, 42u);
    EXPECT_EQ(m_summary, (std::vector<std::pair<std::string, std::string>>{{"Total", "10.50"},
                                                                            {"Gratuity", "0.00"},
                                                                            {"Tot + Grat", "10.50"},
                                                                            {"Tendered", "20.00"},
                                                                            {"Change", "9.50"},
                                                                            {"Type", "Cash"}}));
    EXPECT_EQ(m_tables.TransactionCounter(), 42u);
}

TEST_F(PaymentRunTest, GratuityJoinsTheTotalTheTenderedMustCover)
{
    m_answers = {{true, 1.50}, {true, 11.00}, {true, 12.00}, {true, 0}};
    EXPECT_TRUE(Run({"Cash"}, true));
    // The 1.50 gratuity raises the figure to cover to 12.00, so 11.00 is refused and 12.00 leaves
    // no change.
    EXPECT_DOUBLE_EQ(m_asked[1].combinedTotal, 12.00);
    ASSERT_EQ(m_saved.size(), 1u);
    EXPECT_DOUBLE_EQ(m_saved[0].fields.gratuity, 1.50);
    EXPECT_DOUBLE_EQ(m_saved[0].fields.change, 0);
}

TEST_F(PaymentRunTest, TheTotalShownIsTheTotalTenderedToTheCent)
{
    const TVatInfo excluded{0.15, false};
    const tordlistitem tenPercentOff{kDiscountCategory, 0, -10, {}};
    struct TCase {
        const char* name;
        double total;  // computed as the receipt computes it
        double gratuity;
        const char* shown;
    };
    // Totals are built in floating point as a receipt would build them. 8.69 × 1.15 = 9.9935 shows
    // as 9.99, and 49.99 − 4.999 = 44.991 shows as 44.99. Tendering exactly the shown figure must
    // be accepted on the first try, with change of exactly zero.
    const TCase cases[] = {
        {"3 x 1.10", 1.10 + 1.10 + 1.10, 0, "3.30"},
        {"0.10 + 0.20", 0.10 + 0.20, 0, "0.30"},
        {"8.69 with 15 % VAT on top", SplitVat(8.69, excluded).total, 0, "9.99"},
        {"10 % off 49.99", 49.99 + DiscountContribution(tenPercentOff, 49.99, 1), 0, "44.99"},
        // 0.115 shows as 0.12: the cashier takes 0.12 and gives nothing back.
        {"0.10 with 15 % VAT on top", SplitVat(0.10, excluded).total, 0, "0.12"},
        {"a gratuity on 0.10 + 0.20", 0.10 + 0.20, 0.70, "1.00"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_saved.clear();
        m_total = c.total;
        const double typed = StrToDouble(c.shown);
        m_answers = {{true, c.gratuity}, {true, typed}, {true, 0}};
        ASSERT_TRUE(Run({"Cash"}, true));
        // If the amount tendered had been asked again, the unused confirmation answer would be
        // consumed and this deque would still be empty. The extra prompt would instead raise the
        // unexpected-prompt failure.
        EXPECT_TRUE(m_answers.empty()) << "the amount tendered was asked again";
        ASSERT_EQ(m_saved.size(), 1u);
        const TPaymentFields& fields = m_saved[0].fields;
        EXPECT_EQ(DoubleToStr(fields.combinedTotal), c.shown);
        EXPECT_EQ(fields.change, 0.0);
        EXPECT_EQ(fields.tendered, typed);
        EXPECT_EQ(DoubleToStr(fields.total + fields.gratuity), c.shown);
        // Index 4 of the summary is the Change row, after Total, Gratuity, Tot + Grat and
        // Tendered.
        EXPECT_EQ(m_summary[4], (std::pair<std::string, std::string>{"Change", "0.00"}));
    }
}

TEST_F(PaymentRunTest, OneCentShortIsAskedAgain)
{
    m_total = 0.10 + 0.20;
    // 0.29 against the float sum 0.10 + 0.20 must count as one cent short, not as paid.
    m_answers = {{true, 0}, {true, 0.29}, {true, 0.30}, {true, 0}};
    EXPECT_TRUE(Run({"Cash"}, true));
    EXPECT_EQ(Pictures(), (std::vector{Gratuity, AmountTendered, AmountTendered, ConfirmCashup}));
}

TEST_F(PaymentRunTest, CancelledPaymentsRestoreTheCounter)
{
    struct TCase {
        std::vector<std::string> types;
        bool promptGratuity;
        std::deque<std::optional<std::size_t>> choices;
        std::deque<TKeypadAnswer> answers;
        std::vector<TKeypadPicture> pictures;
    };
    // Each path ends unpaid with the counter back at 41 and nothing saved. Each offer lists
    // exactly the given types, and every scripted answer is used.
    const TCase cases[] = {
        // One type and no gratuity prompt: Cancel at the amount tendered ends the payment.
        {{"Cash"}, false, {}, {{false, 0}}, {AmountTendered}},
        // Two types: "Don't Pay".
        {{"Cash", "Card"}, true, {std::nullopt}, {}, {}},
        // Cancel at the gratuity goes back to the payment type, which is then declined.
        {{"Cash", "Card"}, true, {1, std::nullopt}, {{false, 0}}, {Gratuity}},
        // Cancel at the confirmation goes back to the amount tendered, whose Cancel goes back
        // to the gratuity, whose Cancel goes back to the single payment type: nothing chosen.
        {{"Cash"}, true, {}, {{true, 0}, {true, 20}, {false, 0}, {false, 0}, {false, 0}},
         {Gratuity, AmountTendered, ConfirmCashup, AmountTendered, Gratuity}},
        // No payment type at all.
        {{}, true, {}, {}, {}},
    };
    for (const TCase& c : cases) {
        m_asked.clear();
        m_offered.clear();
        m_choices = c.choices;
        m_answers = c.answers;
        EXPECT_FALSE(Run(c.types, c.promptGratuity));
        EXPECT_EQ(Pictures(), c.pictures);
        EXPECT_TRUE(m_saved.empty());
        EXPECT_EQ(m_tables.TransactionCounter(), 41u);
        EXPECT_TRUE(m_answers.empty());
        for (const auto& names : m_offered)
            EXPECT_EQ(names, c.types);
    }
}

TEST_F(PaymentRunTest, TwoPaymentsGiveConsecutiveNumbers)
{
    // The first run picks index 1 (Card) and is numbered 42. The second picks index 0 (Cash) and
    // is numbered 43.
    m_choices = {1, 0};
    m_answers = {{true, 0}, {true, 11}, {true, 0}, {true, 0}, {true, 11}, {true, 0}};
    EXPECT_TRUE(Run({"Cash", "Card"}, true));
    EXPECT_TRUE(Run({"Cash", "Card"}, true));
    ASSERT_EQ(m_saved.size(), 2u);
    EXPECT_EQ(m_saved[0].counter, 42u);
    EXPECT_EQ(m_saved[0].type, "Card");
    EXPECT_EQ(m_saved[1].counter, 43u);
    EXPECT_EQ(m_saved[1].type, "Cash");
}

// Other terminals appended while this one heard nothing of it (it joined late), or this one
// heard of a payment that never reached the file: the number follows the file either way, and
// a cancel leaves the file's counter.
TEST_F(PaymentRunTest, TheNumberFollowsTheSharedFilesCounter)
{
    // With a stored counter of 47, the sale is numbered 48. With 38, it is numbered 39, below the
    // table's own 41. A cancelled run afterwards leaves the counter at the stored value.
    for (const std::uint32_t stored : {47u, 38u}) {
        m_saved.clear();
        m_stored = stored;
        m_choices = {0};
        m_answers = {{true, 0}, {true, 11}, {true, 0}};
        EXPECT_TRUE(Run({"Cash", "Card"}, true));
        ASSERT_EQ(m_saved.size(), 1u);
        EXPECT_EQ(m_saved[0].counter, stored + 1);
        m_choices = {std::nullopt};
        EXPECT_FALSE(Run({"Cash", "Card"}, true));
        EXPECT_EQ(m_tables.TransactionCounter(), stored);
    }
}

// A file on the run's way that does not read (the shared counter, or one a prompt's step reads)
// ends the run as a cancel does: the counter as it was, the panel hidden, the write grant given
// back, nothing saved; the failure goes on to the caller, who tells the staff.
TEST_F(PaymentRunTest, AFailureOnTheWayEndsTheRunAsACancel)
{
    enum class TFails { Counter, Prompt };
    // In both cases, each hook that runs before the failure is undone: the counter stays at 41,
    // the grant is released once, payPending is cleared and nothing is dispatched. The exception
    // still reaches the caller.
    for (const TFails fails : {TFails::Counter, TFails::Prompt}) {
        SCOPED_TRACE(fails == TFails::Counter ? "counter" : "prompt");
        m_tables.EditCurrentOrder().payPending = true;
        int released = 0;
        std::vector<bool> panel;
        TPaymentHooks hooks;
        hooks.storedCounter = [fails]() -> std::uint32_t {
            if (fails == TFails::Counter)
                throw EInOutError("Cannot read the file (file \"DAT.dynamic\" at byte 0): Is a directory");
            return 41;
        };
        hooks.choosePaymentType = [](const std::vector<std::string>&) -> std::optional<std::size_t> { return 0; };
        hooks.ask = [](TKeypadPicture, const TPaymentFields&) -> TKeypadAnswer {
            throw EInOutError("Cannot read the file (file \"DAT.dynamic\" at byte 8): Input/output error");
        };
        hooks.showPaymentPanel = [&panel](bool shown) { panel.push_back(shown); };
        hooks.releaseWriteGrant = [&released] { ++released; };
        hooks.dispatchGo = [this](const TPaymentFields& fields, const std::string& type) {
            m_saved.push_back({fields, type, m_tables.TransactionCounter()});
        };
        TPaymentRun run(m_tables, {"Cash", "Card"}, true, hooks);
        EXPECT_THROW(run.Run(), EInOutError);
        EXPECT_EQ(m_tables.TransactionCounter(), 41u);
        EXPECT_EQ(released, 1);
        // A counter read that fails throws before the panel is ever shown, so only the hide is
        // recorded. A failing prompt throws after the panel is shown, so both show and hide
        // appear.
        const std::vector<bool> shown = fails == TFails::Counter ? std::vector<bool>{false} : std::vector<bool>{true, false};
        EXPECT_EQ(panel, shown);
        EXPECT_FALSE(m_tables.CurrentOrder().payPending);
        EXPECT_TRUE(run.PaymentType().empty());
        EXPECT_TRUE(m_saved.empty());
    }
}

TEST(PayShowThreadTest, TheRunWaitsForTheWriteGrantAndRunsOnTheMainThread)
{
    std::atomic<bool> granted{false};
    bool requested = false;
    TThreadId ranOn = 0;
    std::optional<bool> ended;
    TWriteGrant grant;
    grant.request = [&] { requested = true; };
    grant.granted = [&] { return granted.load(); };
    // The pay way is CashUpLater, and the run callback returns true for it. The expected end value
    // of true therefore follows from the callback, not from the thread.
    auto* thread = new TPayShowThread(
        TPayWay::CashUpLater, grant,
        [&](TPayWay way) {
            ranOn = CurrentThread();
            return way == TPayWay::CashUpLater;
        },
        [&](bool paid) { ended = paid; });
    thread->Resume();
    ModalWaitUntil([&] { return requested; });
    // Twenty wait steps with the grant still refused must not end the run, so the thread cannot
    // proceed before the grant.
    for (int step = 0; step < 20; ++step)
        ModalWaitStep();
    EXPECT_FALSE(ended.has_value());
    granted = true;
    ModalWaitUntil([&] { return ended.has_value(); });
    EXPECT_TRUE(*ended);
    // The run callback must run on the main thread even though the thread object started it.
    EXPECT_TRUE(EqualThreads(ranOn, MainThread()));
}

} // namespace
} // namespace zentova
