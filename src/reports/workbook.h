// The report workbook: one worksheet of cells addressed by column letter and row, each with its
// text, boldness, number format and alignment, with merged ranges and column widths, and the
// workbook window's caption. Written to an .xlsx file by SaveWorkbook.
#pragma once

#include "common/exception.h"

#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zentova {

// A workbook file that cannot be written.
ZENTOVA_EXCEPTION(EWorkbookError, Exception);

enum class TCellAlign { General, Left, Right };

struct TWorkbookCell {
    // Single-byte text as the report wrote it; empty for a blank cell.
    std::string text;
    bool bold = false;
    // 0: the default size.
    int fontSize = 0;
    // Empty: General.
    std::string numberFormat;
    TCellAlign align = TCellAlign::General;
    bool operator==(const TWorkbookCell&) const = default;
};

// Columns count from 0 (A); rows from 1, as the sheet shows them. Addresses order row by row,
// then by column: the order in which the reports write their cells and the file keeps them.
struct TCellAddress {
    int column = 0;
    int row = 1;
    bool operator==(const TCellAddress&) const = default;
    std::strong_ordering operator<=>(const TCellAddress& other) const
    {
        if (const std::strong_ordering byRow = row <=> other.row; byRow != 0)
            return byRow;
        return column <=> other.column;
    }
};

struct TMergedRange {
    TCellAddress first;
    TCellAddress last;
    bool operator==(const TMergedRange&) const = default;
};

class TWorksheet {
public:
    // The cell, made blank when it did not exist.
    TWorkbookCell& Cell(int column, int row);
    // Null when nothing was ever written or formatted there.
    const TWorkbookCell* Find(int column, int row) const;
    const std::map<TCellAddress, TWorkbookCell>& Cells() const { return m_cells; }

    void Merge(TCellAddress first, TCellAddress last);
    const std::vector<TMergedRange>& Merges() const { return m_merges; }

    void SetColumnWidth(int column, double width) { m_widths[column] = width; }
    const std::map<int, double>& ColumnWidths() const { return m_widths; }

    // Clears contents and formats of the columns first..last, and the merged ranges that touch
    // them; column widths stay.
    void ClearColumns(int first, int last);

private:
    std::map<TCellAddress, TWorkbookCell> m_cells;
    std::vector<TMergedRange> m_merges;
    std::map<int, double> m_widths;
};

struct TWorkbook {
    // The caption of the workbook's window; saved workbooks are named after it.
    std::string caption;
    TWorksheet sheet;
};

// "A" for 0, "B" for 1 ... (reports use A to E).
std::string ColumnLetter(int column);

// The number a cell's text stands for: an optional minus, digits, and optionally the decimal
// separator (or ".") and more digits, nothing else. Any other text stays text, so a name that
// starts with "=" is never taken as a formula.
bool CellNumber(const std::string& text, char decimalSeparator, double& value);

// Writes the workbook as an .xlsx file at `path` (texts are single-byte, written as UTF-8).
// Raises EWorkbookError when the file cannot be written.
void SaveWorkbook(const TWorkbook& workbook, const std::string& path, char decimalSeparator);

} // namespace zentova
