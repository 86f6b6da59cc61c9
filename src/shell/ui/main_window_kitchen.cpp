// The kitchen display in the main window: its cards and where each role's tickets go, both kept
// in the data folder of the terminal that owns the data; a client sends its cards to the server.
#include "shell/ui/main_window.h"

#include "common/error_reporter.h"
#include "common/exception.h"
#include "common/soft_error.h"
#include "handheld/handheld_service.h"
#include "kitchen/kitchen_web.h"
#include "net/terminal_network.h"
#include "net/terminal_sync.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "sales/sales_state.h"
#include "store/data_store.h"
#include "shell/version_info.h"
#include "kitchen/kitchen_bump_addresses.h"
#include "store/network_server_settings.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace zentova {

// The display is built from its file in the data folder on first use, and every later call returns
// that same object; each kitchen method here reaches the display only through this, so none reads
// it before it exists.
TKitchenDisplay& Tmfrm::KitchenDisplay()
{
    if (!m_kitchenDisplay)
        m_kitchenDisplay = std::make_unique<TKitchenDisplay>(DynCompat(kKitchenDisplayFile));
    return *m_kitchenDisplay;
}

// The modes are built from their file on first use, and the change callback is set only then, so
// it is set once for the life of the object.
TKitchenDisplayModes& Tmfrm::KitchenDisplayModes()
{
    if (!m_kitchenDisplayModes) {
        m_kitchenDisplayModes = std::make_unique<TKitchenDisplayModes>(DynCompat(kKitchenDisplayModesFile));
        // A role newly displayed is on the index (and the pages there) at once.
        m_kitchenDisplayModes->SetChanged([this] {
            // The page server is started or stopped before the index is published; starting it
            // builds the kitchen web object, which the publish step needs in order to do anything.
            UpdateKitchenPages();
            PublishKitchenDisplay();
        });
    }
    return *m_kitchenDisplayModes;
}

// The kitchen web object is built once. Each request from a page is applied to the display and the
// index is republished; the handler returns whether the bump or recall took effect.
TKitchenWeb& Tmfrm::KitchenWeb()
{
    if (!m_kitchenWeb) {
        m_kitchenWeb = std::make_unique<TKitchenWeb>([this](const TKitchenWeb::TRequest& request) {
            TKitchenDisplay& display = KitchenDisplay();
            // Starts true because a thresholds change reports no result, so it always counts as
            // done.
            bool done = true;
            switch (request.action) {
            case TKitchenWeb::TAction::Bump: done = display.Bump(request.role, request.id); break;
            case TKitchenWeb::TAction::Recall: done = display.Recall(request.role); break;
            case TKitchenWeb::TAction::Thresholds: display.SetThresholds(request.thresholds); break;
            }
            // Republished even when a bump or recall fails, so the pages show the display as it
            // stands.
            PublishKitchenDisplay();
            return done;
        });
        // Bump addresses are read from the data folder when the object is built; the server
        // screen's kitchenBumpAddresses hook replaces them later.
        m_kitchenWeb->SetBumpAddresses(
            ParseKitchenBumpAddresses(LoadKitchenBumpAddresses(DynCompat(kKitchenBumpAddressesFile))));
        // The first publish gives the index its content as soon as the web object exists.
        PublishKitchenDisplay();
    }
    return *m_kitchenWeb;
}

// The index lists the roles that have cards and those set to be displayed.
void Tmfrm::PublishKitchenDisplay()
{
    // Nothing is published until the kitchen web object exists.
    if (!m_kitchenWeb)
        return;
    const TKitchenDisplay& display = KitchenDisplay();
    // Example: cards exist only for "grill", and the modes display "grill" and "bar". The loop
    // adds only "bar", because "grill" is already listed, and sorting gives "bar", "grill". A role
    // that is not displayed and has no cards is left out.
    std::vector<std::string> roles = display.Roles();
    for (const auto& [role, output] : KitchenDisplayModes().Outputs()) {
        if (OutputDisplays(output) && std::ranges::find(roles, role) == roles.end())
            roles.push_back(role);
    }
    std::ranges::sort(roles);
    m_kitchenWeb->Publish(display, roles);
}

