// The browser-ordering instance's answer to one request: the presses its parameters ask for on
// the current screen, then the page that describes the screens afterwards. Runs on the main
// thread; the screens are reached only through THandheldScreens.
#pragma once

#include "common/exception.h"
#include "handheld/handheld_screens.h"
#include "handheld/html_request.h"

#include <string>

namespace zentova {

// A request that names a category, item, key or payment type the screens do not have.
ZENTOVA_EXCEPTION(EBrowserOrdering, Exception);

inline constexpr const char* kDefaultPDAName = "PDA";

// What the pages remember between requests.
struct TBrowserOrderingState {
    std::string pdaName = kDefaultPDAName;
    std::string nameBeingEdited;
    bool categoryListShown = false;
    bool itemListShown = false;
    bool extras = false;
};

// The page being built: title, refresh and body.
struct THTMLPageParts {
    std::string title;
    std::string refreshURL; // empty: no refresh
    int refreshSeconds = 5;
    std::string body;

    void Refresh(int seconds, const std::string& url)
    {
        refreshSeconds = seconds;
        refreshURL = url;
    }
    std::string Assemble() const;
};

// "Table Busy"'s failure page body and the general one (DisplayLostText).
void RequestFailedPage(THTMLPageParts& page, const std::string& message, int refreshSeconds);
// The whole failure page of a request the screens could not follow ("Failed to find
// category: ..."); it goes on after 6 seconds to the page the handheld is on.
std::string FailedRequestPage(const std::string& message);
// "Loading...", asking again at once for the page of the screens as they are then.
void LoadingPage(THTMLPageParts& page);

class TBrowserOrdering {
public:
    explicit TBrowserOrdering(THandheldScreens& screens) : m_screens(screens) {}

    // The page for a request (without its key). Raises EBrowserOrdering for a caption or key
    // that is not there.
    std::string DoResponse(const THTMLRequest& request);

    const TBrowserOrderingState& State() const { return m_state; }
    // Sets the handheld's name through ComputerNameFilter.
    void SetHTMLComputerName(const std::string& name);
    // "computername": a non-empty name is taken and the pages go on to sign-in.
    void EnterComputerName(const std::string& name);
    // "userid": each digit 1-9 presses its sign-in key; anything else is ignored.
    void EnterLogin(const std::string& digits);
    // A keypad key by its character.
    void HandleTouchClick(char character);
    void SelectCategory(const std::string& caption);
    void SelectItem(const std::string& caption);

private:
    // Each returns true when the screen changed and the new one is to be handled too.
    bool NameDisplay(const THTMLRequest& request, THTMLPageParts& page);
    bool NameChange(const THTMLRequest& request, THTMLPageParts& page);
    bool Login(const THTMLRequest& request, THTMLPageParts& page);
    bool TableSelect(const THTMLRequest& request, THTMLPageParts& page);
    bool Sales(const THTMLRequest& request, THTMLPageParts& page);
    void SalesPage(THTMLPageParts& page);
    void CategoryPage(THTMLPageParts& page);
    void ItemPage(THTMLPageParts& page);
    void OrderPage(THTMLPageParts& page);
    void FunctionPage(THTMLPageParts& page);
    void KeypadPage(THTMLPageParts& page, const TTouchKeypadState& keypad);
    void ErrorPage(const THTMLRequest& request, THTMLPageParts& page);

    THandheldScreens& m_screens;
    TBrowserOrderingState m_state;
};

// The table screen's user as the pages greet it: special characters removed, trimmed, lower
// case with the first letter capitalised.
std::string CurrentUser(const std::string& nameLabel);

} // namespace zentova
