// The materials list of the sales menu editor.
#include "sales/ui/materials_box.h"

#include "common/conversions.h"
#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/field_dialog.h"
#include "common/ui/widget_text.h"
#include "stock/material_expansion.h"
#include "stock/stock_table.h"
#include "store/ui/edit_panel.h"
#include "store/ui/manager_access.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace zentova {

namespace {

// Height of each button row; the constructor reserves two such rows under the list, each followed
// by a 4-pixel gap.
constexpr int kBoxButtonHeight = 26;

// Wrapper with the (text, title) form of alertuser, so it can be passed as the alert callback to
// CheckSalesItems.
void Alert(const std::string& text, const std::string& title)
{
    alertuser(text, title);
}

// The field dialog has no caption of its own to change, so the quantity's unit goes straight
// into the open dialog's label.
void ShowQuantityUnit(const std::string& unit)
{
    // The label is looked up by object name in whichever modal widget is active; with no open
    // dialog, or no such label in it, nothing changes.
    QWidget* dialog = QApplication::activeModalWidget();
    if (auto* caption = dialog ? dialog->findChild<QLabel*>("frmfield2lab") : nullptr)
        caption->setText(ToQString("Quantity (" + unit + ")"));
}

// The choice fields report their chosen row as text; this turns that text back into a row index,
// which callers range-check before use.
int ChosenIndex(const std::string& value)
{
    return static_cast<int>(StrToInteger(value));
}

} // namespace

TMaterialsBox::TMaterialsBox(QWidget* parent, QRect place, TStockTable& stock, std::function<void()> changed)
    : m_stock(stock), m_changed(std::move(changed))
{
    m_list = new QListWidget(parent);
    m_list->setObjectName("medmatlistbox");
    m_list->setAccessibleName("Materials Used");
    // The list, then two rows of buttons: "Add Inventory Item", then "Add Sales Item" and "Remove".
    m_list->setGeometry(place.left(), place.top(), place.width(), place.height() - 2 * (kBoxButtonHeight + 4));
    // Each selection change re-evaluates whether "Remove" can be used.
    QObject::connect(m_list, &QListWidget::currentRowChanged, m_list, [this](int) { UpdateButtons(); });
    // place.bottom() + 1 is the first pixel row below the box. For example, with top 0 and height
    // 300, the list covers rows 0 to 239, the first button row 244 to 269, and the second 274 to
    // 299.
    const int top = place.bottom() + 1 - 2 * kBoxButtonHeight - 4;
    const int second = top + kBoxButtonHeight + 4;
    // The second row holds two buttons with a 4-pixel gap between them. For a width of 240, each
    // button is 118 wide and "Remove" starts at left + 122.
    const int width = (place.width() - 4) / 2;
    m_addInventory =
        AddButton(parent, "medaddinvbtn", "Add Inventory Item", {place.left(), top, place.width(), kBoxButtonHeight});
    m_addSalesItem = AddButton(parent, "medaddsalbtn", "Add Sales Item", {place.left(), second, width, kBoxButtonHeight});
    m_remove = AddButton(parent, "medremovebtn", "Remove", {place.left() + width + 4, second, width, kBoxButtonHeight});
    QObject::connect(m_addInventory, &QPushButton::clicked, m_list, [this] { AddInventoryItem(); });
    QObject::connect(m_addSalesItem, &QPushButton::clicked, m_list, [this] { AddSalesItem(); });
    QObject::connect(m_remove, &QPushButton::clicked, m_list, [this] { Remove(); });
    // The box starts empty and disabled until Show gives it an item.
    Clear();
}

void TMaterialsBox::Show(const TStringList& materials, const tsmen* menus, std::size_t category,
                         std::size_t item)
{
    // Showing the same item again (after its edits were taken over) keeps the entry selected.
    const bool samePlace = m_menus == menus && m_category == category && m_item == item && m_list->currentRow() >= 0;
    // The comparison above reads the previous place, so it must run before the members are
    // overwritten. A kept row is clamped to the new list: row 3 with only two entries becomes row
    // 1. A new place selects row 0, or -1 when the list is empty.
    const int last = static_cast<int>(materials.size()) - 1;
    const int selected = samePlace ? std::min(m_list->currentRow(), last) : (materials.empty() ? -1 : 0);
    m_materials = materials;
    m_menus = menus;
    m_category = category;
    m_item = item;
    Redraw(selected);
}

void TMaterialsBox::Clear()
{
    m_materials.clear();
    // A null menus pointer is what UpdateButtons treats as "nothing to edit".
    m_menus = nullptr;
    Redraw(-1);
}

