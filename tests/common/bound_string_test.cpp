#include "common/bound_string.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// A fixed-pitch font: 10 px per character.
int FixedWidth(const std::string& text)
{
    return static_cast<int>(text.size()) * 10;
}

TEST(BoundStringTest, ShortensPassByPassAndWordByWord)
{
    const struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"big red", 70, "big red"},          // fits: untouched, not even capitalised
        {"big red", 1000, "big red"},
        {"Fish & Chips!", 110, "Fish  Chips"}, // signs go first
        {"Caf\xE9 {Bar}", 70, "Caf Bar"},      // so do letters from "{" up
        // One vowel per word in turn, words capitalised: not all of "banana" first.
        {"banana split", 100, "bnana Splt"},
        {"banana split", 80, "bnn Splt"},
        {"big red apple pie", 130, "bg Rd Appl Pe"},
        // After the last word the search starts again at the first.
        {"banana cake pie", 110, "bnna Cke Pe"},
        {"banana cake pie", 100, "bnna Ck Pe"},
        // Without spaces, capitals mark the words.
        {"ChickenCurryRice", 110, "ChcknCrryRc"},
        // Then spaces, lower-case letters, capitals, anything.
        {"Big Red Box", 70, "BgRd Bx"},
        {"Big Red Box", 50, "BRdBx"},
        {"Big Red Box", 30, "BRB"},
        {"Big Red Box", 20, "RB"},
        {"Big 42", 10, "2"},
        {"Big Red Box", 0, ""},
        {"Big Red Box", -5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoundString(c.text, c.width, FixedWidth), c.expected) << c.text << " @" << c.width;
}

TEST(BoundStringTest, MeasuresWithTheGivenSurface)
{
    // Capitals twice as wide: after capitalising, a removal that would do for a fixed pitch is
    // not enough.
    const TTextWidth wideCapitals = [](const std::string& text) {
        int width = 0;
        for (const char c : text)
            width += c >= 'A' && c <= 'Z' ? 20 : 10;
        return width;
    };
    EXPECT_EQ(BoundString("ab cd", 45, FixedWidth), "b Cd");
    EXPECT_EQ(BoundString("ab cd", 45, wideCapitals), "bCd");
}

} // namespace
} // namespace zentova
