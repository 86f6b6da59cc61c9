// The "Materials Used" list of the sales menu editor with its "Add Inventory Item", "Add Sales
// Item" and "Remove" buttons and their dialogs. It edits the list shown; the editor takes the
// list over into the item.
#pragma once

#include "sales/sales_state.h"
#include "store/record_io.h"

#include <QRect>

#include <cstddef>
#include <functional>

class QListWidget;
class QPushButton;
class QWidget;

namespace zentova {

class TStockTable;

class TMaterialsBox {
public:
    // `changed` runs after every change of the list by the user.
    TMaterialsBox(QWidget* parent, QRect place, TStockTable& stock, std::function<void()> changed);

    // Shows the materials of the item at (category, item) of `menus`, with the first entry
    // selected (the same entry as before when the item is shown again).
    void Show(const TStringList& materials, const tsmen* menus, std::size_t category, std::size_t item);
    // Shows nothing and disables the list and its buttons.
    void Clear();
    const TStringList& Materials() const { return m_materials; }

    void AddInventoryItem();
    void AddSalesItem();
    void Remove();

private:
    void Redraw(int selected);
    void UpdateButtons();

    TStockTable& m_stock;
    std::function<void()> m_changed;
    TStringList m_materials;
    const tsmen* m_menus = nullptr;
    std::size_t m_category = 0;
    std::size_t m_item = 0;
    QListWidget* m_list;
    QPushButton* m_addInventory;
    QPushButton* m_addSalesItem;
    QPushButton* m_remove;
};

} // namespace zentova
