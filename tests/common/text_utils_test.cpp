/*
 * Checks the caption and string helpers from text_utils, then the integer and double clamping
 * helpers. Most tests are tables of inputs and expected outputs run in a loop, with the input
 * echoed on failure. The case-insensitive helpers are shown to fold Latin-1 accented letters as
 * well as ASCII, while the character-class helpers accept only ASCII.
 */
#include "common/clamping.h"
#include "common/exception.h"
#include "common/text_utils.h"

#include <gtest/gtest.h>

#include <limits>

namespace zentova {
namespace {

TEST(TextUtilsTest, WipeSCFlattensCaptions)
{
    // A '\r' becomes a space and a '\n' is dropped, so "\r\n" leaves one space. Each '&' is
    // removed unless TAmpersands::Keep is given, so "&&" vanishes entirely.
    EXPECT_EQ(WipeSC("Fish\r\n& Chips"), "Fish  Chips");
    EXPECT_EQ(WipeSC("Fish\r\n& Chips", TAmpersands::Keep), "Fish & Chips");
    EXPECT_EQ(WipeSC("a\nb\rc&&"), "ab c");
}

TEST(TextUtilsTest, SubPosAndSubReplaceIgnoreCase)
{
    // Positions are 1-based, and 0 means not found; that covers an empty needle and one longer
    // than the text.
    EXPECT_EQ(SubPos("b", "ABC"), 2u);
    EXPECT_EQ(SubPos("CAF\xC9", "le caf\xE9"), 4u); // Latin-1 accented capitals match too
    EXPECT_EQ(SubPos("x", "abc"), 0u);
    EXPECT_EQ(SubPos("", "abc"), 0u);
    EXPECT_EQ(SubPos("abcd", "abc"), 0u);

    EXPECT_EQ(SubReplace("ab", "X", "aBcAB"), "XcX");
    // Matches are taken left to right without overlap, so "aaa" holds one "aa" and keeps its last
    // 'a'.
    EXPECT_EQ(SubReplace("aa", "b", "aaa"), "ba");
    EXPECT_EQ(SubReplace("a", "aa", "aXa"), "aaXaa"); // replacements are not searched again
    EXPECT_EQ(SubReplace("", "x", "abc"), "abc");
}

// A trailing separator adds no piece, so "" gives no pieces and ";" gives a single empty piece.
TEST(TextUtilsTest, TokenizeStringAssumesAFinalSeparator)
{
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a;b", {"a", "b"}},    {"a;b;", {"a", "b"}}, {";a", {"", "a"}}, {"", {}},
        {"a;;b", {"a", "", "b"}}, {";", {""}},        {"abc", {"abc"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenizeString(c.text, ';'), c.pieces) << c.text;
}

// Unlike TokenizeString, a trailing separator yields a final empty piece, and "" gives one empty
// piece.
TEST(TextUtilsTest, SplitAtKeepsEveryPieceInItsPlace)
{
    const struct {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a;b", {"a", "b"}}, {"a;b;", {"a", "b", ""}}, {";a", {"", "a"}}, {"", {""}}, {"a;;b", {"a", "", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAt(c.text, ';'), c.pieces) << c.text;
}

// Loose drops punctuation such as '&' and '!' and folds accented case. With TSpaces::Keep, the two
// spaces left around a dropped '&' must be matched. Exact still ignores case but keeps the '-',
// and neither mode accepts a mere prefix.
TEST(TextUtilsTest, EqualStringsLooseAndExact)
{
    const struct {
        const char* a;
        const char* b;
        TMatch match;
        TSpaces spaces;
        bool equal;
    } cases[] = {
        {"Fish & Chips", "fishchips", TMatch::Loose, TSpaces::Remove, true},
        {"Fish & Chips", "fish  chips", TMatch::Loose, TSpaces::Keep, true},
        {"Fish Chips", "fishchips", TMatch::Loose, TSpaces::Keep, false},
        {"Fish Chips", "FISH CHIPS", TMatch::Exact, TSpaces::Remove, true},
        {"Fish-Chips", "fishchips", TMatch::Exact, TSpaces::Remove, false},
        {"Caf\xE9!", "CAF\xC9", TMatch::Loose, TSpaces::Remove, true},
        {"Cola 330", "cola 33", TMatch::Loose, TSpaces::Remove, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EqualStrings(c.a, c.b, c.match, c.spaces), c.equal) << c.a << " / " << c.b;
}

TEST(TextUtilsTest, IsNumericOnlyAsciiDigits)
{
    for (char c : {'0', '5', '9'})
        EXPECT_TRUE(IsNumeric(c));
    // The non-ASCII byte is rejected, as are '/' and ':', the characters just before '0' and just
    // after '9'.
    for (char c : {'/', ':', 'a', ' ', '\xB2'})
        EXPECT_FALSE(IsNumeric(c));
}

// Punctuation, tabs, line breaks and non-ASCII bytes are dropped, while spaces stay.
TEST(TextUtilsTest, RemoveSpecialCharactersKeepsAsciiLettersDigitsAndSpaces)
{
    const struct {
        const char* text;
        const char* kept;
    } cases[] = {
        {"Zentova-v2.1 beta", "Zentovav21 beta"}, {"h-t-m-l", "html"}, {"Caf\xE9\t\r\n!", "Caf"},
        {"\xC0\xFF", ""},                         {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveSpecialCharacters(c.text), c.kept) << c.text;
}

// Cap clamps into [min, max], and BoundLoop wraps around a range of max - min + 1 values: 5 in
// [1,3] gives 2, -7 gives 2, and INT64_MIN in [0,9] gives 2 without overflow. When max < min,
// RaiseMax lifts max to min and LowerMin lowers min to max, giving [3,3] or [1,1].
TEST(ClampingTest, CapAndBoundLoopWithPriorities)
{
    const struct {
        std::int64_t value, min, max;
        TRangePriority priority;
        std::int64_t capped, looped;
    } cases[] = {
        {5, 1, 3, TRangePriority::None, 3, 2},      {0, 1, 3, TRangePriority::None, 1, 3},
        {-7, 1, 3, TRangePriority::None, 1, 2},     {3, 1, 3, TRangePriority::None, 3, 3},
        {4, 1, 3, TRangePriority::None, 3, 1},      {2, 2, 2, TRangePriority::None, 2, 2},
        {5, 3, 1, TRangePriority::RaiseMax, 3, 3},  {5, 3, 1, TRangePriority::LowerMin, 1, 1},
        {-5, 3, 1, TRangePriority::LowerMin, 1, 1},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::max(), TRangePriority::None, std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max()},
        {std::numeric_limits<std::int64_t>::min(), 0, 9, TRangePriority::None, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Cap(c.value, c.min, c.max, c.priority), c.capped);
        EXPECT_EQ(BoundLoop(c.value, c.min, c.max, c.priority), c.looped);
        EXPECT_EQ(CapF(static_cast<double>(c.value), static_cast<double>(c.min), static_cast<double>(c.max),
                       c.priority),
                  static_cast<double>(c.capped));
    }
}

// The default priority is None, so a reversed range raises ERangeError from each of the three
// helpers.
TEST(ClampingTest, MaxBelowMinWithoutPriorityIsAnError)
{
    try {
        Cap(1, 3, 1);
        FAIL() << "no error";
    } catch (const ERangeError& error) {
        EXPECT_STREQ(error.what(), "Max < Min not allowed, specify a priority.");
    }
    EXPECT_THROW(CapF(1.0, 3.0, 1.0), ERangeError);
    EXPECT_THROW(BoundLoop(1, 3, 1), ERangeError);
}

// CeilAdd and CeilSub take the bound last, and overflow does not wrap: kMax + 1 is held at 10 and
// kMin - 1 stays kMin. The expected double results fit the bound being the first argument: 2.5 +
// 9.0 = 11.5 is held at 10.0, and 1.0 - 2.5 = -1.5 is raised to 0.0.
TEST(ClampingTest, CeilingsAndFloors)
{
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(CeilAdd(5, 3, 7), 7);
    EXPECT_EQ(CeilAdd(2, 3, 7), 5);
    EXPECT_EQ(CeilAdd(kMax, 1, 10), 10);
    EXPECT_EQ(CeilAdd(kMin, -1, 10), kMin);
    EXPECT_EQ(CeilSub(5, 3, 4), 4);
    EXPECT_EQ(CeilSub(5, 3, 0), 2);
    EXPECT_EQ(CeilSub(kMin, 1, -5), -5);
    EXPECT_EQ(CeilSub(kMax, -1, 0), kMax);
    EXPECT_DOUBLE_EQ(CeilAddD(10.0, 2.5, 9.0), 10.0);
    EXPECT_DOUBLE_EQ(CeilAddD(10.0, 2.5, 5.0), 7.5);
    EXPECT_DOUBLE_EQ(CeilSubD(0.0, 2.5, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(CeilSubD(0.0, 2.5, 5.0), 2.5);
}

} // namespace
} // namespace zentova