// Only the terminal that owns the data serves kitchen pages. A separate page server is wanted when
// the handheld server is not running and either some role is displayed or some role has open
// cards; a running handheld server serves the pages itself.
void Tmfrm::UpdateKitchenPages()
{
    if (m_mode.IsClient || m_mode.IsHTML)
        return;
    const bool handheldServes = m_handheldService && m_handheldService->Running();
    bool wanted = !handheldServes && KitchenDisplayModes().AnyDisplayed();
    // The scan for open cards runs only when nothing else has already made the server wanted.
    if (!handheldServes && !wanted) {
        const TKitchenDisplay& display = KitchenDisplay();
        for (const std::string& role : display.Roles())
            wanted = wanted || !display.Cards(role).open.empty();
    }
    if (!wanted) {
        // Dropping the server closes the pages until the next change that wants them again.
        m_kitchenPages.reset();
        return;
    }
    // A server that is already running keeps its port; it is not restarted.
    if (m_kitchenPages)
        return;
    int port = m_hooks.HandheldPort ? m_hooks.HandheldPort()
                                    : ReadNetworkServerSettings(DynCompat("NSC")).pdaServerPort;
    // Holds the port as it was read before the server is built; the report and the refusal memory
    // use this value.
    const int asked = port;
    try {
        m_kitchenPages = std::make_unique<TKitchenPagesServer>(KitchenWeb(), port, ProgramVersionInfo().FileVersion);
        // Clears the refusal memory, so a later failure on any port is reported again.
        m_kitchenPagesRefused = -1;
        std::cerr << "zentova: kitchen pages on port " << port << '\n';
    } catch (const Exception& error) {
        // The till goes on selling and the cards are kept; the pages come with the next change.
        if (m_kitchenPagesRefused != asked)
            ReportSoftError("The kitchen display's pages could not be served on port " + std::to_string(asked) +
                            ". " + error.Message());
        // Each change calls this again. A port that keeps refusing is reported once; a different
        // port that fails is reported anew.
        m_kitchenPagesRefused = asked;
    }
}

// Gives the handheld server's port while it runs, since it serves the pages then, otherwise the
// page server's port, and 0 when neither is running.
int Tmfrm::KitchenPagesPort() const
{
    if (m_handheldService && m_handheldService->Running())
        return m_handheldService->Port();
    return m_kitchenPages ? m_kitchenPages->Port() : 0;
}

TKitchenOutput Tmfrm::KitchenOutput(const std::string& role)
{
    // A client builds a fresh modes object from the file on each call instead of using the cached
    // object.
    if (m_mode.IsClient)
        return TKitchenDisplayModes(DynCompat(kKitchenDisplayModesFile)).Output(role);
    return KitchenDisplayModes().Output(role);
}

// Turns tickets into one card per role. A client groups its cards by role into text for the server
// and keeps none of them. Any other terminal adds them to its own display. The result is false
// after an Exception, so the tickets print on paper instead.
bool Tmfrm::ShowKitchenTickets(const std::vector<TKitchenTicket>& tickets, const transrec& order)
{
    try {
        const std::vector<TRoleCard> cards = KitchenCards(tickets, order, m_sales->Categories());
        if (m_mode.IsClient) {
            std::map<std::string, TKitchenRoleCards> roles;
            for (const auto& [role, card] : cards)
                roles[role].open.push_back(card);
            m_network->Sync().SendKitchenCards(KitchenDisplayText(roles, {}));
            return true;
        }
        TKitchenDisplay& display = KitchenDisplay();
        for (const auto& [role, card] : cards)
            display.Add(role, card);
        // Runs before the publish because starting the page server builds the web object that the
        // publish needs.
        UpdateKitchenPages();
        PublishKitchenDisplay();
        return true;
    } catch (const Exception& error) {
        // The till goes on selling; the tickets go to paper instead.
        ReportError(error.ClassName(), "The kitchen display could not keep its tickets; they print instead. " +
                                           error.Message());
        return false;
    }
}

// Reads cards sent by a client. The thresholds in the text are dropped. Cards are kept up to the
// first damaged byte.
void Tmfrm::TakeKitchenCards(const std::string& cards)
{
    std::map<std::string, TKitchenRoleCards> roles;
    TKitchenAgeThresholds unused;
    std::size_t damagedAt = 0;
    ParseKitchenDisplayText(cards, roles, unused, damagedAt);
    // A damagedAt short of the text's length means the parse stopped there. Example: a 500-byte
    // text damaged at 320 is reported as "past byte 320", and only the cards from the first 320
    // bytes are shown.
    if (damagedAt < cards.size())
        ReportError("EKitchenCards", "Kitchen display cards from a terminal could not be read past byte " +
                                         std::to_string(damagedAt) + "; the cards before it are shown.");
    try {
        TKitchenDisplay& display = KitchenDisplay();
        for (const auto& [role, list] : roles) {
            for (const auto& card : list.open)
                display.Add(role, card);
        }
    } catch (const Exception& error) {
        ReportError(error.ClassName(), "The kitchen display could not save the cards of a terminal. " + error.Message());
    }
    // Runs even after a failed add, so the cards that were added before the failure are shown.
    UpdateKitchenPages();
    PublishKitchenDisplay();
}

} // namespace zentova
