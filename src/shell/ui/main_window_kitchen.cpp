// The kitchen display in the main window: its cards and where each role's tickets go, both kept
// in the data folder of the terminal that owns the data (a client's tickets all print).
#include "shell/ui/main_window.h"

#include "common/error_reporter.h"
#include "common/exception.h"
#include "printing/kitchen_display.h"
#include "printing/kitchen_display_modes.h"
#include "sales/sales_state.h"
#include "store/data_store.h"

namespace zentova {

TKitchenDisplay& Tmfrm::KitchenDisplay()
{
    if (!m_kitchenDisplay)
        m_kitchenDisplay = std::make_unique<TKitchenDisplay>(DynCompat(kKitchenDisplayFile));
    return *m_kitchenDisplay;
}

TKitchenDisplayModes& Tmfrm::KitchenDisplayModes()
{
    if (!m_kitchenDisplayModes)
        m_kitchenDisplayModes = std::make_unique<TKitchenDisplayModes>(DynCompat(kKitchenDisplayModesFile));
    return *m_kitchenDisplayModes;
}

bool Tmfrm::ShowKitchenTickets(const std::vector<TKitchenTicket>& tickets, const transrec& order)
{
    try {
        TKitchenDisplay& display = KitchenDisplay();
        for (auto& [role, card] : KitchenCards(tickets, order, m_sales->Categories()))
            display.Add(role, std::move(card));
        return true;
    } catch (const Exception& error) {
        // The till goes on selling; the tickets go to paper instead.
        ReportError(error.ClassName(), "The kitchen display could not keep its tickets; they print instead. " +
                                           error.Message());
        return false;
    }
}

} // namespace zentova
