// The journal of a part payment: it reads back as written, and a stop on either side of the sale
// is settled on the table by what the sales file holds; a journal that does not read is kept.
#include "sales/part_payment_journal.h"

#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "sales_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace zentova {
namespace {

const tordlistitem kChips{1, 0, 0, {{0.5, 0.25}}};
const tordlistitem kSoup{0, 2, 0, {{0.1}, {}}};
const tordlistitem kCarried{kDiscountCategory, kAmountDiscount, -1.2345678, {}};

class PartPaymentJournalTest : public ::testing::Test {
protected:
    PartPaymentJournalTest() { m_tables.InitOrds(5); }

    // A sales file whose last sale is numbered `counter`.
    void SalesUpTo(std::uint32_t counter)
    {
        std::filesystem::remove(m_store.Path("DAT"));
        transrec sale;
        sale.number = counter;
        AddTransDirect(sale, "DAT", counter);
    }
    // Table 2 open with chips and soup, the chips paid alone as sale 41.
    void PayingChips(const TOrderLines& rest)
    {
        m_tables.EditOrder(1) = {0, {kChips, kSoup}, 0, false, PackOrderNumber(7, 1)};
        BeginPartPayment({1, 41, rest, 0, {kChips, kSoup}});
    }

    testing::TSalesStore m_store;
    tsmen m_sales;
    TTables m_tables{m_sales};
};

TEST_F(PartPaymentJournalTest, TheJournalReadsBackAsWrittenAndGoesAtItsEnd)
{
    const TPartPayment payment{3, 4711, {kChips, kSoup, kCarried}, 2, {kChips, kChips, kSoup, kCarried}};
    BeginPartPayment(payment);
    EXPECT_EQ(ReadPartPayment(3), payment);
    EXPECT_FALSE(ReadPartPayment(2));
    EndPartPayment(3);
    EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(3)));
    EXPECT_FALSE(SettlePartPayment(3, &m_tables));
}

TEST_F(PartPaymentJournalTest, ALostPayersTableKeepsWhatTheSalesFileDidNotTake)
{
    struct TCase {
        std::uint32_t stored;  // the sales file's counter after the stop
        TOrderLines rest;      // what the journal says stays
        TOrderLines table;     // the table's lines once settled
        bool free;
        const char* told;
    };
    const TCase cases[] = {
        {40, {kSoup}, {kChips, kSoup}, false, "The part was not saved"},
        {41, {kSoup}, {kSoup}, false, "The part was saved as sale 42"},
        // Later sales of other terminals are in the file as well.
        {44, {kSoup, kCarried}, {kSoup, kCarried}, false, "The part was saved as sale 42"},
        // The last part: the table is free.
        {41, {}, {}, true, "the bill of table 2 was being paid. The payment was saved as sale 42; the table is free."},
    };
    for (const TCase& stop : cases) {
        SCOPED_TRACE(stop.told);
        SalesUpTo(stop.stored);
        PayingChips(stop.rest);
        const std::optional<std::string> told = SettlePartPayment(1, &m_tables);
        ASSERT_TRUE(told);
        EXPECT_NE(told->find(stop.told), std::string::npos) << *told;
        EXPECT_NE(told->find("table 2"), std::string::npos) << *told;
        EXPECT_EQ(m_tables.Order(1).lines, stop.table);
        EXPECT_EQ(m_tables.Order(1).IsFree(), stop.free);
        EXPECT_EQ(m_tables.Order(1).orderNumber == 0, stop.free);
        EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(1)));
    }
}

