// Compound texts: the byte layout, texts that are not compound, and packed lists cut short.
#include "stock/compound_text.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(CompoundTextTest, PacksCountAndLengthsLittleEndian)
{
    const std::string packed = TStringsToCDT({"ab", "", std::string("\0x", 2)});
    EXPECT_EQ(packed, std::string(";\x03\0\0\0\x02\0\0\0ab\0\0\0\0\x02\0\0\0\0x", 21));
    EXPECT_TRUE(IsCDT(packed));
    EXPECT_EQ(CDTToTStrings(packed), (std::vector<std::string>{"ab", "", std::string("\0x", 2)}));
}

TEST(CompoundTextTest, TextsThatAreNotCompound)
{
    EXPECT_FALSE(IsCDT(""));
    EXPECT_FALSE(IsCDT("Flour"));
    EXPECT_TRUE(CDTToTStrings("Flour").empty());
    EXPECT_TRUE(CDTToTStrings(";\x01").empty()); // count cut short
}

TEST(CompoundTextTest, ListCutShortKeepsTheWholeStrings)
{
    std::string packed = TStringsToCDT({"Flour", "Sugar", "Salt"});
    packed.resize(packed.size() - 2);
    EXPECT_EQ(CDTToTStrings(packed), (std::vector<std::string>{"Flour", "Sugar"}));
    // A count far beyond the strings present reads what is there.
    std::string inflated = TStringsToCDT({"Milk"});
    inflated[1] = '\xFF';
    EXPECT_EQ(CDTToTStrings(inflated), (std::vector<std::string>{"Milk"}));
}

} // namespace
} // namespace zentova
