/*
 * Checks the day-number encoding of dates and times: day 0 is 30 December 1899, the fraction is
 * the time of day, and before day 0 the time is the fraction's magnitude. EncodeDateTime and
 * DecodeDateTime must invert each other over years 1 to 9999 and reject impossible parts, and
 * TFixedClock must set Now and Date only for its scope.
 */
#include "common/date_time.h"

#include "common/exception.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentova {
namespace {

struct CalendarCase {
    TDateTimeParts parts;
    double value;
};

TEST(DateTimeTest, EncodesAndDecodesKnownDays)
{
    // 1 March 1900 is 61: day 2 is 1 January, plus 31 for January and 28 for February.
    const CalendarCase cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},
        {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},
        {{1900, 3, 1, 0, 0, 0, 0}, 61.0}, // 1900 is not a leap year
        {{2005, 3, 7, 12, 0, 0, 0}, 38418.5},
        {{2000, 2, 29, 6, 0, 0, 0}, 36585.25},
        {{2026, 3, 7, 9, 5, 0, 40}, 46088.0 + (9 * 3600000.0 + 5 * 60000.0 + 40) / 86400000.0},
        // Before day 0 the integer part is the day and the fraction's magnitude the time.
        {{1899, 12, 29, 0, 0, 0, 0}, -1.0},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},
        {{1899, 12, 28, 18, 0, 0, 0}, -2.75},
        {{1, 1, 1, 0, 0, 0, 0}, -693593.0},
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.parts), c.value);
        // Decoding compares all parts, down to the millisecond.
        EXPECT_EQ(DecodeDateTime(c.value), c.parts);
    }
}

TEST(DateTimeTest, RoundTripsEveryMillisecondFieldAcrossYears)
{
    // 1600 is a leap year and 1900 is not, so February's last day differs between them; failures
    // are tagged year * 100 + month, e.g. 202412.
    for (int year : {1, 1600, 1899, 1900, 1970, 2024, 9999}) {
        for (int month = 1; month <= 12; ++month) {
            const TDateTimeParts parts{year, month, DaysInMonth(year, month), 23, 59, 59, 999};
            SCOPED_TRACE(year * 100 + month);
            EXPECT_EQ(DecodeDateTime(EncodeDateTime(parts)), parts);
            const TDateTimeParts early{year, month, 1, 0, 0, 0, 1};
            EXPECT_EQ(DecodeDateTime(EncodeDateTime(early)), early);
        }
    }
}

TEST(DateTimeTest, TimeRoundingUpToMidnightMovesToTheNextDay)
{
    const TDateTimeParts expected{2005, 3, 8, 0, 0, 0, 0};
    // 0.99999999999 of a day is 86399999.999 ms, which rounds to 86400000, so the time becomes
    // midnight of the next day, 8 March.
    EXPECT_EQ(DecodeDateTime(38418.0 + 0.99999999999), expected);
    const TDateTimeParts beforeDayZero{1899, 12, 30, 0, 0, 0, 0};
    // Day -1 is 29 December 1899; its time magnitude rounds up to midnight, which moves to the
    // next day, day 0.
    EXPECT_EQ(DecodeDateTime(-1.99999999999), beforeDayZero);
}

TEST(DateTimeTest, RejectsImpossibleDatesAndTimes)
{
    const TDateTimeParts bad[] = {
        {1900, 2, 29, 0, 0, 0, 0}, {2023, 13, 1, 0, 0, 0, 0}, {2023, 4, 31, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0},
        {2023, 1, 0, 0, 0, 0, 0},  {2023, 1, 1, 24, 0, 0, 0}, {2023, 1, 1, 0, 60, 0, 0}, {2023, 1, 1, 0, 0, 0, 1000},
    };
    for (const auto& parts : bad) {
        EXPECT_THROW(EncodeDateTime(parts), EConvertError);
        // TryEncodeDateTime reports the same cases with an empty optional instead of throwing.
        EXPECT_FALSE(TryEncodeDateTime(parts).has_value());
    }
    // A value too large for any year and NaN both throw rather than decoding.
    EXPECT_THROW(DecodeDateTime(1e300), EConvertError);
    EXPECT_THROW(DecodeDateTime(std::nan("")), EConvertError);
}

TEST(DateTimeTest, DayAndTimeParts)
{
    EXPECT_DOUBLE_EQ(DateOf(38418.75), 38418.0);
    EXPECT_DOUBLE_EQ(TimeOf(38418.75), 0.75);
    EXPECT_DOUBLE_EQ(DateOf(-1.25), -1.0);
    // For negative values TimeOf gives the positive fraction, matching the decode rule above.
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
}

TEST(DateTimeTest, FixedClockNestsAndRestores)
{
    {
        // Each clock fixes Now and Date while alive; the inner one wins inside its block and the
        // outer value returns after it.
        TFixedClock outer(38418.5);
        EXPECT_DOUBLE_EQ(Now(), 38418.5);
        EXPECT_DOUBLE_EQ(Date(), 38418.0);
        {
            TFixedClock inner(100.25);
            EXPECT_DOUBLE_EQ(Now(), 100.25);
        }
        EXPECT_DOUBLE_EQ(Now(), 38418.5);
    }
    // The real clock again: some day well after this code was written.
    EXPECT_GT(Now(), EncodeDate(2024, 1, 1));
    // Now and Date read the same clock, so their difference is the time of day, below one whole
    // day.
    EXPECT_LT(Now() - Date(), 1.0);
}

} // namespace
} // namespace zentova
