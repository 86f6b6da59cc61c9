// Printing a picture: the paper under the options, where the picture goes on the page, and the
// warning of a failed print.
#include "printing/print_document.h"

#include "fake_print_system.h"

#include <QPageSize>

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TFakePrintSystem;

TPrinterOptionData Options(TPaperSizeControl control)
{
    TPrinterOptionData options;
    options.paperSizeControl = static_cast<std::uint8_t>(control);
    return options;
}

TEST(PaperSizeTest, PaperNumbersFollowWindowsAndCustomSizesAreNotStandard)
{
    EXPECT_EQ(PaperNumber(QPageSize(QPageSize::A4)), kPaperA4);
    EXPECT_EQ(PaperNumber(QPageSize(QPageSize::Letter)), kPaperLetter);
    EXPECT_EQ(PaperNumber(QPageSize(QPageSize::Legal)), 5);
    EXPECT_EQ(PaperNumber(QPageSize(QSizeF(80, 297), QPageSize::Millimeter)), kFirstCustomPaper);
    EXPECT_EQ(PageSizeOfPaper(kPaperLetter).id(), QPageSize::Letter);
    EXPECT_EQ(PageSizeOfPaper(8).id(), QPageSize::A3);
    EXPECT_FALSE(PageSizeOfPaper(kFirstCustomPaper).isValid());
    EXPECT_FALSE(PageSizeOfPaper(0).isValid());
}

TEST(PaperSizeTest, TheProgramPrintsStandardSizesOnA4UnlessLeftToTheSystem)
{
    struct Case {
        int printerPaper;
        std::uint8_t option;
        int printedOn;
    };
    const Case cases[] = {
        {kPaperLetter, 0, kPaperA4}, {kPaperLetter, 1, kPaperLetter}, {5, 0, kPaperA4},
        {kPaperA4, 0, kPaperA4},     {kPaperA4, 1, kPaperA4},         {kFirstCustomPaper, 0, kFirstCustomPaper},
        // An option byte the program does not know leaves the paper alone, as "Operating System".
        {kPaperLetter, 7, kPaperLetter},
    };
    for (const Case& c : cases) {
        TPrinterOptionData options;
        options.paperSizeControl = c.option;
        EXPECT_EQ(PaperToPrintOn(c.printerPaper, options), c.printedOn) << c.printerPaper << " / " << int(c.option);
    }
}

TEST(PrintDocumentTest, PictureRectangleFillsCentresAndKeepsProportions)
{
    const double dpcm = 600 / 2.54;
    struct Case {
        double width, left, top;
        QRect expected;
    };
    // A receipt: 194 + 14 pixels wide, 416 high, on a printable width of 4760 pixels.
    const Case cases[] = {
        // The printable width, its height in the picture's proportion, top as left.
        {-1, -1, -1, QRect(0, 0, 4760, 9520)},
        // Kitchen tickets: the printable width from the top left corner.
        {-1, 0, 0, QRect(0, 0, 4760, 9520)},
        // 7 cm wide (1654 px), centred, the top margin equal to the left one.
        {7, -1, -1, QRect(1553, 1553, 1654, 3308)},
        {7, 1, -1, QRect(236, 236, 1654, 3308)},
        {7, -1, 2.5, QRect(1553, 591, 1654, 3308)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureRectangle(dpcm, 4760, QSize(208, 416), c.width, c.left, c.top), c.expected)
            << c.width << " " << c.left << " " << c.top;
    EXPECT_EQ(PictureRectangle(dpcm, 4760, QSize(0, 0), -1, -1, -1).height(), 0);
}

class ComposeDocumentTest : public ::testing::Test {
protected:
    ComposeDocumentTest()
    {
        system.installed = {"Receipt"};
        system.printers["Receipt"].paper = kPaperLetter;
    }

    TPrintRequest Request(TPaperSizeControl control)
    {
        return {QImage(208, 416, QImage::Format_RGB32), "Receipt 8", "Receipt", Options(control)};
    }

    TFakePrintSystem system;
};

TEST_F(ComposeDocumentTest, LetterPaperBecomesA4UnderTheProgramsControl)
{
    ComposeDocument(system, Request(TPaperSizeControl::Program))->Submit();
    ComposeDocument(system, Request(TPaperSizeControl::OperatingSystem))->Submit();
    const auto pages = system.Pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].paper, kPaperA4);
    EXPECT_EQ(pages[0].jobName, "Receipt 8");
    // The printable width of the paper printed on decides the picture's size.
    EXPECT_EQ(pages[0].pictureRect, QRect(0, 0, 4760, 9520));
    EXPECT_EQ(pages[1].paper, kPaperLetter);
    EXPECT_EQ(pages[1].pictureRect, QRect(0, 0, 4900, 9800));
    EXPECT_TRUE(pages[0].submitted && pages[1].submitted);
}

TEST_F(ComposeDocumentTest, OnlyInstalledPrintersPrintNamesComparedIgnoringCase)
{
    EXPECT_EQ(InstalledPrinterName(system, "RECEIPT"), "Receipt");
    EXPECT_EQ(InstalledPrinterName(system, "No Printing"), "");
}

TEST(PrintDocumentTest, FailureTextNamesThePrinterAndTheErrorClass)
{
    EXPECT_EQ(PrintingFailedText("Kitchen", DocumentException("CreateDC Failed: queue stopped")),
              "Printing to Kitchen failed, reason:\r\n\r\nDocumentException: CreateDC Failed: queue stopped\r\n\r\n"
              "It is acknowledged that there are many printers that will not work with Zentova, so therefore this "
              "warning is non-lethal: you can continue to use Zentova, just fix this printer setup as soon as "
              "possible.");
}

} // namespace
} // namespace zentova
