// The worksheet writer: header block, cell writer and finishing.
#include "reports/worksheet_writer.h"

#include "common/number_locale.h"
#include "printing/receipt_renderer.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zentova {

namespace fs = std::filesystem;

namespace {

// The first row a column's counter gives is 4.
constexpr int kFirstCounter = 3;
constexpr double kHeadingWidth = 21;
constexpr int kTitleFontSize = 11;

std::string FromQ(const QString& text)
{
    return text.toLatin1().toStdString();
}

} // namespace

// The logical columns land on sheet columns B, C, D, E and A: the date column (4) goes to A, every
// other column one to the right, so name 0 lands on B and value 3 on E.
int SheetColumn(int logicalColumn)
{
    return logicalColumn == kDateColumn ? 0 : logicalColumn + 1;
}

TWorksheetWriter::TWorksheetWriter(TWorksheetPlaces places, QLocale locale)
    : m_places(std::move(places)), m_locale(std::move(locale)), m_accountingFormat(AccountingFormat())
{
    // The counters hold the last row written, so starting them at 3 makes each column's first
    // AddCell write row 4.
    ResetCounters();
}

void TWorksheetWriter::ResetCounters()
{
    m_counters.fill(kFirstCounter);
}

std::string TWorksheetWriter::ShortDateText(TDateTime value) const
{
    const double day = DateOf(value);
    // Only a new day number runs the locale formatting again; m_lastDate is mutable so that this
    // const method can keep the cache.
    if (!m_lastDate || m_lastDate->first != day) {
        const TDateTimeParts parts = DecodeDateTime(value);
        m_lastDate.emplace(day, FromQ(m_locale.toString(QDate(parts.year, parts.month, parts.day), QLocale::ShortFormat)));
    }
    return m_lastDate->second;
}

std::string TWorksheetWriter::BothDateTimeToStr(TDateTime value) const
{
    const TDateTimeParts parts = DecodeDateTime(value);
    return ShortDateText(value) + " " +
           FromQ(m_locale.toString(QTime(parts.hour, parts.minute, parts.second), ClockTimeFormat(m_locale)));
}

std::string TWorksheetWriter::AccountingFormat() const
{
    // The accounting format carries only one character of the currency symbol, repeated in its
    // positive, negative (in parentheses), zero (a dash) and text sections.
    const std::string s(1, m_currency);
    return "_(" + s + "* #,##0.00_);_(" + s + "* (#,##0.00);_(" + s + "* \"\"-\"\"??_);_(@_)";
}

void TWorksheetWriter::HeaderBlock(const TReportHeading& heading, TDateTime start, TDateTime end)
{
    // With "Same Sheet" an open workbook keeps its widths and gets only columns A to E cleared;
    // otherwise a new workbook replaces any open one without saving it.
    if (m_options.sameSheet && m_open) {
        m_open->sheet.ClearColumns(0, 4);
    } else {
        m_open.emplace();
    }
    TWorksheet& sheet = m_open->sheet;
    // Writes bold text into column A of `row` and merges A to C; it returns the cell so that the
    // title can also set its font size.
    const auto boldMerged = [&sheet](int row, const std::string& text) {
        TWorkbookCell& cell = sheet.Cell(0, row);
        cell.text = text;
        cell.bold = true;
        sheet.Merge({0, row}, {2, row});
        return &cell;
    };
    boldMerged(1, heading.title)->fontSize = kTitleFontSize;
    boldMerged(2, "Period : " + BothDateTimeToStr(start) + " to " + BothDateTimeToStr(end));
    boldMerged(3, "Generated : " + BothDateTimeToStr(Now()));
    for (int column = 0; column < kLogicalColumns; ++column) {
        sheet.Cell(column, 5).bold = true;
        sheet.SetColumnWidth(column, kHeadingWidth);
    }
    // With the counters reset, these blanks take row 4, so the headings below land on row 5 and
    // the second blanks on row 6.
    for (int column = 0; column < kLogicalColumns; ++column)
        AddCell(column, "");

    // Find cannot return null here, as boldMerged has just made A1.
    std::string caption = sheet.Find(0, 1)->text;
    if (DateOf(start) == DateOf(end))
        caption += " for " + ShortDateText(start);
    else
        caption += " from " + ShortDateText(start) + " to " + ShortDateText(end);
    // The caption becomes a file name in SaveAndClose, and a slash in a short date would read as a
    // folder.
    std::replace(caption.begin(), caption.end(), '/', '-');
    m_open->caption = caption;

    for (int column = 0; column < kLogicalColumns; ++column)
        if (!heading.headings[static_cast<std::size_t>(column)].empty())
            AddCell(column, heading.headings[static_cast<std::size_t>(column)]);
    for (int column = 0; column < kLogicalColumns; ++column)
        if (!heading.headings[static_cast<std::size_t>(column)].empty())
            AddCell(column, "");
}

