// The inventory and supplier screens wired into the main window: the main menu's "Inventory"
// module opens the Inventory screen, the set-up links "Inventory Master File", "Suppliers
// Master File" and "Order Generation Master File" their screens, and the Inventory screen's
// "Re-Count" the re-count window.
#include "shell/ui/main_window.h"

#include "sales/sales_state.h"
#include "shell/screen_flow.h"
#include "stock/stock_receiving.h"
#include "stock/suppliers.h"
#include "stock/ui/inventory_screens.h"
#include "stock/ui/order_gen_screen.h"
#include "stock/ui/supplier_screens.h"

namespace zentova {

void Tmfrm::RegisterStockScreens()
{
    TInventoryParts parts;
    parts.flow = m_flow.get();
    parts.stock = m_stock.get();
    parts.purchases = m_stockPurchases.get();
    parts.settings = m_settings.get();
    parts.suppliers = m_supermen.get();
    parts.menuVersion = [this] { return m_sales->currentVersion; };
    m_inventoryVisit = std::make_unique<TInventoryVisit>(std::move(parts));

    m_inventoryScreen = Register<TInventoryScreen>(*m_inventoryVisit, this);
    StyleBackOffice(m_inventoryScreen->Panel());
    m_masterFileScreen = Register<TMasterFileScreen>(*m_inventoryVisit, this);
    StyleBackOffice(m_masterFileScreen->Panel());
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
    parts.hasScreen = [this](TScreenCode code) { return m_flow->Screen(code) != nullptr; };

    m_suppliersScreen = Register<TSuppliersScreen>(parts, this);
    StyleBackOffice(m_suppliersScreen->Panel());
    m_orderGenScreen = Register<TOrderGenScreen>(parts, this);
    StyleBackOffice(m_orderGenScreen->Panel());
}

} // namespace zentova
