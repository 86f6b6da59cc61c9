// The "Sales Items Master File" screen: the categories and items of the sales menu with their
// properties and materials, edited in memory and saved as a new menu version on the way out.
// The commands are the domain's (sales/menu_editor.h, stock/menu_edit_session.h).
#pragma once

#include "common/screen.h"
#include "kitchen/kitchen_display_modes.h"
#include "stock/menu_edit_session.h"
#include "store/ui/edit_panel.h"

#include <QListWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zentova {

class TMaterialsBox;
class TStockTable;

inline constexpr const char* kMenuEditorTitle = "Sales Items Master File";
// What an item dragged out of the items list carries: "category,item".
inline constexpr const char* kMenuItemMimeType = "application/x-zentova-menu-item";

// The categories list, which takes items dropped on it: the category under the pointer is
// selected while an item is dragged over it, and a drop moves the item there.
class TCategoryDropList : public QListWidget {
public:
    using TDropHandler = std::function<void(std::size_t category, std::size_t item, int targetRow)>;

    explicit TCategoryDropList(QWidget* parent);
    void SetDropHandler(TDropHandler handler) { m_onDrop = std::move(handler); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TDropHandler m_onDrop;
};

// The items list, whose entries can be dragged onto a category.
class TItemDragList : public QListWidget {
public:
    TItemDragList(QWidget* parent, std::function<std::size_t()> currentCategory, std::function<void(bool)> dragging);

protected:
    void startDrag(Qt::DropActions supportedActions) override;

private:
    std::function<std::size_t()> m_currentCategory;
    std::function<void(bool)> m_dragging;
};

class TMenuEditorPanel : public TEditPanel {
public:
    TMenuEditorPanel(TMenuEditSession& session, TStockTable& stock, const TCategoryPrinters& printers,
                     QWidget* parent = nullptr);

    // Shows the menu as it now is.
    void Redraw();
    // "Make A Sale" runs this.
    void SetMakeASale(std::function<void()> makeASale) { m_makeASale = std::move(makeASale); }
    // Where each printer role's kitchen tickets go (the "Tickets:" box), asked for when shown;
    // none leaves the box off.
    void SetKitchenDisplayModes(std::function<TKitchenDisplayModes*()> modes) { m_kitchenModes = std::move(modes); }

    void NewCategoryClicked();
    void DeleteCategoryClicked();
    void NewItemClicked();
    void DeleteItemClicked();
    // An item of category `from` dropped on category `to`.
    void ItemDropped(std::size_t from, std::size_t item, std::size_t to);

private:
    void BuildCategoryGroup();
    void BuildItemGroup();
    void BuildButtons();
    void RedrawCategories();
    void RedrawItems();
    void ShowCategory();
    void ShowItem();
    void CategoryRowChanged(int row);
    void ItemRowChanged(int row);
    void ApplyCategoryFields();
    void ApplyItemFields();
    void ExtrasListToggled(bool on);
    void ExtrasChoiceChosen(int index);
    std::string ShownRole() const;
    void ShowKitchenOutput();
    void KitchenOutputChosen(int index);
    void Refused(const std::optional<TMenuRefusal>& refusal);
    void AfterEdit();
    TMenuEditor& Editor() { return m_session.Editor(); }

    TMenuEditSession& m_session;
    TStockTable& m_stock;
    const TCategoryPrinters& m_printers;
    std::function<void()> m_makeASale;
    TCategoryDropList* m_categories;
    TItemDragList* m_items;
    QLineEdit* m_categoryName;
    QCheckBox* m_extrasList;
    QComboBox* m_printer;
    QComboBox* m_kitchenOutput;
    std::function<TKitchenDisplayModes*()> m_kitchenModes;
    QLineEdit* m_itemName;
    QLineEdit* m_price;
    std::unique_ptr<TMaterialsBox> m_materials;
    QComboBox* m_extrasChoice;
    QPushButton* m_deleteCategory;
    QPushButton* m_deleteItem;
    QLabel* m_version;
    bool m_redrawing = false;
    bool m_dragging = false;
};

// The screen: entering opens the editing session and shows the panel; leaving saves the edited
// menu, or throws it away after "Don't Save" or a declined save question on the way to the main
// menu or out of the program.
class TMenuEditorScreen : public TScreen {
public:
    TMenuEditorScreen(TScreenNavigator& flow, tsmen& state, TMenuVersions& versions, const TCategoryPrinters& printers,
                      TStockTable& stock, QWidget* owner);
    ~TMenuEditorScreen() override;

    TMenuEditorPanel* Panel() const { return m_panel; }
    TMenuEditSession& Session() { return *m_session; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TStockTable& m_stock;
    std::unique_ptr<TMenuEditSession> m_session;
    TMenuEditorPanel* m_panel;
};

} // namespace zentova
