// The kitchen display in the main window: its cards and where each role's tickets go, both kept
// in the data folder of the terminal that owns the data (a client's tickets all print).
#include "shell/ui/main_window.h"

#include "common/error_reporter.h"
#include "common/exception.h"
#include "handheld/kitchen_web.h"
#include "printing/kitchen_display.h"
#include "printing/kitchen_display_modes.h"
#include "sales/sales_state.h"
#include "store/data_store.h"
#include "store/kitchen_bump_addresses.h"

#include <algorithm>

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

TKitchenWeb& Tmfrm::KitchenWeb()
{
    if (!m_kitchenWeb) {
        m_kitchenWeb = std::make_unique<TKitchenWeb>([this](const TKitchenWeb::TRequest& request) {
            TKitchenDisplay& display = KitchenDisplay();
            bool done = true;
            switch (request.action) {
            case TKitchenWeb::TAction::Bump: done = display.Bump(request.role, request.id); break;
            case TKitchenWeb::TAction::Recall: done = display.Recall(request.role); break;
            case TKitchenWeb::TAction::Thresholds: display.SetThresholds(request.thresholds); break;
            }
            PublishKitchenDisplay();
            return done;
        });
        m_kitchenWeb->SetBumpAddresses(
            ParseKitchenBumpAddresses(LoadKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile))));
        PublishKitchenDisplay();
    }
    return *m_kitchenWeb;
}

// The index lists the roles that have cards and those set to be displayed.
void Tmfrm::PublishKitchenDisplay()
{
    if (!m_kitchenWeb)
        return;
    const TKitchenDisplay& display = KitchenDisplay();
    std::vector<std::string> roles = display.Roles();
    for (const auto& [role, output] : KitchenDisplayModes().Outputs()) {
        if (OutputDisplays(output) && std::ranges::find(roles, role) == roles.end())
            roles.push_back(role);
    }
    std::ranges::sort(roles);
    m_kitchenWeb->Publish(display, roles);
}

bool Tmfrm::ShowKitchenTickets(const std::vector<TKitchenTicket>& tickets, const transrec& order)
{
    try {
        TKitchenDisplay& display = KitchenDisplay();
        for (auto& [role, card] : KitchenCards(tickets, order, m_sales->Categories()))
            display.Add(role, std::move(card));
        PublishKitchenDisplay();
        return true;
    } catch (const Exception& error) {
        // The till goes on selling; the tickets go to paper instead.
        ReportError(error.ClassName(), "The kitchen display could not keep its tickets; they print instead. " +
                                           error.Message());
        return false;
    }
}

} // namespace zentova