// A start lost the tables with the stop: the table gets back what is still to be paid, open by
// the waiter who was paying, and the staff read what it owes. A journal of the first version,
// which holds neither, still settles the sale; a table someone holds again is left as it is.
TEST_F(PartPaymentJournalTest, AStartPutsWhatIsStillOwedBackOnTheTable)
{
    const TOwedText owed = [](std::size_t table, const TOrderLines& lines) {
        return std::to_string(lines.size()) + " lines of table " + std::to_string(table + 1);
    };
    // Version 1: table 2, sale 41, the soup staying.
    std::string first("\x01\x00\x00\x00\x01\x00\x00\x00\x29\x00\x00\x00\x01\x00\x00\x00", 16);
    first += std::string("\x00\x02", 2) + std::string(8, '\0') + std::string("\x02\x00\x00\x00", 4) +
             std::string("\x01\x00\x00\x00", 4) + std::string("\x9a\x99\x99\x99\x99\x99\xb9\x3f", 8) +
             std::string(4, '\0');
    struct TCase {
        const char* name;
        std::uint32_t stored;
        std::optional<std::string> journal;  // bytes of an older journal, else the current one
        TOrderLines table;
        std::int16_t owner;
        const char* told;
    };
    const TCase cases[] = {
        {"not saved", 40, {}, {kChips, kSoup}, 3, "and the table holds all of its items: 2 lines of table 2."},
        {"saved", 41, {}, {kSoup}, 3, "saved as sale 42; the table now holds only what is still to be paid: 1 lines of table 2."},
        {"saved, first version", 41, first, {kSoup}, -1, "the table now holds only what is still to be paid: 1 lines"},
        {"not saved, first version", 40, first, {}, -1, "The part was not saved: nothing of it was paid, and the table holds all of its items."},
    };
    for (const TCase& stop : cases) {
        SCOPED_TRACE(stop.name);
        SalesUpTo(stop.stored);
        m_tables.InitOrds(5);
        if (stop.journal)
            m_store.Put(PartPaymentJournalName(1), *stop.journal);
        else
            BeginPartPayment({1, 41, {kSoup}, 3, {kChips, kSoup}});
        const std::vector<std::string> told = SettleInterruptedPartPayments(&m_tables, owed);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(stop.told), std::string::npos) << told[0];
        EXPECT_EQ(m_tables.Order(1).lines, stop.table);
        EXPECT_EQ(m_tables.Order(1).owner, stop.table.empty() ? -1 : stop.owner);
        EXPECT_EQ(m_tables.Order(1).orderNumber != 0, !stop.table.empty());
        EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(1)));
    }
}

TEST_F(PartPaymentJournalTest, AJournalThatDoesNotReadIsKeptAndToldAndTheTableLeftAsItIs)
{
    SalesUpTo(41);
    PayingChips({kSoup});
    const std::string whole = m_store.Get(PartPaymentJournalName(1));
    // The count of lines (after version, table and sale) said to be two thousand million.
    std::string huge = whole;
    huge.replace(12, 4, std::string("\x00\x00\x00\x7f", 4));
    const std::string cases[] = {whole.substr(0, whole.size() - 3), huge, whole + "x"};
    for (const std::string& damaged : cases) {
        PayingChips({kSoup});
        m_store.Put(PartPaymentJournalName(1), damaged);
        const std::optional<std::string> told = SettlePartPayment(1, &m_tables);
        ASSERT_TRUE(told);
        EXPECT_NE(told->find("cannot be read"), std::string::npos) << *told;
        const std::size_t copyAt = told->find("a copy is kept as \"");
        ASSERT_NE(copyAt, std::string::npos) << *told;
        const std::string copy = told->substr(copyAt + 19, told->find('"', copyAt + 19) - copyAt - 19);
        EXPECT_EQ(testing::ReadFileBytes(copy), damaged);
        EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(1)));
        EXPECT_EQ(m_tables.Order(1).lines, (TOrderLines{kChips, kSoup}));
    }
}

TEST_F(PartPaymentJournalTest, AStartSettlesEveryJournalLeftAndNothingElse)
{
    SalesUpTo(41);
    BeginPartPayment({0, 41, {kSoup}, 0, {}});
    BeginPartPayment({11, 52, {}, 0, {}});
    m_store.Put("part_payment_x.journal", "not a journal");
    const std::vector<std::string> told = SettleInterruptedPartPayments();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("table 1 was being paid. The part was saved as sale 42."), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("the bill of table 12 was being paid. The payment was not saved: nothing of it was paid."),
              std::string::npos)
        << told[1];
    EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(0)));
    EXPECT_FALSE(m_store.Exists(PartPaymentJournalName(11)));
    EXPECT_TRUE(m_store.Exists("part_payment_x.journal"));
}

} // namespace
} // namespace zentova
