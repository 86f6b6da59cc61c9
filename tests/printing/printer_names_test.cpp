// Printer names: stored names against installed ones, and the listing order.
#include "printing/printer_names.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(PrinterNamesTest, EqualPrintersIgnoresServerPortAndCase)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"\\\\server\\Kitchen on Ne01:", "kitchen", true},
        {"Kitchen on LPT1:", "KITCHEN", true},
        {"\\\\till\\shared\\Bar", "bar", true},
        {"Kitchen", "Kitchen B", false},
        // Only the first " on " cuts; what stands before it is the name.
        {"Front on Till on Ne02:", "front", true},
        {"Front on Till on Ne02:", "till", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualPrinters(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(ExtractPrinterName("\\\\server\\Kitchen on Ne01:"), "kitchen");
}

TEST(PrinterNamesTest, PrinIndexOfFindsTheFirstEqualPrinter)
{
    const std::vector<std::string> list = {"Bar", "\\\\srv\\Kitchen on Ne01:", "kitchen"};
    EXPECT_EQ(PrinIndexOf(list, "KITCHEN"), 1);
    EXPECT_EQ(PrinIndexOf(list, "Receipt"), -1);
}

TEST(PrinterNamesTest, InstalledPrintersAreFoundIgnoringCaseFromTheEnd)
{
    const std::vector<std::string> installed = {"Receipt", "Kitchen", "RECEIPT"};
    EXPECT_EQ(PrinterIndex(installed, "receipt"), 2);
    EXPECT_EQ(IsPrinter(installed, "kitchen"), 1);
    EXPECT_EQ(IsPrinter(installed, "No Printing"), kNotAPrinter);
    EXPECT_FALSE(PrinterExists(installed, "\\\\srv\\Kitchen"));
}

TEST(PrinterNamesTest, AlphaSortListComparesLettersDigitsAndSpacesOnly)
{
    std::vector<std::string> names = {"_Zeta", "bar 2", "Bar-1", "bar1", "Alpha", "Bar 10", "kitchen"};
    AlphaSortList(names);
    // "Bar-1" and "bar1" compare equal and keep their order; "bar 2" sorts before "bar1" because
    // the space stays in the comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Bar 10", "bar 2", "Bar-1", "bar1", "kitchen", "_Zeta"}));
}

} // namespace
} // namespace zentova