void TMaterialsBox::Redraw(int selected)
{
    // Blocking signals stops clear() and setCurrentRow() from firing currentRowChanged during the
    // rebuild; the button states are updated explicitly at the end instead.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    for (const auto& entry : m_materials)
        m_list->addItem(ToQString(entry.text));
    m_list->setCurrentRow(selected);
    UpdateButtons();
}

void TMaterialsBox::UpdateButtons()
{
    const bool editable = m_menus != nullptr;
    m_list->setEnabled(editable);
    m_addInventory->setEnabled(editable);
    m_addSalesItem->setEnabled(editable);
    m_remove->setEnabled(editable && m_list->currentRow() >= 0);
}

void TMaterialsBox::AddInventoryItem()
{
    // The methods are public, so a call made while the box is cleared (list disabled) is ignored
    // here.
    if (!m_list->isEnabled() || !m_stock.CheckInventoryInit(kCannotAddMaterialTitle))
        return;
    // The current list may refuse another material of this kind; the refusal is shown with its own
    // text and title.
    if (const auto refusal = MaterialKindCheck(m_materials, TMaterialKind::Inventory)) {
        Alert(refusal->text, refusal->title);
        return;
    }
    // The entries are captured by value in showUnit, so the callback has its own copy for the
    // lifetime of the dialog.
    const auto entries = m_stock.InventoryList().Entries();
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    // Given to the item choice: when the chosen row is within the entries, the stock item's unit
    // is written into the dialog's quantity label.
    const auto showUnit = [this, entries](TFieldList& values) {
        const int chosen = ChosenIndex(values[0].text);
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < entries.size())
            ShowQuantityUnit(UnitText(m_stock.Item(entries[chosen].stockIndex).UnitIndex));
    };
    // The check lambda and the code below read values[0] as the chosen entry's index and values[1]
    // as the quantity text.
    TFieldList fields{ChoiceField("Inventory Item", names, -1, showUnit), PlainField("Quantity"), {"Use", {}},
                      {"Don't Use", {}}};
    const auto check = [](const TFieldList& values) {
        return ShowFormCheck(InventoryMaterialCheck(ChosenIndex(values[0].text), values[1].text));
    };
    if (!tinputform("Add Inventory-Item Material", check, fields))
        return;
    // at() is used with the index the form's check has already been given.
    const auto& chosen = entries.at(static_cast<std::size_t>(ChosenIndex(fields[0].text)));
    const stockrec& stocked = m_stock.Item(chosen.stockIndex);
    // The quantity is parsed from its text; the stock index and unit index are stored with the
    // name.
    m_materials.push_back(
        InventoryMaterial(stocked.Name, chosen.stockIndex, StrToDouble(fields[1].text), stocked.UnitIndex));
    // The new last entry is selected, then the editor is told of the change.
    Redraw(static_cast<int>(m_materials.size()) - 1);
    m_changed();
}

void TMaterialsBox::AddSalesItem()
{
    // m_menus is dereferenced only after the enabled check. The list is disabled exactly when
    // m_menus is null, so short-circuiting prevents a null dereference.
    if (!m_list->isEnabled() || !CheckSalesItems(m_menus->Categories(), kCannotAddMaterialTitle, Alert))
        return;
    if (const auto refusal = MaterialKindCheck(m_materials, TMaterialKind::SalesItem)) {
        Alert(refusal->text, refusal->title);
        return;
    }
    // The list is built from the current category and item that Show stored.
    const auto captions = BuildSalesItemList(m_menus->Categories(), m_category, m_item);
    TFieldList fields{ChoiceField("Sales Item", captions), {"Use", {}}, {"Don't Use", {}}};
    const auto check = [](const TFieldList& values) {
        return ShowFormCheck(SalesItemMaterialCheck(ChosenIndex(values[0].text)));
    };
    if (!tinputform("Add Sales-Item Material", check, fields))
        return;
    // A sales-item material is stored by its caption alone, with an empty second member.
    m_materials.push_back({captions.at(static_cast<std::size_t>(ChosenIndex(fields[0].text))), {}});
    Redraw(static_cast<int>(m_materials.size()) - 1);
    m_changed();
}

void TMaterialsBox::Remove()
{
    const int selected = m_list->currentRow();
    // With no selection (-1) or a stale row, nothing is removed.
    if (selected < 0 || static_cast<std::size_t>(selected) >= m_materials.size())
        return;
    m_materials.erase(m_materials.begin() + selected);
    // SelectionAfterRemove picks the row to select from the removed index and the new size.
    Redraw(SelectionAfterRemove(selected, m_materials.size()));
    m_changed();
}

} // namespace zentova
