// The kitchen display as the terminal that keeps it runs it: the cards, where each role's tickets
// go, the pages, and the web server of their own that serves them while the handheld server does
// not. The main window owns one and connects it; no screens here.
#pragma once

#include "kitchen/kitchen_cards.h"
#include "kitchen/kitchen_display.h"
#include "kitchen/kitchen_display_modes.h"
#include "kitchen/kitchen_web.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zentova {

struct TKitchenStationHooks {
    // The path of a file of the data folder.
    std::function<std::string(const std::string& name)> dataPath;
    // Whether this terminal keeps the display (a server or a terminal of its own); a client
    // only sends its cards to the server.
    std::function<bool()> keepsDisplay;
    // Whether the handheld server runs and so serves the pages itself.
    std::function<bool()> handheldServes;
    // The port of the pages' own web server.
    std::function<int()> port;
    std::string programVersion;
};

class TKitchenStation {
public:
    explicit TKitchenStation(TKitchenStationHooks hooks);
    ~TKitchenStation();
    TKitchenStation(const TKitchenStation&) = delete;
    TKitchenStation& operator=(const TKitchenStation&) = delete;

    // Read from the data folder at first use.
    TKitchenDisplay& Display();
    TKitchenDisplayModes& Modes();
    // The pages, for the handheld server too; who may change the cards is read from the data
    // folder when they are first made.
    TKitchenWeb& Web();

    // Tells the displays waiting on the web server what changed; the index lists the roles that
    // have cards and those set to be displayed.
    void Publish();
    // Serves the pages on a web server of their own while a role is displayed or a card is open
    // and the handheld server does not serve them; stops it otherwise. A port that cannot be
    // used is told once; the cards are kept and the next change tries again.
    void UpdatePages();
    // Stops the pages' own web server (the handheld server takes the port over).
    void StopPages();
    // The port of the pages' own web server; 0 while it is off.
    int PagesPort() const;

    // Puts cards on the display and publishes; false when they could not be kept (reported).
    bool Show(const std::vector<TRoleCard>& cards);
    // The cards a client sent (in the display file's form). They are aged by this terminal's
    // clock from now on, whatever the client's said.
    void Take(const std::string& text);

private:
    bool Act(const TKitchenWeb::TRequest& request);

    const TKitchenStationHooks m_hooks;
    std::unique_ptr<TKitchenDisplay> m_display;
    std::unique_ptr<TKitchenDisplayModes> m_modes;
    std::unique_ptr<TKitchenWeb> m_web;
    // Answers through the pages, so it goes before them.
    std::unique_ptr<TKitchenPagesServer> m_pages;
    // The port whose failure the staff were last told, so that it is told once.
    int m_refusedPort = -1;
};

} // namespace zentova
