// The field grid over an order's line table.
#include "stock/ui/form_grid.h"

#include "common/exception.h"
#include "stock/compound_text.h"

#include <QWidget>

#include <algorithm>

namespace zentova {

// Fields are pushed row by row, starting at row 1 under the headings. Field (column, row)
// therefore sits at index (row - 1) * columns + column, which is the order that GetFormEdit and
// Locate read back with rows counted from 0.
tacutor::tacutor(const TFormCells& cells, const TFormCellCallback& callback, QWidget* parent, int top, int left,
                 int columnWidth)
    : m_columns(static_cast<int>(cells.size()))
{
    // Every column counts as long as the longest: a short column gives empty fields.
    std::size_t entries = 0;
    for (const auto& column : cells)
        entries = std::max(entries, column.size());
    // Entry 0 of each column is its heading, so the number of field rows is the longest column's
    // size minus one. For example, columns of 4 and 2 entries give 3 rows, and the second column's
    // rows 2 and 3 get empty text. With no entries at all there are no rows.
    m_rows = entries > 0 ? static_cast<int>(entries) - 1 : 0;
    m_fields.reserve(static_cast<std::size_t>(m_columns * m_rows));
    for (int row = 1; row <= m_rows; ++row)
        for (int column = 0; column < m_columns; ++column) {
            auto* field = new TFormEdit(parent);
            field->setGeometry(left + (columnWidth + 1) * column, top + kFormGridRowPitch * row, columnWidth,
                               kFormGridFieldHeight);
            // Without a callback, each field takes the TFormCellSetup defaults: editable, no
            // change handler, and no chosen entry.
            const TFormCellSetup setup = callback ? callback(column, row) : TFormCellSetup{};
            field->OnEditChanged = setup.changeHandler;
            field->SetEditable(setup.editable);
            const auto& texts = cells[static_cast<std::size_t>(column)];
            const std::string text =
                static_cast<std::size_t>(row) < texts.size() ? texts[static_cast<std::size_t>(row)] : std::string();
            if (IsCDT(text)) {
                field->SetItemList(CDTToTStrings(text));
                field->SetItemIndex(setup.itemIndex);
            } else {
                field->SetText(text);
            }
            field->SetColor(Qt::white);
            field->SetTag(column);
            // This runs after the text or choice list is set, so the correct text is whatever the
            // field reports as its text at this point.
            field->SetCorrectText(field->Text());
            field->show();
            m_fields.push_back(field);
        }
}

tacutor::~tacutor()
{
    // Each pointer is popped right after its field is deleted, so the vector never holds a freed
    // field.
    while (!m_fields.empty()) {
        delete m_fields.back();
        m_fields.pop_back();
    }
}

TFormEdit* tacutor::GetFormEdit(int column, int row) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        throw Exception("failed to obtain formedit with x=" + std::to_string(column) + " and y=" +
                        std::to_string(row));
    // The fields are stored row-major. With 3 columns, column 2 of row 1 is index 1 * 3 + 2 = 5.
    return m_fields[static_cast<std::size_t>(row * m_columns + column)];
}

std::optional<std::pair<int, int>> tacutor::Locate(QObject* fieldOrEditor) const
{
    const TFormEdit* field = FormEditOf(fieldOrEditor);
    const auto found = std::find(m_fields.begin(), m_fields.end(), field);
    // A null result from FormEditOf, or a field that belongs to another grid, gives no position.
    if (!field || found == m_fields.end())
        return std::nullopt;
    const int index = static_cast<int>(found - m_fields.begin());
    // This reverses the row-major index. With 3 columns, index 5 gives column 5 % 3 = 2 and row 5
    // / 3 = 1.
    return std::make_pair(index % m_columns, index / m_columns);
}

void tacutor::Repaint()
{
    for (TFormEdit* field : m_fields)
        field->update();
}

} // namespace zentova
