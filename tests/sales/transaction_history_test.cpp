// The transaction history's listing of a period, the question before more than 4000 rows, and
// finding a row's transaction by its ID.
#include "sales/transaction_history.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// A record with only date and number set, which is all listing and lookup use here.
transrec At(TDateTime when, std::uint32_t number)
{
    transrec record;
    record.dateTime = when;
    record.number = number;
    return record;
}

TEST(TransactionHistoryTest, APeriodListsItsDaysInFileOrder)
{
    TTransArray list;
    list.Add(At(99.99, 0));
    list.Add(At(101.999, 1));
    list.Add(At(100.0, 2));
    list.Add(At(102.0, 3));
    list.Add(At(100.5, 4));
    int asked = 0;
    // Rows are list indexes in file order: 101.999, 100.0 and 100.5 fall on days 100 and 101,
    // which the range 100.7 to 101.2 covers whole, while 99.99 and 102.0 fall outside.
    const auto listing = RefreshView(list, 100.7, 101.2, [&] { return ++asked, true; });
    EXPECT_EQ(listing.rows, (std::vector<std::size_t>{1, 2, 4}));
    // Three rows ask nothing and set no end date.
    EXPECT_FALSE(listing.endDate);
    EXPECT_EQ(asked, 0);
}

TEST(TransactionHistoryTest, MoreThan4000RowsAskOnceAndNoEndsWithThatDay)
{
    TTransArray list;
    // 3999 rows on day 10, 3 on day 11 and 5 on day 12, 4007 in all.
    std::uint32_t number = 0;
    for (int i = 0; i < 3999; ++i)
        list.Add(At(10.25, number++));
    for (int i = 0; i < 3; ++i)
        list.Add(At(11.5, number++));
    for (int i = 0; i < 5; ++i)
        list.Add(At(12.5, number++));
    for (const bool answer : {true, false}) {
        int asked = 0;
        const auto listing = RefreshView(list, 10, 12, [&] { return ++asked, answer; });
        EXPECT_EQ(asked, 1);
        if (answer) {
            EXPECT_EQ(listing.rows.size(), 4007u);
            EXPECT_FALSE(listing.endDate);
        } else {
            // The 4001st row is the second of day 11: day 11 is listed whole, day 12 not.
            EXPECT_EQ(listing.rows.size(), 4002u);
            ASSERT_TRUE(listing.endDate);
            EXPECT_EQ(*listing.endDate, 11);
        }
    }
    // 4000 rows exactly ask nothing.
    int asked = 0;
    EXPECT_EQ(RefreshView(list, 10, 10, [&] { return ++asked, false; }).rows.size(), 3999u);
    EXPECT_EQ(asked, 0);
}

TEST(TransactionHistoryTest, RowsFindTheirTransactionByIdOrFail)
{
    TTransArray list;
    list.Add(At(1, 4));
    list.Add(At(1, 9));
    // ID 10 finds the record numbered 9 and ID 5 the one numbered 4, while ID 4 finds none and
    // throws.
    EXPECT_EQ(FindTransactionById(list, 10), 1u);
    EXPECT_EQ(FindTransactionById(list, 5), 0u);
    try {
        FindTransactionById(list, 4);
        FAIL() << "no error";
    } catch (const EReceiptNotFound& error) {
        EXPECT_STREQ(error.what(), "Receipt ID not found in transaction array");
    }
}

} // namespace
} // namespace zentova
