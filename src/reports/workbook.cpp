// The report workbook and its .xlsx writer.
#include "reports/workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <tuple>

namespace zentova {

TWorkbookCell& TWorksheet::Cell(int column, int row)
{
    // Reports write row by row, so a cell's place is at or a few cells before the end: it is
    // looked for there first, and the whole sheet is searched only for a cell written out of
    // turn.
    constexpr int kLookedBack = 8;
    const TCellAddress at{column, row};
    auto next = m_cells.end();
    for (int step = 0; step < kLookedBack && next != m_cells.begin(); ++step) {
        const auto before = std::prev(next);
        if (before->first == at)
            return before->second;
        if (before->first < at)
            return m_cells.emplace_hint(next, at, TWorkbookCell{})->second;
        next = before;
    }
    return m_cells[at];
}

const TWorkbookCell* TWorksheet::Find(int column, int row) const
{
    const auto found = m_cells.find({column, row});
    return found == m_cells.end() ? nullptr : &found->second;
}

void TWorksheet::Merge(TCellAddress first, TCellAddress last)
{
    m_merges.push_back({first, last});
}

void TWorksheet::ClearColumns(int first, int last)
{
    std::erase_if(m_cells, [&](const auto& entry) { return entry.first.column >= first && entry.first.column <= last; });
    std::erase_if(m_merges, [&](const TMergedRange& range) {
        return range.last.column >= first && range.first.column <= last;
    });
}

std::string ColumnLetter(int column)
{
    std::string letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

bool CellNumber(const std::string& text, char decimalSeparator, double& value)
{
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i == digitsStart)
        return false;
    std::size_t separatorAt = std::string::npos;
    if (i < text.size() && (text[i] == decimalSeparator || text[i] == '.')) {
        separatorAt = i++;
        const std::size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        if (i == fractionStart)
            return false;
    }
    if (i != text.size())
        return false;
    // The plain decimal, with "." as its point, read without a copy unless the point differs.
    if (separatorAt == std::string::npos || text[separatorAt] == '.') {
        std::from_chars(text.data(), text.data() + text.size(), value);
    } else {
        std::string plain = text;
        plain[separatorAt] = '.';
        std::from_chars(plain.data(), plain.data() + plain.size(), value);
    }
    return true;
}

namespace {

std::string Utf8(const std::string& latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// One libxlsxwriter format per distinct look of a cell.
class TFormats {
public:
    explicit TFormats(lxw_workbook* workbook) : m_workbook(workbook) {}

    lxw_format* Of(const TWorkbookCell& cell)
    {
        // Cells come column by column, and a column's cells mostly look alike.
        if (m_lastFormat && SameLook(m_last, cell))
            return m_lastFormat;
        m_last.bold = cell.bold;
        m_last.fontSize = cell.fontSize;
        m_last.align = cell.align;
        m_last.numberFormat = cell.numberFormat;
        m_lastFormat = Find(cell);
        return m_lastFormat;
    }

private:
    static bool SameLook(const TWorkbookCell& a, const TWorkbookCell& b)
    {
        return a.bold == b.bold && a.fontSize == b.fontSize && a.align == b.align && a.numberFormat == b.numberFormat;
    }

    lxw_format* Find(const TWorkbookCell& cell)
    {
        const auto key = std::make_tuple(cell.bold, cell.fontSize, cell.numberFormat, cell.align);
        const auto found = m_formats.find(key);
        if (found != m_formats.end())
            return found->second;
        lxw_format* format = workbook_add_format(m_workbook);
        if (cell.bold)
            format_set_bold(format);
        if (cell.fontSize > 0)
            format_set_font_size(format, cell.fontSize);
        if (!cell.numberFormat.empty())
            format_set_num_format(format, Utf8(cell.numberFormat).c_str());
        if (cell.align == TCellAlign::Left)
            format_set_align(format, LXW_ALIGN_LEFT);
        else if (cell.align == TCellAlign::Right)
            format_set_align(format, LXW_ALIGN_RIGHT);
        m_formats.emplace(key, format);
        return format;
    }

    lxw_workbook* m_workbook;
    std::map<std::tuple<bool, int, std::string, TCellAlign>, lxw_format*> m_formats;
    // The look of the last cell asked for, and its format.
    TWorkbookCell m_last;
    lxw_format* m_lastFormat = nullptr;
};

void Check(lxw_error error, const std::string& path)
{
    if (error != LXW_NO_ERROR)
        throw EWorkbookError("Unable to write the workbook " + path + ": " + lxw_strerror(error));
}

void WriteCell(lxw_worksheet* sheet, TCellAddress at, const TWorkbookCell& cell, lxw_format* format, char separator,
               const std::string& path)
{
    const auto row = static_cast<lxw_row_t>(at.row - 1);
    const auto column = static_cast<lxw_col_t>(at.column);
    double number = 0;
    if (cell.text.empty())
        Check(worksheet_write_blank(sheet, row, column, format), path);
    else if (CellNumber(cell.text, separator, number))
        Check(worksheet_write_number(sheet, row, column, number, format), path);
    else if (std::all_of(cell.text.begin(), cell.text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        Check(worksheet_write_string(sheet, row, column, cell.text.c_str(), format), path);
    else
        Check(worksheet_write_string(sheet, row, column, Utf8(cell.text).c_str(), format), path);
}

} // namespace

void SaveWorkbook(const TWorkbook& workbook, const std::string& path, char decimalSeparator)
{
    // Rows are written in order and each leaves memory once the next begins, with its texts in
    // place rather than in a shared table: a year of daily rows is written in one pass.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (book == nullptr)
        throw EWorkbookError("Unable to write the workbook " + path);
    // Closing frees the workbook whatever happens on the way.
    std::unique_ptr<lxw_workbook, void (*)(lxw_workbook*)> closer(book, [](lxw_workbook* open) { workbook_close(open); });
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    TFormats formats(book);
    const std::string title = Utf8(workbook.caption);
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.c_str());
    Check(workbook_set_properties(book, &properties), path);

    for (const auto& [column, width] : workbook.sheet.ColumnWidths())
        Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr),
              path);

