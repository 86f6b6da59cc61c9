// The inventory, supplier and purchase order screens wired into the main window: the main menu's
// "Inventory" module opens the Inventory screen, its "Orders" module the Purchase Orders screen,
// the set-up links "Inventory Master File", "Suppliers Master File" and "Order Generation Master
// File" their screens, and the Inventory screen's "Re-Count" the re-count window.
#include "shell/ui/main_window.h"

#include "sales/sales_state.h"
#include "sales/vat_rules.h"
#include "common/ui/alert_window.h"
#include "printing/order_document.h"
#include "printing/ui/show_document.h"
#include "sales/tables.h"
#include "shell/screen_flow.h"
#include "stock/stock_receiving.h"
#include "stock/suppliers.h"
#include "store/settings.h"
#include "stock/ui/inventory_screens.h"
#include "stock/ui/order_gen_screen.h"
#include "stock/ui/purchase_orders_screen.h"
#include "stock/ui/supplier_screens.h"

namespace zentova {

// Builds one TInventoryVisit from the window's stock, purchases, settings and suppliers, and
// passes it by reference to all three screens. It is kept in a member rather than a local so that
// it outlives this call.
void Tmfrm::RegisterStockScreens()
{
    TInventoryParts parts;
    parts.flow = m_flow.get();
    parts.stock = m_stock.get();
    parts.purchases = m_stockPurchases.get();
    parts.settings = m_settings.get();
    parts.suppliers = m_supermen.get();
    // The lambda reads m_sales->currentVersion each time it is called, so a screen sees the menu
    // version in force at that moment, not the one at registration.
    parts.menuVersion = [this] { return m_sales->currentVersion; };
    m_inventoryVisit = std::make_unique<TInventoryVisit>(std::move(parts));

    m_inventoryScreen = Register<TInventoryScreen>(*m_inventoryVisit, this);
    StyleBackOffice(m_inventoryScreen->Panel());
    m_masterFileScreen = Register<TMasterFileScreen>(*m_inventoryVisit, this);
    StyleBackOffice(m_masterFileScreen->Panel());
    // The re-count screen is given the inventory screen itself, so it must be registered after
    // m_inventoryScreen is set.
    m_recountScreen = Register<TRecountScreen>(*m_inventoryVisit, *m_inventoryScreen, this);
    StyleBackOffice(m_recountScreen->Panel());
}

void Tmfrm::RegisterSupplierScreens()
{
    TSupplierParts parts;
    parts.flow = m_flow.get();
    parts.stock = m_stock.get();
    parts.supermen = m_supermen.get();
    parts.windowHandle = [this] { return Handle(); };
    // The answer depends on what the flow holds when this is called. A screen registered later in
    // RegisterScreens (reports, network, handheld) counts once its registration has run.
    parts.hasScreen = [this](TScreenCode code) { return m_flow->Screen(code) != nullptr; };

    m_suppliersScreen = Register<TSuppliersScreen>(parts, this);
    StyleBackOffice(m_suppliersScreen->Panel());
    m_orderGenScreen = Register<TOrderGenScreen>(parts, this);
    StyleBackOffice(m_orderGenScreen->Panel());

    TPurchaseOrdersScreenParts orderParts;
    // The purchase orders screen gets a copy of the same supplier parts. Their lambdas capture
    // this, so both copies act on the same window.
    orderParts.supplier = parts;
    orderParts.orders.stock = m_stock.get();
    orderParts.orders.purchases = m_stockPurchases.get();
    orderParts.orders.supermen = m_supermen.get();
    orderParts.orders.settings = m_settings.get();
    orderParts.orders.menuVersion = [this] { return m_sales->currentVersion; };
    orderParts.orders.alert = [](const std::string& text, const std::string& title) { alertuser(text, title); };
    // The on-screen drawing hides values and details, and passes a layout so the screen can learn
    // where the "Order Date" box starts; detailTop is that box's top edge.
    orderParts.draw = [this](const transrec& order, const std::string& itemNames, TOrderKind kind) {
        TOrderDrawing drawing;
        TOrderLayout layout;
        drawing.picture = GetOrder(order, drawing.cells, itemNames, TOrderValues::Hide, TOrderDetails::Hide, kind,
                                   OrderContext(), &layout);
        drawing.detailTop = layout.Box("Order Date").top();
        return drawing;
    };
    // Preview and print both draw the order with values and details shown, unlike the on-screen
    // drawing above.
    orderParts.preview = [this](const transrec& order, TOrderKind kind, const std::string& caption) {
        PreviewOrderDocument(order, kind, caption);
    };
    orderParts.print = [this](const transrec& order, TOrderKind kind) { PrintOrderDocument(order, kind); };
    m_purchaseOrdersScreen = Register<TPurchaseOrdersScreen>(std::move(orderParts), this);
    StyleBackOffice(m_purchaseOrdersScreen->Panel());
}

// The context is rebuilt on every call from the current settings record, so a VAT setting changed
// after start applies to the next drawing, preview or print.
TOrderContext Tmfrm::OrderContext() const { return {m_stock.get(), VatSettingsOf(m_settings->Record())}; }

void Tmfrm::PreviewOrderDocument(const transrec& order, TOrderKind kind, const std::string& caption) const
{
    TOrderCells cells;
    ShowDocument(GetOrder(order, cells, {}, TOrderValues::Show, TOrderDetails::Show, kind, OrderContext()), caption);
}

// Without a document printer the print request does nothing and gives no message.
void Tmfrm::PrintOrderDocument(const transrec& order, TOrderKind kind) const
{
    if (m_documentPrinter)
        PrintOrder(order, kind, OrderContext(), m_settings->Record().Printer(TPrinterRole::Order), *m_documentPrinter);
}

} // namespace zentova
