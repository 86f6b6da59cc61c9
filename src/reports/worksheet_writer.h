// The worksheet writer every report writes through: the header block, the cell writer with one
// row counter per logical column, and finishing (saving under the documents folder, showing the
// workbook). It stands in for the spreadsheet program: the open workbook lives here in memory
// until it is saved and closed or the next report replaces it.
#pragma once

#include "common/date_time.h"
#include "reports/workbook.h"

#include <QLocale>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <string>

namespace zentova {

// The logical columns of AddCell and the sheet columns they land in.
enum TLogicalColumn : int { kNameColumn = 0, kPriceColumn = 1, kQuantityColumn = 2, kValueColumn = 3, kDateColumn = 4 };
inline constexpr int kLogicalColumns = 5;
// B, C, D, E, A.
int SheetColumn(int logicalColumn);

// What a report's header block shows: the title in A1 and the column headings of row 5 by
// logical column (an empty heading: the kind does not use that column).
struct TReportHeading {
    std::string title;
    std::array<std::string, kLogicalColumns> headings;
};

struct TWorksheetOptions {
    // "Same Sheet": a report clears A to E of the open workbook instead of adding a new one.
    bool sameSheet = true;
    // "Save And Close": the finished workbook is saved under the documents folder and closed.
    bool saveAndClose = false;
};

// Where workbooks go and how they are shown.
struct TWorksheetPlaces {
    // The user's documents folder.
    std::string documentsFolder;
    // Where an open workbook is written to be shown.
    std::string showFolder;
    // Opens a written workbook in the desktop's spreadsheet program; empty: nothing is shown.
    std::function<void(const std::string& path)> show;
};

class TWorksheetWriter {
public:
    explicit TWorksheetWriter(TWorksheetPlaces places, QLocale locale = QLocale::system());

    void SetOptions(const TWorksheetOptions& options) { m_options = options; }
    const TWorksheetOptions& Options() const { return m_options; }
    // The first character of the currency symbol, for the accounting format.
    void SetCurrencySymbol(char symbol)
    {
        m_currency = symbol;
        m_accountingFormat = AccountingFormat();
    }

    // Every column's next cell goes to row 4 again.
    void ResetCounters();
    // The header block of a report for the period start..end: a new workbook (or the open one
    // cleared with "Same Sheet"), title, period, generation time, widths, the caption, the
    // headings on row 5 and a blank row 6.
    void HeaderBlock(const TReportHeading& heading, TDateTime start, TDateTime end);
    // Writes `text` into the next row of logical column `column`; an empty text writes a blank
    // cell and still moves the column down.
    void AddCell(int column, const std::string& text);
    // The next row of a logical column.
    int NextRow(int column) const { return m_counters.at(static_cast<std::size_t>(column)) + 1; }
    // Moves every column down to the lowest next row of all, so that a row starts level.
    void AlignRows();
    // Finishes a report of the kind `kindText`: with "Save And Close" the workbook is saved as
    // SumPath + caption + ".xlsx" (a free name with "_2", "_3" ...) and closed; an open
    // workbook is then written to the show folder and shown. Returns the saved file's path,
    // empty when nothing was saved. A failed save is ignored, as the workbook stays open (SaveError tells why).
    std::string SaveAndClose(const std::string& kindText);
    // "Close Excel": the open workbook is closed without saving.
    void CloseWorkbook() { m_open.reset(); }

    const TWorkbook* OpenWorkbook() const { return m_open ? &*m_open : nullptr; }
    TWorkbook* EditOpenWorkbook() { return m_open ? &*m_open : nullptr; }
    // Why the last SaveAndClose could not save; empty when it saved or was not asked to.
    const std::string& SaveError() const { return m_saveError; }
    // Where the open workbook was last written to be shown; empty when it was not.
    const std::string& ShownPath() const { return m_shownPath; }

    // The folder of a kind's saved reports: documents folder + kind + " Reports" + "/",
    // created when missing.
    std::string SumPath(const std::string& kindText) const;
    // The date and the time in the locale's short date and long time formats.
    std::string BothDateTimeToStr(TDateTime value) const;
    std::string ShortDateText(TDateTime value) const;
    // The accounting format of the money columns.
    std::string AccountingFormat() const;

private:
    TWorksheetPlaces m_places;
    QLocale m_locale;
    TWorksheetOptions m_options;
    char m_currency = '$';
    // The last date ShortDateText wrote (a day number) and its text: a report's rows mostly
    // repeat their window's date.
    mutable std::optional<std::pair<double, std::string>> m_lastDate;
    // AccountingFormat of the symbol, which every money cell carries.
    std::string m_accountingFormat;
    std::array<int, kLogicalColumns> m_counters{};
    std::optional<TWorkbook> m_open;
    std::string m_shownPath;
    std::string m_saveError;
};

// The file name `folder` + `name` + `extension`, or with "_2", "_3" ... before the extension
// when that file exists.
std::string FreeFileName(const std::string& folder, const std::string& name, const std::string& extension);

} // namespace zentova
