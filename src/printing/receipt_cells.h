// The cell collector of the receipt renderer: every text drawn in the receipt's line table by
// column and row, which the handheld pages turn into an HTML table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

class TGetReceiptHandler {
public:
    static constexpr std::size_t kMaxCellLength = 255;

    // Stores the text (cut to 255 characters), growing the table to hold the cell; new cells are
    // empty. Negative positions are ignored.
    void HandleCell(int column, int row, const std::string& text);
    // The text of a cell; "" outside the table.
    std::string GetCell(int column, int row) const;

    int ColumnCount() const { return m_columns; }
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    void Clear();

private:
    // Rows of m_columns cells each.
    std::vector<std::vector<std::string>> m_rows;
    int m_columns = 0;
};

} // namespace zentova
