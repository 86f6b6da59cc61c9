/*
 * Checks the tolerant text-to-number readers, the two- and five-decimal writers, RoundTo under
 * both rounding modes, the cents view of a shown amount and the order-number text.
 * Locale-dependent cases run once for each decimal separator through the LocaleTest fixture. Its
 * TNumberLocaleGuard member switches the separator for each test and puts it back afterwards.
 * Expected text is written with '.' and passed through Localised, so one table serves both
 * separators. TRoundingModeGuard and TNumberLocaleGuard change settings the free functions read,
 * so checks that rely on the old setting come after their scopes close.
 */
#include "common/number_text.h"

#include "common/exception.h"
#include "common/number_locale.h"
#include "common/rounding.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zentova {
namespace {

// The expected text written with "." and shown with the locale's separator.
std::string Localised(std::string text, char separator)
{
    // Every '.' is replaced, so "-.25" with ',' becomes "-,25"; all other characters stay as they
    // are.
    for (char& character : text) {
        if (character == '.')
            character = separator;
    }
    return text;
}

// Digits before the first '-' are dropped and the rest is read as negative: "12-3" gives -3, "--5"
// gives -5, and "5-" leaves no digits, so 0. Other non-digits, including spaces, commas and
// points, are skipped, which is why "R 1,234.00" reads as 123400.
TEST(NumberTextTest, StrToIntegerKeepsDigitsFromTheFirstMinus)
{
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"--5", -5},
        {"5-", 0},
        {"1 234", 1234},
        {"12-3", -3},
        {"x-y-7", -7},
        {"R 1,234.00", 123400},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"000042", 42},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInteger(c.text), c.value) << c.text;
}

// Both int64 limits are accepted above; one past either end, or a longer digit string, raises
// EConvertError instead of wrapping.
TEST(NumberTextTest, StrToIntegerRejectsValuesBeyond64Bits)
{
    for (const char* text : {"9223372036854775808", "-9223372036854775809", "99999999999999999999999"})
        EXPECT_THROW(StrToInteger(text), EConvertError) << text;
}

struct FormatCase {
    double x;
    const char* text;
};

// Each test runs once with '.' and once with ','. The guard member is built before the test body
// and undone after it.
class LocaleTest : public ::testing::TestWithParam<char> {
protected:
    TNumberLocaleGuard m_locale{GetParam()};
};