    // Every cell and every merged range by row, then column; a range carries the text and look
    // of its first cell, and the other cells it covers are left to it.
    struct TPiece {
        TCellAddress at;
        const TWorkbookCell* cell;
        const TMergedRange* range;
    };
    const TWorkbookCell blank;
    std::vector<TPiece> pieces;
    pieces.reserve(workbook.sheet.Cells().size() + workbook.sheet.Merges().size());
    std::vector<TCellAddress> merged;
    for (const TMergedRange& range : workbook.sheet.Merges())
        for (int row = range.first.row; row <= range.last.row; ++row)
            for (int column = range.first.column; column <= range.last.column; ++column)
                merged.push_back({column, row});
    // The sheet keeps its cells in this order already; the few ranges are merged in.
    for (const auto& [at, cell] : workbook.sheet.Cells())
        if (std::find(merged.begin(), merged.end(), at) == merged.end())
            pieces.push_back({at, &cell, nullptr});
    const auto cellsEnd = static_cast<std::ptrdiff_t>(pieces.size());
    for (const TMergedRange& range : workbook.sheet.Merges()) {
        const TWorkbookCell* first = workbook.sheet.Find(range.first.column, range.first.row);
        pieces.push_back({range.first, first != nullptr ? first : &blank, &range});
    }
    const auto inOrder = [](const TPiece& a, const TPiece& b) { return a.at < b.at; };
    std::stable_sort(pieces.begin() + cellsEnd, pieces.end(), inOrder);
    std::inplace_merge(pieces.begin(), pieces.begin() + cellsEnd, pieces.end(), inOrder);
    for (const TPiece& piece : pieces) {
        lxw_format* format = formats.Of(*piece.cell);
        if (piece.range != nullptr)
            Check(worksheet_merge_range(sheet, static_cast<lxw_row_t>(piece.range->first.row - 1),
                                        static_cast<lxw_col_t>(piece.range->first.column),
                                        static_cast<lxw_row_t>(piece.range->last.row - 1),
                                        static_cast<lxw_col_t>(piece.range->last.column), "", format),
                  path);
        WriteCell(sheet, piece.at, *piece.cell, format, decimalSeparator, path);
    }
    closer.release();
    Check(workbook_close(book), path);
}

} // namespace zentova
