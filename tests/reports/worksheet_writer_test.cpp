// The worksheet writer: header block, cell texts and looks, captions, file names and "Same
// Sheet", each read back from the written .xlsx.
#include "reports_fixture.h"

#include "common/number_locale.h"

namespace zentova::testing {
namespace {

// One day from 00:00:00 to 23:59:59. A period within a single date gives a caption "for 3-5-26",
// not "from ... to ...".
const TDateTime kSheetDay = EncodeDate(2026, 3, 5);
const TDateTime kEndOfDay = kSheetDay + EncodeTime(23, 59, 59, 0);

// The title, then five headings. The fifth heading lands in column A and the first four in B to E,
// which is why row 5 reads "Date|Name|Cost Per Unit|...".
TReportHeading CostHeading()
{
    return {"Cost of Sales Report", {"Name", "Cost Per Unit", "Quantity Unit(s)", "Value Unit(s)", "Date"}};
}

class WorksheetWriterTest : public ::testing::Test {
protected:
    // Each writer writes into the fixture's private documents and show folders. The en_US locale
    // gives dates as "3/5/26" and times as "12:00:00 AM". The '$' symbol builds the accounting
    // format that the cell test compares. The first option stays on here; the Same Sheet test
    // turns it off to get a fresh workbook.
    TWorksheetWriter Writer(bool saveAndClose)
    {
        TWorksheetWriter writer(TWorksheetPlaces{m_store.Documents(), m_store.ShowFolder(), {}},
                                QLocale(QLocale::English, QLocale::UnitedStates));
        writer.SetOptions({true, saveAndClose});
        writer.SetCurrencySymbol('$');
        return writer;
    }
    TReportsStore m_store;
};

// Rows 1 to 3 hold the title, period and generation time, each merged over A:C. Rows 4 and 6 stay
// blank around the bold headings in row 5. The file is saved as "<kind> Reports/<caption>.xlsx"
// under the documents folder.
TEST_F(WorksheetWriterTest, HeaderBlockLaysOutTitlePeriodWidthsAndHeadings)
{
    TWorksheetWriter writer = Writer(true);
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    const std::string path = writer.SaveAndClose("Cost Of Sales");
    EXPECT_EQ(path, m_store.Documents() + "/Cost Of Sales Reports/Cost of Sales Report for 3-5-26.xlsx");
    const TReadWorkbook book = ReadXlsx(path);

    EXPECT_EQ(book.Value("A1"), "Cost of Sales Report");
    EXPECT_TRUE(book.cells.at("A1").bold);
    EXPECT_EQ(book.cells.at("A1").size, "11.0");
    EXPECT_EQ(book.Value("A2"), "Period : 3/5/26 12:00:00 AM to 3/5/26 11:59:59 PM");
    // Only the prefix is compared, since the time after it is the moment the test ran.
    EXPECT_EQ(book.Value("A3").rfind("Generated : ", 0), 0u);
    EXPECT_EQ(book.merges, (std::set<std::string>{"A1:C1", "A2:C2", "A3:C3"}));
    for (const char* column : {"A", "B", "C", "D", "E"}) {
        EXPECT_EQ(book.widths.at(column).substr(0, 2), "21") << column;
        EXPECT_TRUE(book.cells.at(std::string(column) + "5").bold) << column;
    }
    EXPECT_EQ(book.Row(4), "||||");
    EXPECT_EQ(book.Row(5), "Date|Name|Cost Per Unit|Quantity Unit(s)|Value Unit(s)");
    EXPECT_EQ(book.Row(6), "||||");
    // The workbook title is the caption, the same text the file name is made from.
    EXPECT_EQ(book.title, "Cost of Sales Report for 3-5-26");
}

TEST_F(WorksheetWriterTest, CaptionNamesOneDateOrBothWithDashes)
{
    TWorksheetWriter writer = Writer(false);
    // 08:00 on the 5th to 07:00 on the 7th spans two dates, so the caption names both, with dashes
    // instead of slashes.
    writer.HeaderBlock(CostHeading(), kSheetDay + EncodeTime(8, 0, 0, 0), kSheetDay + 2 + EncodeTime(7, 0, 0, 0));
    EXPECT_EQ(writer.OpenWorkbook()->caption, "Cost of Sales Report from 3-5-26 to 3-7-26");
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    EXPECT_EQ(writer.OpenWorkbook()->caption, "Cost of Sales Report for 3-5-26");
}

// Money columns carry the accounting format; the number columns are right-aligned below the
// headings; texts that read as numbers become numbers, anything else (a formula too) text.
TEST_F(WorksheetWriterTest, CellsKeepTheirTextsFormatsAndAlignment)
{
    TWorksheetWriter writer = Writer(true);
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    // A text starting with "=" is kept as text, not as a formula, as B7's read-back shows.
    writer.AddCell(kNameColumn, "=HYPERLINK(\"http://x\",\"Flour\")");
    writer.AddCell(kPriceColumn, "1.20");
    writer.AddCell(kQuantityColumn, "2.5 kg");
    writer.AddCell(kValueColumn, "-3.00");
    writer.AddCell(kDateColumn, "3/5/26");
    // The name is given in Latin-1 bytes and read back in UTF-8, so the writer converts it.
    writer.AddCell(kNameColumn, "Cr\xE8me br\xFBl\xE9""e");
    // After the row of five cells, this second name and this quantity land in row 8.
    writer.AddCell(kQuantityColumn, "12");
    const TReadWorkbook book = ReadXlsx(writer.SaveAndClose("Cost Of Sales"));

    EXPECT_FALSE(book.IsNumber("B7"));
    EXPECT_EQ(book.Value("B7"), "=HYPERLINK(\"http://x\",\"Flour\")");
    EXPECT_EQ(book.Value("B8"), "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9""e");
    EXPECT_TRUE(book.IsNumber("C7"));
    // "1.20" is stored as the number 1.2; openpyxl prints floats without trailing zeros.
    EXPECT_EQ(book.Value("C7"), "1.2");
    EXPECT_EQ(book.Value("E7"), "-3.0");
    EXPECT_EQ(book.Value("D7"), "2.5 kg");
    EXPECT_TRUE(book.IsNumber("D8"));
    // The date text stays text, since CellNumber rejects "3/5/26".
    EXPECT_FALSE(book.IsNumber("A7"));

    // The three money sections use the '$' set on the writer. Heading C5 carries the format too,
    // while a text cell such as D7 keeps "General".
    const std::string accounting = "_($* #,##0.00_);_($* (#,##0.00);_($* \"\"-\"\"??_);_(@_)";
    EXPECT_EQ(book.cells.at("C7").format, accounting);
    EXPECT_EQ(book.cells.at("E7").format, accounting);
    EXPECT_EQ(book.cells.at("C5").format, accounting);
    EXPECT_EQ(book.cells.at("D7").format, "General");

    // Columns C, D and E go right from row 6 on; B and A always left.
    struct TCase {
        const char* address;
        const char* align;
    };
    // C4 lies above the headings and D5, E5 are headings, so they stay left. Row 6 and below are
    // where C to E turn right.
    for (const TCase& c : {TCase{"C4", "left"}, TCase{"D5", "left"}, TCase{"E5", "left"}, TCase{"C6", "right"},
                           TCase{"C7", "right"}, TCase{"D7", "right"}, TCase{"E7", "right"}, TCase{"B7", "left"},
                           TCase{"A7", "left"}, TCase{"B5", "left"}, TCase{"D8", "right"}})
        EXPECT_EQ(book.cells.at(c.address).align, c.align) << c.address;
}

// The cases accept a minus, digits and one separator chosen by the caller, so "12,50" with ','
// reads as 12.5. Exponents, a plus sign, a trailing separator, units, an empty text, a lone minus
// and dates are refused.
TEST_F(WorksheetWriterTest, CellNumberReadsOnlyPlainNumbers)
{
    struct TCase {
        const char* text;
        char separator;
        bool number;
        double value;
    };
    for (const TCase& c : {TCase{"12.50", '.', true, 12.5}, TCase{"12,50", ',', true, 12.5},
                           TCase{"-0.25", '.', true, -0.25}, TCase{"7", '.', true, 7}, TCase{"1e3", '.', false, 0},
                           TCase{"=1+1", '.', false, 0}, TCase{"+1", '.', false, 0}, TCase{"12.", '.', false, 0},
                           TCase{"2.5 kg", '.', false, 0}, TCase{"", '.', false, 0}, TCase{"-", '.', false, 0},
                           TCase{"3/5/26", '.', false, 0}}) {
        // The value is checked only when the text is accepted.
        double value = 0;
        EXPECT_EQ(CellNumber(c.text, c.separator, value), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// Saving the same caption into the same folder again adds "_2", then "_3". Each Save And Close
// leaves no workbook open.
TEST_F(WorksheetWriterTest, SavingTheSameReportAgainAddsTwoThenThree)
{
    TWorksheetWriter writer = Writer(true);
    std::vector<std::string> paths;
    for (int report = 0; report < 3; ++report) {
        // Resetting the counters makes each report start its header at row 1 again.
        writer.ResetCounters();
        writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
        paths.push_back(writer.SaveAndClose("Cost Of Sales"));
        EXPECT_EQ(writer.OpenWorkbook(), nullptr);
    }
    const std::string folder = m_store.Documents() + "/Cost Of Sales Reports/";
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "Cost of Sales Report for 3-5-26.xlsx",
                                               folder + "Cost of Sales Report for 3-5-26_2.xlsx",
                                               folder + "Cost of Sales Report for 3-5-26_3.xlsx"}));
    for (const std::string& path : paths)
        EXPECT_EQ(ReadXlsx(path).Value("A1"), "Cost of Sales Report");
}

// Without "Save And Close" the workbook stays open and is shown; "Same Sheet" then clears A to
// E and writes from row 1 again, while without it a new workbook is started.
TEST_F(WorksheetWriterTest, SameSheetClearsTheOpenWorkbook)
{
    TWorksheetWriter writer = Writer(false);
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    for (int row = 0; row < 5; ++row)
        writer.AddCell(kNameColumn, "Old row " + std::to_string(row));
    // With Save And Close off, the workbook stays open and is shown at ShownPath.
    writer.SaveAndClose("Cost Of Sales");
    ASSERT_NE(writer.OpenWorkbook(), nullptr);
    // Something the user typed beside the report.
    writer.EditOpenWorkbook()->sheet.Cell(6, 1).text = "Beside";

    writer.ResetCounters();
    writer.HeaderBlock({"Cash Up Totals Report", {"Payment Type", "Total", "", "", "Date"}}, kSheetDay, kEndOfDay);
    writer.AddCell(kNameColumn, "Cash");
    writer.SaveAndClose("Cash Up Totals");
    TReadWorkbook book = ReadXlsx(writer.ShownPath());
    EXPECT_EQ(book.Value("A1"), "Cash Up Totals Report");
    // The empty headings leave D5 and E5 blank, where the cost report's headings were.
    EXPECT_EQ(book.Row(5), "Date|Payment Type|Total||");
    EXPECT_EQ(book.Value("B7"), "Cash");
    // B8 to B11 held the old rows; they are cleared, not left behind the new one.
    EXPECT_EQ(book.Value("B8"), "");
    // Only A to E are cleared, so the typed cell in G survives.
    EXPECT_EQ(book.Value("G1"), "Beside");

    // With the first option off, a new workbook is started, so neither the typed cell nor the old
    // rows remain.
    writer.SetOptions({false, false});
    writer.ResetCounters();
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    writer.SaveAndClose("Cost Of Sales");
    book = ReadXlsx(writer.ShownPath());
    EXPECT_EQ(book.Value("G1"), "");
    EXPECT_EQ(book.Value("B7"), "");
}

// A workbook that cannot be saved is not lost: it stays open, is shown, and the reason is kept.
TEST_F(WorksheetWriterTest, FailedSaveKeepsTheWorkbookOpen)
{
    std::filesystem::create_directories(m_store.Documents());
    // A file named like the reports folder makes the save fail.
    WriteFileBytes(m_store.Documents() + "/Cost Of Sales Reports", "a file, not a folder");
    TWorksheetWriter writer = Writer(true);
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    writer.AddCell(kNameColumn, "Flour");
    // A failed save returns an empty path and keeps a reason in SaveError. The workbook stays open
    // and is shown, so its cells can still be read from ShownPath.
    EXPECT_EQ(writer.SaveAndClose("Cost Of Sales"), "");
    EXPECT_NE(writer.SaveError(), "");
    ASSERT_NE(writer.OpenWorkbook(), nullptr);
    EXPECT_EQ(ReadXlsx(writer.ShownPath()).Value("B7"), "Flour");
}

TEST_F(WorksheetWriterTest, AccountingFormatUsesTheCurrencySymbol)
{
    TWorksheetWriter writer = Writer(true);
    // The one-byte symbol comes out as two UTF-8 bytes in all three money sections of the format.
    writer.SetCurrencySymbol('\xA3');
    writer.HeaderBlock(CostHeading(), kSheetDay, kEndOfDay);
    writer.AddCell(kPriceColumn, "2.00");
    const TReadWorkbook book = ReadXlsx(writer.SaveAndClose("Cost Of Sales"));
    EXPECT_EQ(book.cells.at("C7").format,
              "_(\xC2\xA3* #,##0.00_);_(\xC2\xA3* (#,##0.00);_(\xC2\xA3* \"\"-\"\"??_);_(@_)");
}

} // namespace
} // namespace zentova::testing
