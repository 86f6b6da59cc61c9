// The sales screen of the browser-ordering instance: the parameters in their order of
// precedence, and the page that describes the sales windows afterwards.
#include "handheld/browser_ordering.h"

#include "common/text_utils.h"
#include "handheld/html_page.h"

#include <algorithm>

namespace zentova {
namespace {

// The row number of a parameter named prefix + n, if it has that form.
std::optional<std::size_t> NumberAfter(const std::string& name, const std::string& prefix)
{
    // The name must start with the prefix and add one to six characters. "removeitem3" gives 3,
    // while "removeitem" or an empty name gives nothing; six digits keep stoul in range.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name.size() > prefix.size() + 6)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    // Any non-digit after the prefix, as in "removeitem3a", rejects the name.
    if (!std::all_of(digits.begin(), digits.end(), IsNumeric))
        return std::nullopt;
    return static_cast<std::size_t>(std::stoul(digits));
}

std::string Cell(const std::string& text)
{
    return "<td><font size=\"6\">" + MinBSP(HTMLEscape(text)) + "</font></td>";
}

std::string KeyCell(const std::string& caption, const std::string& span = {})
{
    // Every keypad key submits touchclick with its caption as the value. Sales hands the first
    // non-space character to HandleTouchClick.
    return "<td" + span + ">" + SubmitButton("touchclick", caption, TButtonSize::Keypad) + "</td>";
}

// A row of the cash-up confirmation: caption and value.
std::string ConfirmLabOut(const std::string& caption, const std::string& value)
{
    // The caption spans three columns and the value takes a fourth; KeypadPage adds N or Y after
    // some rows.
    return "<td colspan=\"3\"><font size=\"6\">" + HTMLEscape(caption) + ":</font></td><td><font size=\"6\">" +
           HTMLEscape(value) + "</font></td>";
}

} // namespace

bool TBrowserOrdering::Sales(const THTMLRequest& request, THTMLPageParts& page)
{
    // True once a press has moved the screens off Sales.
    auto back = [this] { return m_screens.CurrentScreen() != TScreenCode::Sales; };
    // Row-numbered buttons put the row in the parameter name, so the name is fetched here and
    // parsed by NumberAfter below.
    const std::string removeName = request.FindParamName("removeitem");
    const std::string reverseName = request.FindParamName("reverseitem");
    const std::string chooseName = request.FindParamName("chooseitem");
    // Only the first parameter found in this chain acts, so the order of the chain is the
    // precedence among parameters.
    if (request.Has("discardchanges")) {
        m_screens.PressDiscardChanges();
        return back();
    } else if (request.Has("confirmchanges")) {
        m_screens.PressConfirmChanges();
        // Only a move to sign-in is handed on at once; any other change is caught by back() below.
        if (m_screens.CurrentScreen() == TScreenCode::Login)
            return true;
    } else if (request.Has("cashuplater")) {
        m_screens.PressCashUpLater();
        if (m_screens.CurrentScreen() == TScreenCode::Login)
            return true;
    } else if (request.Has("cashupnow")) {
        m_screens.StartCashUpNow();
    } else if (auto row = NumberAfter(removeName, "removeitem"); row && *row >= 1) {
        m_screens.RemoveOrderLine(*row - 1);
    } else if (request.Has("changetoselectcategory")) {
        m_state.categoryListShown = true;
        m_state.itemListShown = false;
    } else if (request.Has("changetoselectitem")) {
        // Selecting a category opens the item list in normal mode, not extras mode. An unknown
        // caption raises EBrowserOrdering.
        m_state.categoryListShown = false;
        m_state.itemListShown = true;
        m_state.extras = false;
        SelectCategory(request.Value("changetoselectitem"));
    } else if (request.Has("itemnochange")) {
        m_state.categoryListShown = m_state.itemListShown = m_state.extras = false;
    } else if (request.Has("itemadd")) {
        const auto before = m_screens.CurrentCategory();
        SelectItem(request.Value("itemadd"));
        const auto after = m_screens.CurrentCategory();
        const auto categories = m_screens.Categories();
        // The index is checked against the list, so a category beyond it counts as not extras.
        const bool extras = after && *after < categories.size() && categories[*after].extras;
        m_state.categoryListShown = false;
        // The item list stays open in extras mode when the press moved to another category or
        // landed in an extras one. For example, with before 2, after 2 and category 2 not extras,
        // both flags are false and the order page returns.
        m_state.itemListShown = m_state.extras = (before != after) || extras;
    } else if (request.Has("touchclick")) {
        const std::string text = request.Value("touchclick");
        const std::size_t first = text.find_first_not_of(' ');
        // An all-space value presses nothing.
        if (first != std::string::npos)
            HandleTouchClick(text[first]);
    } else if (request.Has("changetodiscount")) {
        m_state.categoryListShown = m_state.itemListShown = m_state.extras = false;
        // The lists are closed first, since SalesPage would otherwise show an open list ahead of
        // anything else.
        m_screens.StartDiscount();
    } else if (request.Has("advancedfunctions")) {
        m_screens.StartAdvancedFunctions();
    } else if (request.Has("advancedfinish")) {
        m_screens.PressAdvancedFinish();
    } else if (request.Has("reverseconfirmeditem")) {
        m_screens.PressReverseConfirmedItem();
    } else if (request.Has("reversefinish")) {
        m_screens.PressReverseFinish();
    } else if (auto entry = NumberAfter(reverseName, "reverseitem")) {
        // Reverse rows are numbered from 0 on the page, and the number is passed on as it is.
        m_screens.PressReverseEntry(*entry);
    } else if (request.Has("moveitems")) {
        m_screens.PressAdvancedChoice(TAdvancedChoice::MoveItems);
    } else if (request.Has("mergetables")) {
        m_screens.PressAdvancedChoice(TAdvancedChoice::MergeTables);
    } else if (request.Has("splitbill")) {
        m_screens.PressAdvancedChoice(TAdvancedChoice::SplitBill);
    } else if (request.Has("splitevenly")) {
        m_screens.PressAdvancedChoice(TAdvancedChoice::SplitEvenly);
    } else if (auto unit = NumberAfter(chooseName, "chooseitem")) {
        // The same applies to chooseitem: the page's row index, from 0, toggles that entry.
        m_screens.ToggleItemsEntry(*unit);
    } else if (request.Has("itemsaction")) {
        m_screens.PressItemsAction();
    } else if (request.Has("itemsfinish")) {
        m_screens.PressItemsFinish();
    } else if (request.Has("typeclick")) {
        const std::string caption = request.Value("typeclick");
        const auto types = m_screens.PaymentTypes();
        const std::string wanted = RemoveSpecialCharacters(caption);
        std::size_t index = 0;
        // types may be absent; the loop stops at the first caption that matches after filtering.
        for (; types && index < types->size(); ++index) {
            if (RemoveSpecialCharacters((*types)[index]) == wanted)
                break;
        }
        // No list, or no match, raises EBrowserOrdering.
        if (!types || index == types->size())
            throw EBrowserOrdering("PromLab not found: " + caption);
        m_screens.PressPaymentType(index);
    }
    if (back())
        return false; // the page of a screen the pages do not serve is the error page
    SalesPage(page);
    return false;
}

void TBrowserOrdering::SalesPage(THTMLPageParts& page)
{
    // Open lists come first, as they are the pages' own state. Then the screens decide, in this
    // order: order, failure, function panel, keypad, payment types, and otherwise the one-second
    // loading page.
    if (m_state.categoryListShown) {
        CategoryPage(page);
    } else if (m_state.itemListShown) {
        ItemPage(page);
    } else if (m_screens.MainWindowEnabled()) {
        OrderPage(page);
    } else if (const std::string failure = m_screens.FailureMessage(); !failure.empty()) {
        RequestFailedPage(page, failure, 6);
    } else if (m_screens.FunctionPanel() != TFunctionPanel::None) {
        FunctionPage(page);
    } else if (const TTouchKeypadState* keypad = m_screens.OpenKeypad()) {
        KeypadPage(page, *keypad);
    } else if (const auto types = m_screens.PaymentTypes()) {
        page.title = "Payment Type";
        page.Refresh(kLongRefresh, NewNetGUID());
        RLine(page.body, FormStart());
        // Each payment type becomes a typeclick button with its caption as the value, matched back
        // in Sales.
        for (const std::string& caption : *types)
            RLine(page.body, SubmitButton("typeclick", caption) + "<br>");
        RLine(page.body, "</form>");
    } else {
        LoadingPage(page);
    }
}

void TBrowserOrdering::CategoryPage(THTMLPageParts& page)
{
    page.title = "Select Category";
    page.Refresh(kLongRefresh, NewNetGUID());
    std::string& body = page.body;
    RLine(body, FormStart());
    RLine(body, SubmitButton("itemnochange", "No Change") + "<br>");
    RLine(body, "Select Category:<br>");
    for (const THandheldCategory& category : m_screens.Categories()) {
        // Extras categories are left out, and captions are filtered the way SelectCategory
        // compares them.
        if (!category.extras)
            RLine(body, SubmitButton("changetoselectitem", RemoveSpecialCharacters(category.caption)) + "<br>");
    }
    RLine(body, SubmitButton("changetodiscount", "Discount"));
    RLine(body, "</form>");
}

void TBrowserOrdering::ItemPage(THTMLPageParts& page)
{
    page.title = m_state.extras ? "Select Extra" : "Select Item";
    page.Refresh(kLongRefresh, NewNetGUID());
    std::string& body = page.body;
    RLine(body, FormStart());
    // In extras mode, the first button closes the lists and returns to the order; otherwise it
    // goes back to the categories.
    if (m_state.extras)
        RLine(body, SubmitButton("itemnochange", "Extras Done") + "<br>");
    else
        RLine(body, SubmitButton("changetoselectcategory", "No Change") + "<br>");
    // The title doubles as the heading above the buttons.
    RLine(body, page.title + "<br>");
    // Captions are filtered the same way SelectItem compares them.
    for (const std::string& item : m_screens.Items())
        RLine(body, SubmitButton("itemadd", RemoveSpecialCharacters(item)) + "<br>");
    RLine(body, "</form>");
}

void TBrowserOrdering::OrderPage(THTMLPageParts& page)
{
    page.title = "Sales";
    page.Refresh(kLongRefresh, NewNetGUID());
    std::string& body = page.body;
    RLine(body, "Table " + std::to_string(m_screens.CurrentTable()) + "<br>");
    RLine(body, FormStart());
    RLine(body, SubmitButton("discardchanges", "Discard Changes") + SubmitButton("confirmchanges", "Confirm Changes") +
                    "<br>");
    RLine(body, SubmitButton("cashuplater", "Cash Up Later") + SubmitButton("cashupnow", "Cash Up Now") + "<br>");
    RLine(body, SubmitButton("advancedfunctions", "Advanced Functions") +
                    SubmitButton("changetoselectcategory", "Add Item") + "<br>");
    RLine(body, "Total (Incl): " + HTMLEscape(m_screens.OrderTotalText()) + "<br>");
    // The receipt grid is read by row, with one cell per column.
    const TGetReceiptHandler grid = m_screens.ReceiptGrid();
    RLine(body, "<table border=\"1\">");
    for (int row = 0; row < grid.RowCount(); ++row) {
        std::string line = "<tr>";
        for (int column = 0; column < grid.ColumnCount(); ++column)
            line += Cell(grid.GetCell(column, row));
        // A Rem button is added only on rows with a first cell and an empty second one; its name
        // carries the row index from 0.
        if (!grid.GetCell(0, row).empty() && grid.GetCell(1, row).empty())
            line += "<td>" + SubmitButton("removeitem" + std::to_string(row), "Rem", TButtonSize::Keypad) + "</td>";
        RLine(body, line + "</tr>");
    }
    RLine(body, "</table>");
    RLine(body, "</form>");
}

void TBrowserOrdering::FunctionPage(THTMLPageParts& page)
{
    page.Refresh(kLongRefresh, NewNetGUID());
    std::string& body = page.body;
    RLine(body, FormStart());
    // Advanced and Items have their own layouts; any other panel value shows the reverse list.
    if (m_screens.FunctionPanel() == TFunctionPanel::Advanced) {
        page.title = "Advanced Functions";
        RLine(body, SubmitButton("reverseconfirmeditem", "Reverse Confirmed Item") + "<br>");
        RLine(body, SubmitButton("moveitems", "Move Items") + SubmitButton("mergetables", "Merge Tables") + "<br>");
        RLine(body, SubmitButton("splitbill", "Split Bill") + SubmitButton("splitevenly", "Split Evenly") + "<br>");
        RLine(body, SubmitButton("advancedfinish", "Finish"));
    } else if (m_screens.FunctionPanel() == TFunctionPanel::Items) {
        page.title = m_screens.ItemsTitle();
        RLine(body, SubmitButton("itemsfinish", "Finish") + "<br>");
        RLine(body, "Choose the items:<br>");
        RLine(body, "<table border=\"1\"><tr><th>Name</th><th>&nbsp;</th></tr>");
        const auto entries = m_screens.ItemsList();
        for (std::size_t index = 0; index < entries.size(); ++index) {
            // Chosen entries are marked "* " and offer Leave; the others offer Take. Each submits
            // chooseitem plus the row index.
            const auto& [caption, chosen] = entries[index];
            RLine(body, "<tr>" + Cell((chosen ? "* " : "") + caption) + "<td>" +
                            SubmitButton("chooseitem" + std::to_string(index), chosen ? "Leave" : "Take",
                                         TButtonSize::Keypad) +
                            "</td></tr>");
        }
        RLine(body, "</table>");
        // The action caption follows the title: only "Move Items" gets "Move To Table".
        RLine(body, SubmitButton("itemsaction", page.title == "Move Items" ? "Move To Table" : "Pay Chosen Items"));
    } else {
        page.title = "Reverse Confirmed Item";
        RLine(body, SubmitButton("reversefinish", "Finish") + "<br>");
        RLine(body, "Reverse a <strong>Confirmed</strong> Item:<br>");
        RLine(body, "<table border=\"1\"><tr><th>Name</th><th>&nbsp;</th></tr>");
        const auto entries = m_screens.ReverseList();
        for (std::size_t index = 0; index < entries.size(); ++index) {
            // Each entry's Rev button carries its index from 0 as reverseitemN.
            RLine(body, "<tr>" + Cell(entries[index]) + "<td>" +
                            SubmitButton("reverseitem" + std::to_string(index), "Rev", TButtonSize::Keypad) +
                            "</td></tr>");
        }
        RLine(body, "</table>");
    }
    RLine(body, "</form>");
}

void TBrowserOrdering::KeypadPage(THTMLPageParts& page, const TTouchKeypadState& keypad)
{
    const TKeypadPicture picture = keypad.Options().picture;
    const std::string ownTitle = m_screens.KeypadTitle();
    // A title from the screens wins; otherwise the picture's name is used.
    page.title = ownTitle.empty() ? KeypadPictureName(picture) : ownTitle;
    page.Refresh(kLongRefresh, NewNetGUID());
    std::string& body = page.body;
    RLine(body, FormStart());
    RLine(body, "<table>");
    // The cash-up confirmation lists the summary rows, with N beside the second and Y beside the
    // fourth. With fewer than four rows, Y does not appear.
    if (picture == TKeypadPicture::ConfirmCashup) {
        const auto rows = m_screens.CashUpSummary();
        for (std::size_t index = 0; index < rows.size(); ++index) {
            std::string line = "<tr>" + ConfirmLabOut(rows[index].first, rows[index].second);
            if (index == 1)
                line += KeyCell("N");
            if (index == 3)
                line += KeyCell("Y");
            RLine(body, line + "</tr>");
        }
    } else {
        // The separator key shows the locale's character; HandleTouchClick maps it, or '.', to the
        // point.
        const std::string separator(1, m_screens.DecimalSeparator());
        auto shown = [&](TKeypadKey key) { return keypad.IsKeyShown(key); };
        // The read-only display spans the three digit columns, with the delete key in the fourth.
        RLine(body, "<tr><td colspan=\"3\">" + std::string("<input type=\"text\" name=\"entry\" value=\"") +
                        HTMLEscape(keypad.DisplayText()) + "\" readonly style=\"font-size:18pt\"></td>" + KeyCell("<") +
                        "</tr>");
        // N and Y each span two rows in the fourth column, so the rows below leave that column
        // out.
        RLine(body, "<tr>" + KeyCell("7") + KeyCell("8") + KeyCell("9") + KeyCell("N", " rowspan=\"2\"") + "</tr>");
        RLine(body, "<tr>" + KeyCell("4") + KeyCell("5") + KeyCell("6") + "</tr>");
        RLine(body, "<tr>" + KeyCell("1") + KeyCell("2") + KeyCell("3") + KeyCell("Y", " rowspan=\"2\"") + "</tr>");
        // The decimal key shows the locale's separator; "0" takes its place when it is not offered.
        std::string last = "<tr>";
        // For example, with percent hidden, point shown and zero shown, the bottom row is an empty
        // cell, then 0, then the separator. With the point hidden, 0 spans both columns instead.
        last += shown(TKeypadKey::Percent) ? KeyCell("%") : "<td></td>";
        if (shown(TKeypadKey::Point))
            last += (shown(TKeypadKey::Digit0) ? KeyCell("0") : "<td></td>") + KeyCell(separator);
        else
            last += shown(TKeypadKey::Digit0) ? KeyCell("0", " colspan=\"2\"") : "<td colspan=\"2\"></td>";
        RLine(body, last + "</tr>");
    }
    RLine(body, "</table>");
    RLine(body, "</form>");
}

} // namespace zentova
