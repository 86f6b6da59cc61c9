// The inventory screens wired into the main window: the main menu's "Inventory" module opens
// the Inventory screen, the set-up link "Inventory Master File" the master file, and the
// Inventory screen's "Re-Count" the re-count window.
#include "shell/ui/main_window.h"

#include "sales/sales_state.h"
#include "shell/screen_flow.h"
#include "stock/stock_receiving.h"
#include "stock/ui/inventory_screens.h"

namespace zentova {

void Tmfrm::RegisterStockScreens()
{
    TInventoryParts parts;
    parts.flow = m_flow.get();
    parts.stock = m_stock.get();
    parts.purchases = m_purchases.get();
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

} // namespace zentova
