// The field grid: one form field per cell of an order's line table, laid out row by row over
// the table of the order's picture. The grid owns its fields.
//
// Use: build it from the table cells that GetOrder gives (column by column, each column's first
// entry its heading), with a callback that says per cell whether it is editable, which change
// handler it gets and, for a choice, which entry is chosen. Rebuild it whenever lines are added
// or removed: destroy the old grid first.
#pragma once

#include "stock/ui/form_edit.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace zentova {

// Texts by column, then by row; row 0 of each column is its heading.
using TFormCells = std::vector<std::vector<std::string>>;

// What the cell callback gives for one field.
struct TFormCellSetup {
    bool editable = true;
    // Installed as the field's OnEditChanged.
    TFormEdit::TNotifyEvent changeHandler;
    // The chosen entry of a choice cell (a compound text in the cells); -1 for none.
    int itemIndex = -1;
};

// The callback gets the column from 0 and the row from 1 (the first row of fields).
using TFormCellCallback = std::function<TFormCellSetup(int column, int row)>;

// The height of a field of the grid and the distance from one row to the next.
inline constexpr int kFormGridFieldHeight = 24;
inline constexpr int kFormGridRowPitch = 25;

class tacutor {
public:
    // One field per cell below the headings, column width x 24 pixels, at left +
    // (column width + 1) x column and top + 25 x row, white, tagged with its column, its text
    // (or its choices, when the cell is a compound text) also its correct text.
    tacutor(const TFormCells& cells, const TFormCellCallback& callback, QWidget* parent, int top, int left,
            int columnWidth);
    // Frees the fields, the last first.
    ~tacutor();
    tacutor(const tacutor&) = delete;
    tacutor& operator=(const tacutor&) = delete;

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // The field at that column of that row, rows counted from 0. Raises "failed to obtain
    // formedit with x=" + column + " and y=" + row for a cell the grid does not have.
    TFormEdit* GetFormEdit(int column, int row) const;
    // The column and row (from 0) of a field, or of the editor it opened; none for anything else.
    std::optional<std::pair<int, int>> Locate(QObject* fieldOrEditor) const;
    // Repaints every field.
    void Repaint();

private:
    std::vector<TFormEdit*> m_fields;
    int m_columns = 0;
    int m_rows = 0;
};

} // namespace zentova
