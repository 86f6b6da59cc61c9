// The receipt's cell collector.
#include "printing/receipt_cells.h"

namespace zentova {

void TGetReceiptHandler::HandleCell(int column, int row, const std::string& text)
{
    if (column < 0 || row < 0)
        return;
    // Widening resizes every existing row, keeping all rows m_columns long: a cell at column 3 in
    // a two-column table makes every row four cells.
    if (column >= m_columns) {
        m_columns = column + 1;
        for (auto& cells : m_rows)
            cells.resize(static_cast<std::size_t>(m_columns));
    }
    // New rows are created at the current width, empty.
    if (row >= RowCount())
        m_rows.resize(static_cast<std::size_t>(row) + 1, std::vector<std::string>(static_cast<std::size_t>(m_columns)));
    // The cut counts the string's chars, so a multi-byte character can be split.
    m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text.substr(0, kMaxCellLength);
}

std::string TGetReceiptHandler::GetCell(int column, int row) const
{
    if (column < 0 || row < 0 || column >= m_columns || row >= RowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void TGetReceiptHandler::Clear()
{
    m_rows.clear();
    m_columns = 0;
}

} // namespace zentova
