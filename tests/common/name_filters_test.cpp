// Computer-name filters and their wildcard matching.
#include "common/name_filters.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// ComputerNameFilter keeps only letters and digits, so "Till 3*!" loses its space, its star and
// its '!'. NetFilter also keeps '-' and '*' and drops non-ASCII bytes. When nothing survives, each
// filter returns its own fixed placeholder instead of an empty string.
TEST(NameFiltersTest, FiltersKeepTheirCharactersAndNameEmptyResults)
{
    EXPECT_EQ(ComputerNameFilter("Till 3*!"), "Till3");
    EXPECT_EQ(ComputerNameFilter("*?"), "invalid-cn");
    EXPECT_EQ(NetFilter("Till-* (bar)"), "Till-*bar");
    EXPECT_EQ(NetFilter("\xE9t\xE9"), "t");
    EXPECT_EQ(NetFilter(""), "invalid-nf");
}

// Matching ignores case, and a '*' in the pattern stands for any run of characters, including an
// empty one. A pattern without a star must match the whole name, so "kitchen" refuses "kitchen2"
// and "TILL-*" refuses "till3".
TEST(NameFiltersTest, FilterMatchComparesWithWildcardsIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"till*", "Till2", true},
        {"till*", "till-bar", true},
        {"till*", "bartill", false},
        {"TILL-*", "TILL-3", true},
        {"TILL-*", "till3", false},
        {"*-bar", "till-bar", true},
        {"a*b*c", "aXXbYbZc", true},
        {"a*b*c", "aXXbYbZ", false},
        {"kitchen", "KITCHEN", true},
        {"kitchen", "kitchen2", false},
        // A star in the name is dropped before matching, so it never stands for anything.
        {"till3", "till*3", true},
        {"*", "", true},
        // Punctuation of the pattern is dropped too.
        {"till (front)", "tillfront", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
}

TEST(NameFiltersTest, ValidFiltersHoldOnlyLettersDigitsHyphensAndStars)
{
    EXPECT_TRUE(IsValidNameFilter("TILL-*"));
    EXPECT_TRUE(IsValidNameFilter("pda07"));
    // A space, an underscore or a non-ASCII byte each makes a filter invalid.
    EXPECT_FALSE(IsValidNameFilter("TILL 3"));
    EXPECT_FALSE(IsValidNameFilter("till_3"));
    EXPECT_FALSE(IsValidNameFilter("caf\xE9"));
}

} // namespace
} // namespace zentova
