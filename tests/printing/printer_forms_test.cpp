// The printers screen's forms: what they offer and which answers they refuse.
#include "printing/printer_forms.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Builds the answers of the change-printer form: the first two fields hold the printer and paper
// choices as index text, where "-1" means nothing chosen, and the last two hold "Change" and
// "Don't Change" with empty values.
TFieldList Values(const std::string& printer, const std::string& paper)
{
    return {{printer, {}}, {paper, {}}, {"Change", {}}, {"Don't Change", {}}};
}

TEST(PrinterFormsTest, ChangeFormPreselectsTheCurrentPrinterAndPaperControl)
{
    const std::vector<std::string> installed = {"Bar", "Kitchen", "Receipt"};
    TPrinterOptionData options;
    options.paperSizeControl = 1;
    // The stored name "\\srv\kitchen on Ne01:" still matches the installed "Kitchen" at index 1,
    // even with its server prefix, " on " port suffix and different case, so the printer list
    // opens on index 1.
    const auto fields = ParseFieldList(ChangePrinterFields(installed, "\\\\srv\\kitchen on Ne01:", options));
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].caption, "Printer Address");
    EXPECT_EQ(fields[0].choices, installed);
    EXPECT_EQ(fields[0].startChoice, 1);
    EXPECT_EQ(fields[1].caption, "Paper Size Control");
    EXPECT_EQ(fields[1].choices, (std::vector<std::string>{"Zentova (Default)", "Operating System"}));
    EXPECT_EQ(fields[1].startChoice, 1);
    // A printer that is gone and an option byte the program does not know choose nothing.
    options.paperSizeControl = 5;
    // "Gone" matches no installed name, and paper option 5 lies outside the two offered choices,
    // so both fields start with no choice (-1).
    const auto unset = ParseFieldList(ChangePrinterFields(installed, "Gone", options));
    EXPECT_EQ(unset[0].startChoice, -1);
    EXPECT_EQ(unset[1].startChoice, -1);
    EXPECT_EQ(ChangePrinterTitle("Default Receipt"), "Change Default Receipt Printer");
}

TEST(PrinterFormsTest, ChangeFormNeedsBothChoices)
{
    const TFormCheck noPrinter{0, "Please enter a value for field 'Printer Address'.", "Form Error"};
    const TFormCheck noPaper{
        1, "Please enter a value for field 'Paper Size Control'.\r\nZentova is recommended.", "Form Error"};
    // Both "-1" (nothing chosen) and "3" (one past the last of three installed printers) are
    // refused, and the check names field 0.
    EXPECT_EQ(CheckChangePrinter(Values("-1", "0"), 3), noPrinter);
    EXPECT_EQ(CheckChangePrinter(Values("3", "0"), 3), noPrinter);
    // With a valid printer, an unchosen paper control is refused on field 1, and the message adds
    // a recommendation line.
    EXPECT_EQ(CheckChangePrinter(Values("2", "-1"), 3), noPaper);
    EXPECT_TRUE(CheckChangePrinter(Values("2", "1"), 3).Accepted());
    // Index 2 of the installed list picks "Receipt", and paper answer 1 maps to the
    // operating-system paper control.
    const TPrinterChoice choice = ChosenPrinter({"Bar", "Kitchen", "Receipt"}, Values("2", "1"));
    EXPECT_EQ(choice.printerName, "Receipt");
    EXPECT_EQ(choice.options.PaperSizeControl(), TPaperSizeControl::OperatingSystem);
}

TEST(PrinterFormsTest, NewReceiptPrinterNeedsAFilterOfNameCharacters)
{
    const auto fields = ParseFieldList(NewReceiptPrinterFields());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].caption, "Computer Name\r\nFilter (* allowed)");
    EXPECT_EQ(CheckNewReceiptPrinter(""),
              (TFormCheck{0, "Please enter a value for field 'Computer Name Filter'.", "Form Error"}));
    // The space is outside the allowed set of letters, digits, hyphens and asterisks, so "TILL 3"
    // is refused.
    EXPECT_EQ(CheckNewReceiptPrinter("TILL 3"),
              (TFormCheck{0,
                          "Invalid computer name, allowed characters are letters (a-z, A-Z), digits (0-9), hyphens "
                          "(-), and asterisks (*).",
                          "Form Error"}));
    // Letters, a hyphen and an asterisk together pass the check.
    EXPECT_TRUE(CheckNewReceiptPrinter("TILL-*").Accepted());
}

} // namespace
} // namespace zentova
