// The kitchen display in the main window: connects the terminal's kitchen station (kept by the
// terminal that owns the data) to the sale screen and the network; a client sends its cards to
// the server.
#include "shell/ui/main_window.h"

#include "common/error_reporter.h"
#include "common/exception.h"
#include "handheld/handheld_service.h"
#include "kitchen/kitchen_cards.h"
#include "kitchen/kitchen_station.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "sales/sales_state.h"
#include "shell/version_info.h"
#include "store/data_store.h"
#include "store/network_server_settings.h"

#include <map>

namespace zentova {

TKitchenStation& Tmfrm::Kitchen()
{
    if (!m_kitchen) {
        TKitchenStationHooks hooks;
        hooks.dataPath = [](const std::string& name) { return DynCompat(name); };
        hooks.keepsDisplay = [this] { return !m_mode.IsClient && !m_mode.IsHTML; };
        hooks.handheldServes = [this] { return m_handheldService && m_handheldService->Running(); };
        hooks.port = [this] {
            return m_hooks.HandheldPort ? m_hooks.HandheldPort()
                                        : ReadNetworkServerSettings(DynCompat("NSC")).pdaServerPort;
        };
        hooks.programVersion = ProgramVersionInfo().FileVersion;
        m_kitchen = std::make_unique<TKitchenStation>(std::move(hooks));
    }
    return *m_kitchen;
}

TKitchenDisplay& Tmfrm::KitchenDisplay() { return Kitchen().Display(); }

TKitchenDisplayModes& Tmfrm::KitchenDisplayModes() { return Kitchen().Modes(); }

TKitchenWeb& Tmfrm::KitchenWeb() { return Kitchen().Web(); }

void Tmfrm::PublishKitchenDisplay() { Kitchen().Publish(); }

void Tmfrm::UpdateKitchenPages() { Kitchen().UpdatePages(); }

int Tmfrm::KitchenPagesPort() const
{
    if (m_handheldService && m_handheldService->Running())
        return m_handheldService->Port();
    return m_kitchen ? m_kitchen->PagesPort() : 0;
}

TKitchenOutput Tmfrm::KitchenOutput(const std::string& role)
{
    if (m_mode.IsClient)
        return TKitchenDisplayModes(DynCompat(kKitchenDisplayModesFile)).Output(role);
    return KitchenDisplayModes().Output(role);
}

bool Tmfrm::ShowKitchenTickets(const std::vector<TKitchenTicket>& tickets, const transrec& oldOrder,
                               const transrec& newOrder)
{
    std::vector<TRoleCard> cards;
    try {
        // A client reads the roles' outputs once for the leave, not once a line.
        std::map<std::string, bool> displayed;
        cards = KitchenCards(oldOrder, newOrder, tickets, m_sales->Categories(), *m_categoryPrinters,
                             [&](const std::string& role) {
                                 const auto known = displayed.find(role);
                                 if (known != displayed.end())
                                     return known->second;
                                 return displayed[role] = OutputDisplays(KitchenOutput(role));
                             });
        if (m_mode.IsClient) {
            std::map<std::string, TKitchenRoleCards> roles;
            for (const auto& [role, card] : cards)
                roles[role].open.push_back(card);
            if (!roles.empty())
                m_network->Sync().SendKitchenCards(KitchenDisplayText(roles, {}));
            return true;
        }
    } catch (const Exception& error) {
        // The till goes on selling; the tickets go to paper instead.
        ReportError(error.ClassName(), "The kitchen display could not keep its tickets; they print instead. " +
                                           error.Message());
        return false;
    }
    return Kitchen().Show(cards);
}

void Tmfrm::TakeKitchenCards(const std::string& cards) { Kitchen().Take(cards); }

} // namespace zentova
