/*
 * Checks the compact text form of TDateTime values: each field is a letter followed by its number
 * without padding, Y M D for the date and H N S O for the time, joined by an optional separator.
 * Readers find fields by letter in any order and case, accept leading zeros, return the no-value
 * constant for NODATE or NOTIME, and throw EConvertError with one fixed message on anything else.
 */
#include "common/compact_date_text.h"

#include "common/exception.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

const TDateTime kBackupMoment = EncodeDateTime({2026, 3, 7, 9, 5, 0, 40});

TEST(CompactDateTextTest, Writers)
{
    // 38418.5 is noon on 7 March 2005, so the date has no leading zeros and every time field but
    // the hour is zero.
    EXPECT_EQ(UniDateToStr(38418.5, "-"), "Y2005-M3-D7");
    EXPECT_EQ(UniTimeToStr(38418.5, "_"), "H12_N0_S0_O0");
    // Without a separator argument the fields run together.
    EXPECT_EQ(UniDateTimeToStr(kBackupMoment), "Y2026M3D7H9N5S0O40");
    EXPECT_EQ(UniDateTimeToStr(EncodeDateTime({1999, 12, 31, 23, 59, 59, 999}), " "),
              "Y1999 M12 D31 H23 N59 S59 O999");
    // No value: a whole part of -1 has no date, a value rounding to -1 no time.
    EXPECT_EQ(UniDateToStr(kNoDateTime), "NODATE");
    EXPECT_EQ(UniDateToStr(-1.75), "NODATE");
    EXPECT_EQ(UniTimeToStr(kNoDateTime), "NOTIME");
    EXPECT_EQ(UniTimeToStr(-1.4), "NOTIME");
    EXPECT_EQ(UniDateTimeToStr(kNoDateTime, "-"), "NODATE-NOTIME");
    // -2.0 is two days before day 0, 30 December 1899, with midnight as its time.
    EXPECT_EQ(UniDateToStr(-2.0), "Y1899M12D28");
}

TEST(CompactDateTextTest, ReadersFindFieldsByLetter)
{
    const struct {
        const char* text;
        TDateTime (*reader)(const std::string&);
        TDateTime value;
    } cases[] = {
        {"Y2005-M3-D7", StrToUniDate, 38418.0},
        {"y2005m3d7", StrToUniDate, 38418.0},
        {"D07 M03 Y2005", StrToUniDate, 38418.0}, // order and leading zeros do not matter
        {"backup nodate", StrToUniDate, kNoDateTime},
        {"H12N0S0O0", StrToUniTime, 0.5},
        {"NOTIME", StrToUniTime, kNoDateTime},
        {"Y2026M3D7H9N5S0O40", StrToUniDateTime, kBackupMoment},
        {"NODATE-NOTIME", StrToUniDateTime, kNoDateTime},
    };
    // EXPECT_DOUBLE_EQ also covers the no-value rows, so the readers must return exactly that
    // constant.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.reader(c.text), c.value) << c.text;
}

TEST(CompactDateTextTest, ReadersRejectBadFormats)
{
    const struct {
        const char* text;
        TDateTime (*reader)(const std::string&);
    } cases[] = {
        {"Y2005M3", StrToUniDate},         {"", StrToUniDate},
        {"YM3D7", StrToUniDate},           {"Y2005M13D1", StrToUniDate},
        {"Y2005M2D29", StrToUniDate},      {"Y99999999999M1D1", StrToUniDate},
        {"H9N5S0", StrToUniTime},          {"H24N0S0O0", StrToUniTime},
        {"Y2026M3D7", StrToUniDateTime},   {"H9N5S0O40", StrToUniDateTime},
    };
    // Rows cover a missing field, an empty text, a letter without digits, a month or day out of
    // range (2005 is not a leap year), a year too large, an hour of 24, and a date-only or
    // time-only text given to the combined reader.
    for (const auto& c : cases) {
        try {
            c.reader(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const EConvertError& error) {
            // The whole message is compared, so its wording is part of the contract.
            EXPECT_STREQ(error.what(), "Uni-Date/Time format bad.") << c.text;
        }
    }
}

TEST(CompactDateTextTest, DateTimeRoundTripsWithAnySeparator)
{
    // Extremes from the first millisecond of year 1 to the last of 9999, a value before day 0 and
    // the no-value constant.
    const TDateTime values[] = {kBackupMoment, 0.0, 38418.5, EncodeDateTime({1, 1, 1, 0, 0, 0, 1}),
                                EncodeDateTime({9999, 12, 31, 23, 59, 59, 999}), -2.25, kNoDateTime};
    for (const TDateTime value : values) {
        for (const char* separator : {"", "-", "_", " "}) {
            const std::string text = UniDateTimeToStr(value, separator);
            EXPECT_DOUBLE_EQ(StrToUniDateTime(text), value) << text;
            // Writing what was read must give the same text, so reading loses nothing the writer
            // puts in.
            EXPECT_EQ(UniDateTimeToStr(StrToUniDateTime(text), separator), text);
        }
    }
}

} // namespace
} // namespace zentova
