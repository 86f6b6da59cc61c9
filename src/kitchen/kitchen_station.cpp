// The kitchen display of a terminal: its parts made at first use, the pages served while wanted.
#include "kitchen/kitchen_station.h"

#include "common/date_time.h"
#include "common/error_reporter.h"
#include "common/exception.h"
#include "common/soft_error.h"
#include "kitchen/kitchen_bump_addresses.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace zentova {

TKitchenStation::TKitchenStation(TKitchenStationHooks hooks)
    : m_hooks(std::move(hooks))
{
}

TKitchenStation::~TKitchenStation() = default;

TKitchenDisplay& TKitchenStation::Display()
{
    // If the constructor throws, m_display stays empty and the next call tries to read the file
    // again.
    if (!m_display)
        m_display = std::make_unique<TKitchenDisplay>(m_hooks.dataPath(kKitchenDisplayFile));
    return *m_display;
}

TKitchenDisplayModes& TKitchenStation::Modes()
{
    if (!m_modes) {
        // The callback captures this. The modes object is owned by the station and cannot outlive
        // it.
        m_modes = std::make_unique<TKitchenDisplayModes>(m_hooks.dataPath(kKitchenDisplayModesFile));
        // A role newly displayed is on the index (and the pages there) at once.
        m_modes->SetChanged([this] {
            // UpdatePages comes before Publish so that a server started for a newly displayed role
            // already exists when the roles are published.
            UpdatePages();
            Publish();
        });
    }
    return *m_modes;
}

TKitchenWeb& TKitchenStation::Web()
{
    if (!m_web) {
        // Requests from the pages come back to this station through Act. The bump addresses are
        // read only here, once. m_web is set before Publish is called, so Publish does not return
        // early.
        m_web = std::make_unique<TKitchenWeb>([this](const TKitchenWeb::TRequest& request) { return Act(request); });
        m_web->SetBumpAddresses(
            ParseKitchenBumpAddresses(LoadKitchenBumpAddresses(m_hooks.dataPath(kKitchenBumpAddressesFile))));
        Publish();
    }
    return *m_web;
}

bool TKitchenStation::Act(const TKitchenWeb::TRequest& request)
{
    // Thresholds always report done. Every action, done or not, is followed by Publish, so waiting
    // displays get the new version.
    TKitchenDisplay& display = Display();
    bool done = true;
    switch (request.action) {
    case TKitchenWeb::TAction::Bump: done = display.Bump(request.role, request.id); break;
    case TKitchenWeb::TAction::Strike: done = display.Strike(request.role, request.id, request.line); break;
    case TKitchenWeb::TAction::Recall: done = display.Recall(request.role); break;
    case TKitchenWeb::TAction::Thresholds: display.SetThresholds(request.thresholds); break;
    }
    Publish();
    return done;
}

void TKitchenStation::Publish()
{
    // Before Web has been made, no display can be waiting, so there is nothing to tell.
    if (!m_web)
        return;
    const TKitchenDisplay& display = Display();
    // The roles that have cards are joined with those set to display, skipping duplicates by find.
    // The list is sorted again because the added roles come in the modes' order.
    std::vector<std::string> roles = display.Roles();
    for (const auto& [role, output] : Modes().Outputs()) {
        if (OutputDisplays(output) && std::ranges::find(roles, role) == roles.end())
            roles.push_back(role);
    }
    std::ranges::sort(roles);
    m_web->Publish(display, roles);
}

void TKitchenStation::UpdatePages()
{
    // A terminal that does not keep the display never serves the pages.
    if (!m_hooks.keepsDisplay())
        return;
    const bool handheldServes = m_hooks.handheldServes();
    // The pages are wanted when the handheld server does not serve and either a role is displayed
    // or any role still has an open card. Open cards therefore stay reachable after every role is
    // switched back to printing.
    bool wanted = !handheldServes && Modes().AnyDisplayed();
    if (!handheldServes && !wanted) {
        const TKitchenDisplay& display = Display();
        for (const std::string& role : display.Roles())
            wanted = wanted || !display.Cards(role).open.empty();
    }
    if (!wanted) {
        m_pages.reset();
        return;
    }
    if (m_pages)
        return;
    // port is passed by reference to the server, and the logged port is whatever is left in it
    // afterwards. asked keeps the requested port for the message and for m_refusedPort.
    int port = m_hooks.port();
    const int asked = port;
    try {
        m_pages = std::make_unique<TKitchenPagesServer>(Web(), port, m_hooks.programVersion);
        // Clearing this after a success means a later failure on the same port is told again.
        m_refusedPort = -1;
        std::cerr << "zentova: kitchen pages on port " << port << '\n';
    } catch (const Exception& error) {
        // The till goes on selling and the cards are kept; the pages come with the next change.
        if (m_refusedPort != asked)
            ReportSoftError("The kitchen display's pages could not be served on port " + std::to_string(asked) + ". " +
                            error.Message());
        // The port is remembered so that the retries made on each change report the same failure
        // once.
        m_refusedPort = asked;
    }
}

void TKitchenStation::StopPages() { m_pages.reset(); }

int TKitchenStation::PagesPort() const { return m_pages ? m_pages->Port() : 0; }

bool TKitchenStation::Show(const std::vector<TRoleCard>& cards)
{
    // If an Add throws partway, the cards added before it stay on the display, and false is
    // returned after the error is reported.
    try {
        TKitchenDisplay& display = Display();
        for (const auto& [role, card] : cards)
            display.Add(role, card);
    } catch (const Exception& error) {
        // The till goes on selling; the tickets go to paper instead.
        ReportError(error.ClassName(),
                    "The kitchen display could not keep its tickets; they print instead. " + error.Message());
        return false;
    }
    UpdatePages();
    Publish();
    return true;
}

void TKitchenStation::Take(const std::string& text)
{
    // The client's thresholds are parsed into a throwaway value, so they never change this
    // display. Only open cards are taken; bumped ones in the text are skipped.
    std::map<std::string, TKitchenRoleCards> roles;
    TKitchenAgeThresholds unused;
    const TKitchenTextRead read = ParseKitchenDisplayText(text, roles, unused);
    if (!read.whole)
        ReportError("EKitchenCards", "Kitchen display cards from a terminal could not be read past byte " +
                                         std::to_string(read.readUpTo) + "; the cards before it are shown.");
    const TDateTime arrived = Now();
    try {
        TKitchenDisplay& display = Display();
        for (auto& [role, list] : roles) {
            for (auto& card : list.open) {
                // The sent time is reset to arrival. Add gives each card a new id from this
                // display, so the client's ids never clash with local ones.
                card.sent = arrived;
                display.Add(role, card);
            }
        }
    } catch (const Exception& error) {
        ReportError(error.ClassName(), "The kitchen display could not save the cards of a terminal. " + error.Message());
    }
    // Pages are updated and published even when saving failed, so any cards added before the
    // failure are shown.
    UpdatePages();
    Publish();
}

} // namespace zentova
