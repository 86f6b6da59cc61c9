// The "Purchase Orders" screen: the pending orders with "New", "Receive Order", "Delete",
// "Preview", "Print" and "Contact Supplier", the links to the supplier screens, and the working
// copies of the order and stock files that "Don't Save" goes back to. The order window itself is
// order_window.h.
#pragma once

#include "common/screen.h"
#include "stock/purchase_orders.h"
#include "stock/ui/order_window.h"
#include "stock/ui/supplier_windows.h"
#include "store/ui/edit_panel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTreeWidget;

namespace zentova {

inline constexpr const char* kPurchaseOrdersTitle = "Purchase Orders";

// What the purchase orders screen works on.
struct TPurchaseOrdersScreenParts {
    TSupplierParts supplier;
    TPurchaseOrderParts orders;
    // Shows the order's document in a preview window with the caption.
    TOrderPreview preview;
    // Prints the order's document on the "Order" printer.
    TOrderPrint print;
    // The order window's picture.
    TDrawOrder draw;
};

class TPurchaseOrdersPanel : public TEditPanel {
public:
    TPurchaseOrdersPanel(TPurchaseOrdersScreenParts parts, QWidget* parent = nullptr);
    ~TPurchaseOrdersPanel() override;

    const TPurchaseOrdersScreenParts& Parts() const { return m_parts; }
    TPurchaseOrders& Orders() { return m_orders; }

    // Entering: working copies, the pending orders loaded and listed.
    void Enter();
    // Leaving: the pending orders and the stock are written; `restore` puts the copies back.
    void Leave(bool restore);

    // Fills the order list; `select` is the row to select afterwards.
    void RefreshOmn(std::optional<std::size_t> select = std::nullopt);
    std::optional<std::size_t> Selected() const;

    void NewClicked();
    void ReceiveClicked();
    void DeleteClicked();
    void PreviewClicked();
    void PrintClicked();
    void ContactClicked();

    // The order window open now, if any.
    TOrderWindow* OrderWindow() const { return m_window; }

private:
    void OpenWindow(TOrderWindow* window);
    // The order window's outcome: the list is read again and, when something was filed, the
    // screen is marked changed.
    void OrderPlaced();
    void OrderReceived(std::size_t index, const transrec& asPlaced);
    void ReceivingDropped();

    TPurchaseOrdersScreenParts m_parts;
    TPurchaseOrders m_orders;
    QTreeWidget* m_list;
    std::vector<QPushButton*> m_orderCommands;
    QPointer<TOrderWindow> m_window;
};

class TPurchaseOrdersScreen : public TScreen {
public:
    TPurchaseOrdersScreen(TPurchaseOrdersScreenParts parts, QWidget* owner);

    TPurchaseOrdersPanel* Panel() const { return m_panel; }
    bool Leave(TScreenCode target) override;
    void Enter(TScreenCode previous) override;

private:
    TScreenNavigator& m_flow;
    TPurchaseOrdersPanel* m_panel;
};

} // namespace zentova
