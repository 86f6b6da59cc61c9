// The steps a request takes on each screen of the browser-ordering instance. The pages of the
// sales screen are in browser_pages.cpp.
#include "handheld/browser_ordering.h"

#include "common/name_filters.h"
#include "common/text_utils.h"
#include "handheld/html_page.h"

#include <algorithm>

namespace zentova {
namespace {

// Bounds the loop in DoResponse. Screens that keep handing the request on stop after eight
// handlers, and the page built by then, or the error page, is returned.
constexpr int kMaxScreenSteps = 8; // a request moves through a few screens at most
// The top row comes first, as on a calculator; there is no zero key.
constexpr const char* kDigitRows[] = {"789", "456", "123"};

std::string Trim(const std::string& text)
{
    // Only spaces are trimmed. For "  12 ", first is 2 and the last non-space is at 3, giving
    // substr(2, 2) = "12"; all spaces give an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The 3 x 3 digit keypad of a form, each key a submit named `name`.
std::string DigitKeypad(const std::string& name, TButtonSize size)
{
    std::string keys;
    for (const char* row : kDigitRows) {
        for (const char* digit = row; *digit; ++digit)
            keys += SubmitButton(name, std::string(1, *digit), size);
        // Each row of three keys ends with a line break, both in the HTML and in the source.
        keys += "<br>";
        keys += kCRLF;
    }
    return keys;
}

std::string ReadOnlyField(const std::string& name, const std::string& value)
{
    return "<input type=\"text\" name=\"" + name + "\" value=\"" + HTMLEscape(value) +
           "\" readonly style=\"font-size:18pt\">";
}

std::string HiddenField(const std::string& name, const std::string& value)
{
    return "<input type=\"hidden\" name=\"" + name + "\" value=\"" + HTMLEscape(value) + "\">";
}

} // namespace

std::string THTMLPageParts::Assemble() const
{
    return AssemblePage(title, Redirection(refreshSeconds, refreshURL), body);
}

void RequestFailedPage(THTMLPageParts& page, const std::string& message, int refreshSeconds)
{
    page.title = "Request Failed";
    page.Refresh(refreshSeconds, NewNetGUID());
    // The body is cleared, so anything a screen handler built before the failure is replaced, not
    // appended to.
    page.body.clear();
    RLine(page.body, "Request Failed:<br><br>");
    RLine(page.body, "<b>" + HTMLEscape(message) + "</b><br><br>");
    RLine(page.body, "Redirecting...");
}

std::string FailedRequestPage(const std::string& message)
{
    THTMLPageParts page;
    RequestFailedPage(page, message, 6);
    return page.Assemble();
}

void LoadingPage(THTMLPageParts& page)
{
    page.title = "Loading";
    // One second, so the next request sees the screens as they have become.
    page.Refresh(1, NewNetGUID());
    page.body.clear();
    RLine(page.body, "Loading...");
}

std::string CurrentUser(const std::string& nameLabel)
{
    // Special characters go first, then spaces are trimmed, then everything is lowered. Only the
    // first character is raised again, so "  BAR  " gives "Bar".
    std::string name = LowerCase(Trim(RemoveSpecialCharacters(nameLabel)));
    // An empty result is returned as is, with no first character to raise.
    if (!name.empty())
        name[0] = UpperCase(name[0]);
    return name;
}

void TBrowserOrdering::SetHTMLComputerName(const std::string& name)
{
    // The screens are told the filtered name, not the one given.
    m_state.pdaName = ComputerNameFilter(name);
    m_screens.PDANameChanged(m_state.pdaName);
}

void TBrowserOrdering::EnterComputerName(const std::string& name)
{
    // An empty name changes nothing and keeps the current screen.
    if (name.empty())
        return;
    SetHTMLComputerName(name);
    m_screens.ChangeScreen(TScreenCode::Login);
}

void TBrowserOrdering::EnterLogin(const std::string& digits)
{
    // One bad character rejects the whole string. "120" presses no key at all, since 0 is outside
    // 1-9.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '1' && c <= '9'; }))
        return;
    // Digits are pressed one by one, in the order given.
    for (char digit : digits)
        m_screens.PressSignInDigit(digit);
}

std::string TBrowserOrdering::DoResponse(const THTMLRequest& request)
{
    THTMLPageParts page;
    for (int step = 0; step < kMaxScreenSteps; ++step) {
        // A screen with no handler leaves again false and ends the loop with an empty body.
        bool again = false;
        switch (m_screens.CurrentScreen()) {
        case TScreenCode::CDisp:
            again = NameDisplay(request, page);
            break;
        case TScreenCode::CName:
            again = NameChange(request, page);
            break;
        case TScreenCode::Login:
            again = Login(request, page);
            break;
        case TScreenCode::Table:
            again = TableSelect(request, page);
            break;
        case TScreenCode::Sales:
            again = Sales(request, page);
            break;
        default:
            break;
        }
        if (!again)
            break;
    }
    // An empty body means no handler built a page. The error page then names the path, the
    // parameters and the screen.
    if (page.body.empty())
        ErrorPage(request, page);
    return page.Assemble();
}

bool TBrowserOrdering::NameDisplay(const THTMLRequest& request, THTMLPageParts& page)
{
    // cookiename comes from the hidden field that the script below fills from the browser's
    // cookie. A non-empty one renames the handheld before anything else happens.
    const std::string cookieName = request.Value("cookiename");
    if (!cookieName.empty())
        SetHTMLComputerName(cookieName);
    // computerdisp is checked before computerignore, so a request carrying both opens the name
    // change.
    if (request.Has("computerdisp")) {
        m_screens.ChangeScreen(TScreenCode::CName);
        return true;
    }
    if (request.Has("computerignore")) {
        m_screens.ChangeScreen(TScreenCode::Login);
        return true;
    }
    page.title = "Computer Name Display";
    // After eleven seconds the browser asks for the page with computerignore set, so an unattended
    // page goes on to sign-in.
    page.Refresh(11, NewNetGUID() + "?computerignore=true");
    std::string& body = page.body;
    RLine(body, FormStart("initialform"));
    RLine(body, "This PDA's name is:<br>");
    RLine(body, ReadOnlyField("ignorethis", m_state.pdaName) + "<br>");
    RLine(body, HiddenField("cookiename", m_state.pdaName));
    // When a computername cookie exists, its decoded value replaces both fields. The next submit
    // then carries the saved name as cookiename.
    RLine(body, "<script>(function(){var m=document.cookie.match(/(?:^|; *)computername=([^;]*)/);"
                "if(m){var n=decodeURIComponent(m[1]);var f=document.forms['initialform'];"
                "f.elements['ignorethis'].value=n;f.elements['cookiename'].value=n;}})();</script>");
    RLine(body, SubmitButton("computerdisp", "Change") + "<br>");
    // Shows one second less than the refresh, here 10.
    RLine(body, "Redirecting in " + std::to_string(page.refreshSeconds - 1) + " seconds...<br>");
    RLine(body, SubmitButton("computerignore", "Redirect Now"));
    RLine(body, "</form>");
    return false;
}

bool TBrowserOrdering::NameChange(const THTMLRequest& request, THTMLPageParts& page)
{
    if (request.Has("computerignore")) {
        m_screens.ChangeScreen(TScreenCode::Login);
        return true;
    }
    if (request.Has("cnameclick")) {
        // A keypad digit is appended to the name being edited, and the filter is applied to the
        // whole result.
        m_state.nameBeingEdited = ComputerNameFilter(m_state.nameBeingEdited + request.Value("cnameclick"));
    } else if (request.Has("cnameclear")) {
        // The clear button's value is its caption, kDefaultPDAName, so clearing resets the name to
        // the default through the filter.
        m_state.nameBeingEdited = ComputerNameFilter(request.Value("cnameclear"));
    } else {
        // Any other request may carry the hidden computername. A non-empty one is taken, and the
        // pages go on to sign-in.
        const std::string name = request.Value("computername");
        if (!name.empty()) {
            EnterComputerName(name);
            return true;
        }
    }
    // Editing starts from the current name when nothing is being edited.
    if (m_state.nameBeingEdited.empty())
        m_state.nameBeingEdited = m_state.pdaName;
    page.title = "Computer Name Change";
    std::string& body = page.body;
    RLine(body, FormStart("nameform"));
    RLine(body, "Please enter a unique name for this PDA:<br>");
    RLine(body, ReadOnlyField("ignorethis", m_state.nameBeingEdited) + "<br>");
    RLine(body, HiddenField("computername", m_state.nameBeingEdited));
    // Without scripts, the submit only sends computername, so the name lasts no longer than this
    // session.
    RLine(body, "<noscript>" + SubmitButton("computersubmit", "Temporary Save") + "</noscript>");
    // 315,360,000,000 ms: ten years.
    RLine(body, "<script>document.write('<input type=\"submit\" name=\"computersubmit\" value=\"Save\" "
                "style=\"font-size:14pt\" onclick=\"var d=new Date();d.setTime(d.getTime()+315360000000);"
                "document.cookie=&quot;computername=&quot;+encodeURIComponent(document.forms[\\'nameform\\']"
                ".elements[\\'computername\\'].value)+&quot;; expires=&quot;+d.toUTCString()+&quot;; path=/&quot;;\">');"
                "</script><br>");
    RLine(body, DigitKeypad("cnameclick", TButtonSize::Keypad));
    RLine(body, SubmitButton("cnameclear", kDefaultPDAName) + "<br>");
    RLine(body, "<noscript>INFORMATION: No JavaScript detected, so PDA name will not be \"saved\" for the next "
                "session.<br></noscript>");
    RLine(body, SubmitButton("computerignore", "No Change"));
    RLine(body, "</form>");
    return false;
}

bool TBrowserOrdering::Login(const THTMLRequest& request, THTMLPageParts& page)
{
    // Pressing a digit may sign the user in. When that leaves the Login screen, the new screen is
    // handled in the same request.
    EnterLogin(request.Value("userid"));
    if (m_screens.CurrentScreen() != TScreenCode::Login)
        return true;
    const std::string failure = m_screens.FailureMessage();
    // A failure is shown only while the main window is disabled and a message exists.
    if (!m_screens.MainWindowEnabled() && !failure.empty()) {
        RequestFailedPage(page, failure, 6);
        return false;
    }
    page.title = "User Login";
    const std::string entry = m_screens.SignInEntry();
    // The page refreshes only while an entry is in progress; with none, it waits for a key.
    if (!entry.empty())
        page.Refresh(11, NewNetGUID());
    std::string& body = page.body;
    RLine(body, FormStart());
    RLine(body, DigitKeypad("userid", TButtonSize::SignIn));
    RLine(body, ReadOnlyField("pin", entry));
    RLine(body, "</form>");
    return false;
}

bool TBrowserOrdering::TableSelect(const THTMLRequest& request, THTMLPageParts& page)
{
    if (request.Has("goback")) {
        m_screens.PressTableNoChange();
        // True only when the press left the Table screen. Otherwise nothing is built, and
        // DoResponse shows the error page.
        return m_screens.CurrentScreen() != TScreenCode::Table;
    }
    const std::string table = Trim(request.Value("table"));
    if (table.empty()) {
        page.title = "Table Select";
        page.Refresh(kLongRefresh, NewNetGUID());
        std::string& body = page.body;
        RLine(body, FormStart());
        RLine(body, SubmitButton("goback", "No Change") + "<br>");
        RLine(body, "Select table, " + HTMLEscape(CurrentUser(m_screens.TableUserName())) + ":<br>");
        // Slots run from 1 to TableCount. Each is captioned by TabToStr and sent back as table.
        for (std::size_t slot = 1; slot <= m_screens.TableCount(); ++slot)
            RLine(body, SubmitButton("table", TabToStr(slot), TButtonSize::Keypad));
        RLine(body, "</form>");
        return false;
    }
    std::size_t slot = 0;
    // Only digits, and at most five of them, so stoi cannot overflow. "12" gives slot 12, while
    // "1a" or "123456" leave slot 0.
    const bool numeric = std::all_of(table.begin(), table.end(), IsNumeric) && table.size() < 6;
    if (numeric)
        slot = static_cast<std::size_t>(std::stoi(table));
    if (slot >= 1 && slot <= m_screens.TableCount()) {
        m_screens.PressTable(slot);
        // PressTable succeeded only if the screen is now Sales. The list flags are reset so the
        // sales page opens on the order.
        if (m_screens.CurrentScreen() == TScreenCode::Sales) {
            m_state.categoryListShown = m_state.itemListShown = m_state.extras = false;
            return true;
        }
    }
    // An out-of-range, non-numeric or refused table all end here, refreshing after 5 seconds.
    RequestFailedPage(page, "Table Busy", 5);
    return false;
}

void TBrowserOrdering::HandleTouchClick(char character)
{
    const char separator = m_screens.DecimalSeparator();
    std::optional<TKeypadKey> key;
    // '.' is always taken as the point, as is the locale's separator, e.g. ','. The digit mapping
    // relies on Digit0 to Digit9 being consecutive in TKeypadKey, so '7' gives Digit0 + 7.
    if (character == separator || character == '.')
        key = TKeypadKey::Point;
    else if (character == '%')
        key = TKeypadKey::Percent;
    else if (character == '<')
        key = TKeypadKey::Delete;
    else if (character == 'Y')
        key = TKeypadKey::Yes;
    else if (character == 'N')
        key = TKeypadKey::No;
    else if (character >= '0' && character <= '9')
        key = static_cast<TKeypadKey>(static_cast<int>(TKeypadKey::Digit0) + (character - '0'));
    else
        return;
    // Characters with no key return above without effect. A key the screens refuse raises
    // EBrowserOrdering.
    if (!m_screens.PressKeypadKey(*key))
        throw EBrowserOrdering("Failed to handle touch-click key: " + std::string(1, character));
}

void TBrowserOrdering::SelectCategory(const std::string& caption)
{
    const auto categories = m_screens.Categories();
    // Both sides lose their special characters, since the category page sends captions filtered
    // that way; the first match wins.
    const std::string wanted = RemoveSpecialCharacters(caption);
    for (std::size_t index = 0; index < categories.size(); ++index) {
        if (RemoveSpecialCharacters(categories[index].caption) == wanted) {
            m_screens.PressCategory(index);
            return;
        }
    }
    throw EBrowserOrdering("Failed to find category: " + caption);
}

void TBrowserOrdering::SelectItem(const std::string& caption)
{
    const auto items = m_screens.Items();
    const std::string wanted = RemoveSpecialCharacters(caption);
    for (std::size_t index = 0; index < items.size(); ++index) {
        // Matched the same way as categories, against the item buttons' filtered captions.
        if (RemoveSpecialCharacters(items[index]) == wanted) {
            m_screens.PressItem(index);
            return;
        }
    }
    throw EBrowserOrdering("Failed to find item: " + caption);
}

void TBrowserOrdering::ErrorPage(const THTMLRequest& request, THTMLPageParts& page)
{
    page.title = "Client Error";
    // Clearing the URL leaves the error page without a refresh.
    page.refreshURL.clear();
    std::string& body = page.body;
    RLine(body, "Response failed in client with:<br>");
    RLine(body, "Path: " + HTMLEscape(request.path) + "<br>");
    RLine(body, "Parameters: " + HTMLEscape(request.ParameterList()) + "<br>");
    RLine(body, std::string("Activescreen: ") + ScreenName(m_screens.CurrentScreen()) + "<br>");
}

} // namespace zentova