void TWorksheetWriter::AddCell(int column, const std::string& text)
{
    // The pre-increment moves the column down before writing; at() throws for a column outside 0
    // to 4.
    const int row = ++m_counters.at(static_cast<std::size_t>(column));
    // Cells written before any HeaderBlock still get a workbook.
    if (!m_open)
        m_open.emplace();
    TWorkbookCell& cell = m_open->sheet.Cell(SheetColumn(column), row);
    if (column == kPriceColumn || column == kValueColumn)
        cell.numberFormat = m_accountingFormat;
    cell.text = text;
    const bool number = column == kPriceColumn || column == kQuantityColumn || column == kValueColumn;
    // Number columns align right only below row 5, so their headings on row 5 stay left.
    cell.align = number && row > 5 ? TCellAlign::Right : TCellAlign::Left;
}

void TWorksheetWriter::AlignRows()
{
    // For example, counters {7, 9, 7, 7, 7} all become 9, so every column's next cell goes to row
    // 10.
    const int lowest = *std::max_element(m_counters.begin(), m_counters.end());
    m_counters.fill(lowest);
}

std::string TWorksheetWriter::SumPath(const std::string& kindText) const
{
    fs::path folder = fs::path(m_places.documentsFolder) / (kindText + " Reports");
    std::error_code ignored;
    // A folder that cannot be made is not reported here; the later SaveWorkbook then raises
    // EWorkbookError.
    fs::create_directories(folder, ignored);
    // The trailing slash is needed because FreeFileName joins folder and name by plain
    // concatenation.
    return folder.string() + "/";
}

std::string FreeFileName(const std::string& folder, const std::string& name, const std::string& extension)
{
    std::string path = folder + name + extension;
    // If "Title.xlsx" exists, this tries "Title_2.xlsx", then "Title_3.xlsx", until a name is
    // free.
    for (int n = 2; fs::exists(path); ++n)
        path = folder + name + "_" + std::to_string(n) + extension;
    return path;
}

std::string TWorksheetWriter::SaveAndClose(const std::string& kindText)
{
    std::string saved;
    m_saveError.clear();
    if (m_open && m_options.saveAndClose) {
        const std::string path = FreeFileName(SumPath(kindText), m_open->caption, ".xlsx");
        try {
            SaveWorkbook(*m_open, path, DecimalSeparator());
            saved = path;
            // The workbook is closed only after a successful save, so a failed save leaves it open
            // for the show step below.
            m_open.reset();
        } catch (const EWorkbookError& error) {
            // The report is not lost: the workbook stays open and is shown below.
            m_saveError = error.what();
        }
    }
    m_shownPath.clear();
    if (m_open && !m_places.showFolder.empty()) {
        std::error_code ignored;
        fs::create_directories(m_places.showFolder, ignored);
        // The show copy takes the caption without a number, so it overwrites an earlier copy of
        // the same caption.
        m_shownPath = (fs::path(m_places.showFolder) / (m_open->caption + ".xlsx")).string();
        SaveWorkbook(*m_open, m_shownPath, DecimalSeparator());
        if (m_places.show)
            m_places.show(m_shownPath);
    }
    return saved;
}

} // namespace zentova
