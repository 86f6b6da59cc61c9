// The inventory screens: "Inventory" (receive goods, open the re-count), the "Inventory Master
// File" (add and delete items, the order unit size, the negative-stock setting) and the
// "Re-Count" window of one item. Both main screens show the one inventory list of the stock
// table with one selection and share one changed mark; a visit to either is undone as a whole
// by "Don't Save".
#pragma once

#include "common/screen.h"
#include "stock/stock_record.h"
#include "store/ui/edit_panel.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTableWidget;

namespace zentova {

class TClickArea;
class TSettings;
class TStockPurchases;
class TStockTable;
struct tsupermen;
struct TRecountRow;

inline constexpr const char* kInventoryTitle = "Inventory";
inline constexpr const char* kInventoryMasterFileTitle = "Inventory Master File";

// What the inventory screens work on.
struct TInventoryParts {
    TScreenNavigator* flow = nullptr;
    TStockTable* stock = nullptr;
    TStockPurchases* purchases = nullptr;
    TSettings* settings = nullptr;
    // The suppliers that new items choose from.
    const tsupermen* suppliers = nullptr;
    // The sales menu version in use, stored with every purchase.
    std::function<std::uint32_t()> menuVersion;
};

// What both screens share during a visit: the changed mark and what "Don't Save" goes back to.
class TInventoryVisit {
public:
    explicit TInventoryVisit(TInventoryParts parts) : m_parts(std::move(parts)) {}

    const TInventoryParts& Parts() const { return m_parts; }
    TStockTable& Stock() const { return *m_parts.stock; }

    // Entering a screen: the stock file goes to its working copy, the table as it is now is
    // kept, and the changed mark is cleared.
    void Begin();
    // Leaving a screen: the stock file is saved; `restore` puts the stock back as it was when
    // the visit began.
    void End(bool restore);

    bool Changed() const { return m_changed; }
    void SetChanged(bool changed);

private:
    TInventoryParts m_parts;
    stockarray m_entryStock;
    bool m_changed = false;
};

// The list of an inventory screen with the selected item: choosing an entry selects the item
// for both screens.
class TInventoryListView {
public:
    TInventoryListView(TInventoryVisit& visit, QWidget* panel, const char* name, QRect place,
                       std::function<void()> onSelected);

    QListView* View() const { return m_view; }
    // Shows the stock table's selection in the list (RefreshFList for the Master File).
    void ShowSelection();

private:
    void Chosen(int row);

    TInventoryVisit& m_visit;
    QListView* m_view;
    std::function<void()> m_onSelected;
    bool m_showing = false;
};

class TInventoryPanel : public TEditPanel {
public:
    TInventoryPanel(TInventoryVisit& visit, QWidget* parent);

    // Shows the selected item (name, unit, total) and enables the commands that need one.
    void ShowSelected();
    QListView* List() const { return m_list.View(); }

    void ReceiveGoodsClicked();
    // Selects the item for the re-count; the caller then opens it.
    std::optional<std::size_t> RecountItem() const;
    void SetRecountHandler(std::function<void()> handler) { m_onRecount = std::move(handler); }
    void SetMasterFileHandler(std::function<void()> handler) { m_onMasterFile = std::move(handler); }
    // Sets the shared changed mark (also the flow's changed flag of the screen).
    void MarkChanged() { SetChanged(true); }

private:
    TInventoryVisit& m_visit;
    TInventoryListView m_list;
    QLabel* m_name;
    QLabel* m_unit;
    QLabel* m_total;
    QPushButton* m_receive;
    QPushButton* m_recount;
    std::function<void()> m_onRecount;
    std::function<void()> m_onMasterFile;
};

class TMasterFilePanel : public TEditPanel {
public:
    TMasterFilePanel(TInventoryVisit& visit, QWidget* parent);

    // The list and the negative-stock box as they stand, with the selection of both screens.
    void RefreshFList();
    QListView* List() const { return m_list.View(); }

    void AddClicked();
    void DeleteClicked();
    void ChangeOrderUnitClicked();
    void SetInventoryHandler(std::function<void()> handler) { m_onInventory = std::move(handler); }
    void MarkChanged() { SetChanged(true); }

private:
    void ShowCommands();

    TInventoryVisit& m_visit;
    TInventoryListView m_list;
    QPushButton* m_delete;
    QPushButton* m_change;
    QCheckBox* m_negative;
    std::function<void()> m_onInventory;
};

// The re-count of one item in its secondary window.
class TRecountPanel : public QWidget {
public:
    TRecountPanel(TInventoryVisit& visit, QWidget* parent);
    ~TRecountPanel() override;

    // Fills the grid from the item's batches and opens the window.
    void Open(std::size_t item);
    void Close();
    bool IsOpen() const { return m_open; }

    // The handlers return to the Inventory screen; "Confirm Changes" writes the new quantities
    // first and tells `onConfirmed`.
    void SetHandlers(std::function<void()> onConfirmed, std::function<void()> onReturn);
    void ConfirmClicked();
    void NoChangeClicked();

private:
    void RowChosen(int row);
    void QuantityTyped(const QString& text);
    void ShowTotal();

    TInventoryVisit& m_visit;
    std::size_t m_item = 0;
    std::vector<TRecountRow> m_rows;
    std::vector<double> m_new;
    QLabel* m_heading;
    QLabel* m_quantityCaption;
    QLineEdit* m_quantity;
    QTableWidget* m_grid;
    QLabel* m_total;
    TClickArea* m_noChange;
    std::function<void()> m_onConfirmed;
    std::function<void()> m_onReturn;
    bool m_open = false;
};

// Screen B.
class TInventoryScreen : public TScreen {
public:
    TInventoryScreen(TInventoryVisit& visit, QWidget* owner);

    TInventoryPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TInventoryVisit& m_visit;
    TInventoryPanel* m_panel;
};

// Screen F.
class TMasterFileScreen : public TScreen {
public:
    TMasterFileScreen(TInventoryVisit& visit, QWidget* owner);

    TMasterFilePanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TInventoryVisit& m_visit;
    TMasterFilePanel* m_panel;
    bool m_negativeOnEntry = false;
};

// Screen VDC: the Inventory screen stays behind it and is where it returns. Leaving for any
// other screen leaves the Inventory screen too.
class TRecountScreen : public TScreen {
public:
    TRecountScreen(TInventoryVisit& visit, TInventoryScreen& inventory, QWidget* owner);

    TRecountPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TInventoryVisit& m_visit;
    TInventoryScreen& m_inventory;
    TRecountPanel* m_panel;
};

} // namespace zentova