// Only the last point counts as the decimal point, so "12.3.4" reads as 123.4. Letters are
// skipped, so "1e5" is read as the digits 1 and 5, giving 15 rather than an exponent.
TEST_P(LocaleTest, StrToDoubleReadsTolerantly)
{
    const char separator = GetParam();
    const struct {
        std::string text;
        double value;
    } cases[] = {
        {"R 12.50", 12.5},
        {"12.3.4", 123.4},
        {"-.5", -0.5},
        {"abc", 0.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"--2.5", -2.5},
        {"12-3.5", -3.5},
        {"1.5-3", -3.0}, // the point went with everything before the "-"
        {"1e5", 15.0},
        {"", 0.0},
        // A "." typed by the user is a decimal point in either locale.
        {"12.5", 12.5},
        {Localised("12.5", separator), 12.5},
        {Localised("-.25", separator), -0.25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToDouble(c.text), c.value) << c.text;
    // A bare "-" yields minus zero, which compares equal to 0.0, so only signbit shows the sign.
    EXPECT_TRUE(std::signbit(StrToDouble("-")));
}

TEST_P(LocaleTest, StrToDoubleGroupsDigitsByTheLastPoint)
{
    // With "." the "," is noise; with "," the "." counts as a point too and only the last stays.
    EXPECT_DOUBLE_EQ(StrToDouble("1,234.56"), 1234.56);
    // Under '.' the ',' is dropped, leaving "1.23456". Under ',' both marks are points and the
    // last one wins, leaving "1234,56".
    if (GetParam() == ',')
        EXPECT_DOUBLE_EQ(StrToDouble("1.234,56"), 1234.56);
    else
        EXPECT_DOUBLE_EQ(StrToDouble("1.234,56"), 1.23456);
}

// Rounding is half away from zero on the typed value: 0.125 gives 0.13 and -1.005 gives -1.01. A
// result that rounds to zero loses its sign, so -0.001 shows "0.00". Large values are written in
// full with no exponent.
TEST_P(LocaleTest, DoubleToStrShowsTwoDecimals)
{
    const FormatCase cases[] = {
        {2.5, "2.50"},
        {0.0, "0.00"},
        {1234567.891, "1234567.89"},
        {-0.001, "0.00"},
        {0.005, "0.01"},
        {0.0049, "0.00"},
        {0.125, "0.13"}, // half away from zero
        {2.675, "2.68"}, // held as 2.67499999..., shown as typed
        {-1.005, "-1.01"},
        {9.995, "10.00"},
        {999.999, "1000.00"},
        {1e20, "100000000000000000000.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DoubleToStr(c.x), Localised(c.text, GetParam())) << c.x;
    // NaN and infinities come back as fixed words that do not depend on the separator.
    EXPECT_EQ(DoubleToStr(std::nan("")), "NAN");
    EXPECT_EQ(DoubleToStr(-std::numeric_limits<double>::infinity()), "-INF");
}

// Shows up to five decimals, with trailing zeros and a bare point trimmed, so 100.0 shows "100".
// From 1e15 upward the text uses an exponent with a capital E, while 123456789012345 still shows
// in full. Double5ToStr must agree with FDToStr on every case.
TEST_P(LocaleTest, FDToStrShowsFiveDecimalsAtMost)
{
    const FormatCase cases[] = {
        {12.5, "12.5"},
        {12.345678, "12.34568"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3.0, "0.33333"},
        {100.0, "100"},
        {-2.5, "-2.5"},
        {0.000001, "0"},
        {-0.000001, "0"},
        {0.00001, "0.00001"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FDToStr(c.x), Localised(c.text, GetParam())) << c.x;
        EXPECT_EQ(Double5ToStr(c.x), FDToStr(c.x));
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, LocaleTest, ::testing::Values('.', ','));

TEST(NumberTextTest, StrToDoubleLimits)
{
    TNumberLocaleGuard locale('.');
    // A 401-digit integer overflows a double, and that is an error.
    EXPECT_THROW(StrToDouble("1" + std::string(400, '0')), EConvertError);
    // Too small to tell from zero is zero, not an error.
    EXPECT_EQ(StrToDouble("0." + std::string(400, '0') + "1"), 0.0);
}

struct RoundCase {
    int digit;
    double x;
    double expected;
};

// The first argument is the power of ten to round to: -2 keeps cents and 1 rounds to tens. Ties go
// to the even digit, so 0.125 becomes 0.12 but 0.375 becomes 0.38, and 25 at digit 1 becomes 20.
TEST(RoundingTest, RoundToNearestTiesToEven)
{
    const RoundCase cases[] = {
        {0, 2.5, 2.0},    {0, 3.5, 4.0},      {0, -2.5, -2.0},     {-2, 0.125, 0.12},  {-2, 0.375, 0.38},
        {-2, 1.234, 1.23}, {-1, 4.1, 4.1},    {1, 25.0, 20.0},     {1, 35.0, 40.0},    {2, 1250.0, 1200.0},
        {-5, 1e300, 1e300}, {-2, -0.004, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundTo(c.digit, c.x), c.expected) << c.digit << " " << c.x;
    EXPECT_TRUE(std::isinf(RoundTo(-2, std::numeric_limits<double>::infinity())));
}

TEST(RoundingTest, DownwardGuardRoundsTowardsMinusInfinityAndRestores)
{
    const RoundCase cases[] = {
        {-2, 2.999, 2.99}, {0, 2.5, 2.0},   {0, 3.7, 3.0},      {0, -2.1, -3.0}, {-2, -1.001, -1.01},
        {0, 2.0, 2.0},     // values already on the digit stay, even when held just below it:
        {-2, 0.29, 0.29},  {-1, 4.1, 4.1},  {-2, 19.99, 19.99},
    };
    {
        // The guard sets the floating-point rounding mode to downward for its scope, and RoundTo
        // follows it, so -2.1 goes to -3.0.
        TRoundingModeGuard guard;
        EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
        for (const auto& c : cases)
            EXPECT_EQ(RoundTo(c.digit, c.x), c.expected) << c.digit << " " << c.x;
        // Display formats do not follow the mode, but FDToStr rounds through RoundTo.
        EXPECT_EQ(DoubleToStr(2.999), Localised("3.00", DecimalSeparator()));
        // Under round-to-nearest, 2.999999 at five decimals would show as "3"; under the guard it
        // shows as "2.99999".
        EXPECT_EQ(FDToStr(2.999999), Localised("2.99999", DecimalSeparator()));
    }
    // Leaving the scope restores round-to-nearest, and the RoundTo check below relies on that.
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_EQ(RoundTo(0, 3.7), 4.0);
}

TEST(NumberTextTest, ShownCentsAreTheCentsDoubleToStrShows)
{
    const struct {
        double x;
        std::int64_t cents;
    } cases[] = {
        {1.10 + 1.10 + 1.10, 330},  // held as 3.3000000000000003
        {0.10 + 0.20, 30},
        {8.69 * 1.15, 999},         // 9.9935
        {0.10 * 1.15, 12},          // 0.115 shows 0.12
        {2.675, 268},
        {-1.005, -101},
        {-0.004, 0},
        {0, 0},
        {1234567.891, 123456789},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShownCents(c.x), c.cents) << c.x;
        // The amount of those cents shows as the same text and reads back as the same cents.
        EXPECT_EQ(DoubleToStr(ShownMoney(c.x)), DoubleToStr(c.x)) << c.x;
        EXPECT_EQ(ShownCents(StrToDouble(DoubleToStr(c.x))), c.cents) << c.x;
    }
    // NaN counts as no cents. An amount whose cents do not fit the integer range raises
    // EConvertError.
    EXPECT_EQ(ShownCents(std::nan("")), 0);
    EXPECT_THROW(ShownCents(1e20), EConvertError);
}

TEST(NumberTextTest, OrderNumberText)
{
    // The high byte and the low byte are written as "high/low": 0x0305 is "3/5" and 0x12FF is
    // "18/255". A value of -1 gives a fixed word instead.
    EXPECT_EQ(OrdDatToStr(0x0305), "3/5");
    EXPECT_EQ(OrdDatToStr(0), "0/0");
    EXPECT_EQ(OrdDatToStr(0x12FF), "18/255");
    EXPECT_EQ(OrdDatToStr(-1), "CANCELLATION");
}

// The guard sets both the separator and the currency symbol, and restores both when it goes out of
// scope.
TEST(NumberLocaleTest, GuardRestoresSeparatorAndSymbol)
{
    const char separator = DecimalSeparator();
    const std::string symbol = CurrencySymbol();
    {
        TNumberLocaleGuard locale(',', "R");
        EXPECT_EQ(DecimalSeparator(), ',');
        EXPECT_EQ(CurrencySymbol(), "R");
    }
    EXPECT_EQ(DecimalSeparator(), separator);
    EXPECT_EQ(CurrencySymbol(), symbol);
}

} // namespace
} // namespace zentova
