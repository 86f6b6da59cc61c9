/*
 * Checks TBrowserOrdering, which answers a handheld browser's requests with HTML pages and turns
 * the submitted buttons into presses on the terminal screens. The screens are a TFakeScreens whose
 * fields each test sets first, such as the current screen, table, keypad, function panel, failure
 * text and held main window. It records every press as a string in presses. Each request goes
 * through Get to DoResponse, and the returned page is read back with Title, Refresh and
 * SubmitButtons.
 */
#include "handheld/browser_ordering.h"
#include "handheld/html_page.h"

#include "fake_screens.h"
#include "page_reading.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::Refresh;
using testing::SubmitButtons;
using testing::TButtons;
using testing::TFakeScreens;
using testing::Title;

class BrowserOrderingTest : public ::testing::Test {
protected:
    // Builds a request from a 32-character prefix, a fresh path from NewNetGUID and an optional
    // query.
    std::string Get(const std::string& query = {})
    {
        return ordering.DoResponse(ParseHTMLRequest(std::string(32, 'k') + "/" + NewNetGUID() + (query.empty() ? "" : "?" + query)));
    }
    // True only when a submit button has exactly this name and value.
    bool HasButton(const std::string& page, const std::string& name, const std::string& value)
    {
        const TButtons buttons = SubmitButtons(page);
        return std::find(buttons.begin(), buttons.end(), std::make_pair(name, value)) != buttons.end();
    }
    // Puts the fake on the Sales screen at table 4, the state most order tests start from.
    void OnSales()
    {
        screens.screen = TScreenCode::Sales;
        screens.currentTable = 4;
    }

    TFakeScreens screens;
    // Declared after screens, which it is built from; members are initialised in declaration
    // order.
    TBrowserOrdering ordering{screens};
};

TEST_F(BrowserOrderingTest, NameDisplayPage)
{
    // With no screen set by the test, the first request shows the name display page.
    const std::string page = Get();
    EXPECT_EQ(Title(page), "Computer Name Display");
    const auto [seconds, url] = Refresh(page);
    // The refresh waits 11 seconds while the page text says 10.
    EXPECT_EQ(seconds, 11);
    // The refresh target is 32 characters followed by the ignore query.
    EXPECT_EQ(url.size(), 32u + std::string("?computerignore=true").size());
    EXPECT_EQ(url.substr(32), "?computerignore=true");
    EXPECT_NE(page.find("<form name=\"initialform\" action=\""), std::string::npos);
    EXPECT_NE(page.find("name=\"ignorethis\" value=\"PDA\" readonly"), std::string::npos);
    EXPECT_NE(page.find("<input type=\"hidden\" name=\"cookiename\" value=\"PDA\">"), std::string::npos);
    EXPECT_NE(page.find("Redirecting in 10 seconds...<br>"), std::string::npos);
    // Exactly two submit buttons, in this order.
    EXPECT_EQ(SubmitButtons(page), (TButtons{{"computerdisp", "Change"}, {"computerignore", "Redirect Now"}}));
}

TEST_F(BrowserOrderingTest, NamesPassThroughTheFilter)
{
    struct Case {
        const char* cookie;
        const char* stored;
    } cases[] = {{"tab+7%21", "tab7"}, {"%21%21", "invalid-cn"}, {"Till-2", "Till-2"}};
    for (const Case& c : cases) {
        // Put back each time, so every case starts on the CDisp screen.
        screens.screen = TScreenCode::CDisp;
        Get(std::string("cookiename=") + c.cookie);
        EXPECT_EQ(ordering.State().pdaName, c.stored) << c.cookie;
        // The filtered name reaches both the ordering state and the screens.
        EXPECT_EQ(screens.pdaName, c.stored);
    }
}

TEST_F(BrowserOrderingTest, NameChangeKeypadAndSave)
{
    // The Change button moves the screens to CName.
    std::string page = Get("computerdisp=Change");
    EXPECT_EQ(screens.screen, TScreenCode::CName);
    EXPECT_EQ(Title(page), "Computer Name Change");
    EXPECT_TRUE(HasButton(page, "cnameclick", "7"));
    EXPECT_TRUE(HasButton(page, "cnameclear", "PDA"));
    EXPECT_TRUE(HasButton(page, "computersubmit", "Temporary Save"));
    EXPECT_TRUE(HasButton(page, "computerignore", "No Change"));
    EXPECT_NE(page.find("INFORMATION: No JavaScript detected, so PDA name will not be \"saved\" for the next session."),
              std::string::npos);
    // The hidden name goes with every press; the keys come first.
    page = Get("computername=PDA&cnameclick=4");
    // The pressed key is appended to the hidden name, so PDA becomes PDA4.
    EXPECT_NE(page.find("name=\"computername\" value=\"PDA4\""), std::string::npos);
    // cnameclear sets the edited name to its own value and stays on CName.
    Get("computername=PDA4&cnameclear=PDA");
    EXPECT_EQ(ordering.State().nameBeingEdited, "PDA");
    EXPECT_EQ(screens.screen, TScreenCode::CName);
    // "Bar%201" decodes to "Bar 1"; the space is filtered out on save, and saving moves the
    // screens to Login.
    page = Get("computername=Bar%201&computersubmit=Save");
    EXPECT_EQ(ordering.State().pdaName, "Bar1");
    EXPECT_EQ(screens.screen, TScreenCode::Login);
    EXPECT_EQ(Title(page), "User Login");
}

TEST_F(BrowserOrderingTest, SignInThroughTheKeypad)
{
    screens.screen = TScreenCode::Login;
    std::string page = Get();
    EXPECT_EQ(Title(page), "User Login");
    // Before any digit the page's refresh reads -1, unlike the 11 after one.
    EXPECT_EQ(Refresh(page).first, -1);
    EXPECT_TRUE(HasButton(page, "userid", "9"));
    EXPECT_NE(page.find("class=\"signin\" style=\"font-size:36pt\""), std::string::npos);
    page = Get("userid=1");
    EXPECT_EQ(Refresh(page).first, 11); // a PIN is being typed
    // The typed digit shows masked as "#".
    EXPECT_NE(page.find("value=\"#\" readonly"), std::string::npos);
    // Digits outside 1-9 press nothing.
    Get("userid=10");
    Get("userid=a");
    // Only the first valid digit has been pressed.
    EXPECT_EQ(screens.presses, (std::vector<std::string>{"signin 1"}));
    // With these further digits the fake moves to Table, and the page greets the signed-in user by
    // name.
    page = Get("userid=23");
    EXPECT_EQ(screens.screen, TScreenCode::Table);
    EXPECT_EQ(Title(page), "Table Select");
    EXPECT_NE(page.find("Select table, Johnsmith:<br>"), std::string::npos);
}

TEST_F(BrowserOrderingTest, LoginShowsTheFailureWhileTheWindowIsHeld)
{
    screens.screen = TScreenCode::Login;
    // A held main window and a failure text on the login screen give the failure page instead of
    // the keypad.
    screens.mainWindowEnabled = false;
    screens.failure = "Incorrect <password>";
    const std::string page = Get();
    EXPECT_EQ(Title(page), "Request Failed");
    EXPECT_EQ(Refresh(page).first, 6);
    // The failure text is HTML-escaped and shown in bold.
    EXPECT_NE(page.find("<b>Incorrect &lt;password&gt;</b><br><br>"), std::string::npos);
}

TEST_F(BrowserOrderingTest, TablesOpenAndBusyTables)
{
    screens.screen = TScreenCode::Table;
    std::string page = Get();
    // The table page refreshes after 301 seconds.
    EXPECT_EQ(Refresh(page).first, 301);
    // Table captions are three characters wide, padded with spaces.
    EXPECT_TRUE(HasButton(page, "table", " 1 "));
    EXPECT_TRUE(HasButton(page, "table", " 12"));
    EXPECT_TRUE(HasButton(page, "goback", "No Change"));
    screens.busyTables = {3};
    // "+3+" decodes to " 3 ", the caption of busy table 3, which gives the Table Busy failure page
    // refreshing after 5 s.
    page = Get("table=+3+");
    EXPECT_EQ(Title(page), "Request Failed");
    EXPECT_NE(page.find("<b>Table Busy</b>"), std::string::npos);
    EXPECT_EQ(Refresh(page).first, 5);
    // The unpadded "12" still finds table 12 and shows its order.
    page = Get("table=12");
    EXPECT_EQ(screens.presses.back(), "table 12");
    EXPECT_EQ(Title(page), "Sales");
    EXPECT_NE(page.find("Table 12<br>"), std::string::npos);
    // A slot the terminal does not have presses nothing.
    screens.screen = TScreenCode::Table;
    page = Get("table=99");
    EXPECT_EQ(Title(page), "Request Failed");
    EXPECT_EQ(screens.presses.back(), "table 12");
    // goback returns from the table page to Login.
    Get("goback=No+Change");
    EXPECT_EQ(screens.screen, TScreenCode::Login);
}

TEST_F(BrowserOrderingTest, OrderPageWithReceiptAndRemove)
{
    OnSales();
    // The header row comes first, so an order row's number is one above its list row.
    screens.receipt.HandleCell(0, 0, "Name");
    screens.receipt.HandleCell(1, 0, "Qty");
    screens.receipt.HandleCell(0, 1, "Cola");
    screens.receipt.HandleCell(2, 1, "2.50");
    screens.receipt.HandleCell(0, 2, "Sub <total>");
    screens.receipt.HandleCell(1, 2, "10.00");
    const std::string page = Get();
    EXPECT_EQ(Title(page), "Sales");
    EXPECT_NE(page.find("Total (Incl): 12.50"), std::string::npos);
    // Only one Rem button, named removeitem1, for the Cola row; the Sub total row gets none.
    EXPECT_EQ(SubmitButtons(page), (TButtons{{"discardchanges", "Discard Changes"},
                                             {"confirmchanges", "Confirm Changes"},
                                             {"cashuplater", "Cash Up Later"},
                                             {"cashupnow", "Cash Up Now"},
                                             {"advancedfunctions", "Advanced Functions"},
                                             {"changetoselectcategory", "Add Item"},
                                             {"removeitem1", "Rem"}}));
    // An empty cell is drawn as a non-breaking space.
    EXPECT_NE(page.find("<td><font size=\"6\">&nbsp;</font></td>"), std::string::npos);
    EXPECT_NE(page.find("Sub &lt;total&gt;"), std::string::npos);
    // Order row 3 maps to list row 2.
    Get("removeitem3=Rem");
    EXPECT_EQ(screens.presses.back(), "remove row 2");
}

TEST_F(BrowserOrderingTest, SalesParametersInTheirOrderOfPrecedence)
{
    // Each query holds two buttons, and the press shows the one that wins. Discard beats cash up
    // now, confirm beats cash up later, and cash up later beats cash up now. Cash up now beats
    // remove, remove beats discount, and advanced beats payment type. Advanced finish beats
    // reverse, and reverse beats payment type.
    struct Case {
        const char* query;
        const char* press;
    } cases[] = {
        {"cashupnow=1&discardchanges=1", "discard"},
        {"cashuplater=1&confirmchanges=1", "confirm"},
        {"cashupnow=1&cashuplater=1", "cashuplater"},
        {"removeitem2=Rem&cashupnow=1", "cashupnow"},
        {"changetodiscount=1&removeitem2=Rem", "remove row 1"},
        {"typeclick=Cash&advancedfunctions=1", "advanced"},
        {"reverseitem1=Rev&advancedfinish=1", "advanced finish"},
        {"reverseitem1=Rev&typeclick=Cash", "reverse 1"},
    };
    for (const Case& c : cases) {
        OnSales();
        // One payment type, so typeclick=Cash names a type the fake has.
        screens.paymentTypes = std::vector<std::string>{"Cash"};
        Get(c.query);
        // ASSERT ends the whole test, not just this case, when no press was recorded.
        ASSERT_FALSE(screens.presses.empty()) << c.query;
        EXPECT_EQ(screens.presses.back(), c.press) << c.query;
    }
}

TEST_F(BrowserOrderingTest, ConfirmAndDiscardGoOnToSignIn)
{
    OnSales();
    std::string page = Get("confirmchanges=Confirm+Changes");
    EXPECT_EQ(screens.screen, TScreenCode::Login);
    EXPECT_EQ(Title(page), "User Login");
    OnSales();
    page = Get("discardchanges=Discard+Changes");
    EXPECT_EQ(Title(page), "User Login");
}

TEST_F(BrowserOrderingTest, CategoriesItemsAndExtras)
{
    OnSales();
    std::string page = Get("changetoselectcategory=Add+Item");
    EXPECT_EQ(Title(page), "Select Category");
    // Extras menus are not offered; captions lose their special characters.
    EXPECT_EQ(SubmitButtons(page), (TButtons{{"itemnochange", "No Change"},
                                             {"changetoselectitem", "Drinks"},
                                             {"changetoselectitem", "Food"},
                                             {"changetodiscount", "Discount"}}));
    page = Get("changetoselectitem=Food");
    EXPECT_EQ(Title(page), "Select Item");
    EXPECT_TRUE(HasButton(page, "changetoselectcategory", "No Change"));
    // The item button reads "Fish Chips" while the press names "Fish; Chips", so the lookup maps
    // the caption back to the item.
    EXPECT_TRUE(HasButton(page, "itemadd", "Fish Chips"));
    page = Get("itemadd=Fish+Chips");
    EXPECT_EQ(screens.presses.back(), "item Fish; Chips");
    EXPECT_EQ(Title(page), "Sales"); // no extras: back to the order
    Get("changetoselectitem=Food");
    // Pizza has extras, so adding it opens the extras page instead of going back to the order.
    page = Get("itemadd=Pizza");
    EXPECT_EQ(Title(page), "Select Extra");
    EXPECT_TRUE(HasButton(page, "itemnochange", "Extras Done"));
    EXPECT_TRUE(HasButton(page, "itemadd", "Cheese"));
    page = Get("itemadd=Cheese"); // still in the extras menu
    EXPECT_EQ(Title(page), "Select Extra");
    page = Get("itemnochange=Extras+Done");
    EXPECT_EQ(Title(page), "Sales");
}

TEST_F(BrowserOrderingTest, LookupsThatFailRaiseWithTheValue)
{
    OnSales();
    screens.category = 0;
    struct Case {
        const char* query;
        const char* message;
    } cases[] = {
        {"changetoselectitem=Desserts", "Failed to find category: Desserts"},
        {"itemadd=Beer", "Failed to find item: Beer"},
        {"touchclick=7", "Failed to handle touch-click key: 7"}, // no keypad open
        {"typeclick=Card", "PromLab not found: Card"},
    };
    for (const Case& c : cases) {
        // Each query must throw EBrowserOrdering; ADD_FAILURE records one that returns normally.
        try {
            Get(c.query);
            ADD_FAILURE() << c.query;
        } catch (const EBrowserOrdering& error) {
            // The message ends with the value that was not found.
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST_F(BrowserOrderingTest, KeypadPagesAndTouchClicks)
{
    OnSales();
    screens.mainWindowEnabled = false;
    // emplace opens a discount keypad in the fake, with "$" as the currency.
    screens.keypad.emplace(TTouchKeypadOptions::DiscountAmount(), "$");
    // %25 decodes to "%", the Percent key's caption.
    std::string page = Get("touchclick=%25");
    EXPECT_EQ(screens.presses.back(), "key %");
    EXPECT_EQ(Title(page), "Discount Amount");
    EXPECT_TRUE(HasButton(page, "touchclick", "%"));
    EXPECT_TRUE(HasButton(page, "touchclick", "<"));
    // "+5" decodes to " 5"; the leading space does not stop the press.
    Get("touchclick=+5");
    EXPECT_EQ(screens.presses.back(), "key 5");
    // Other characters are ignored.
    const std::size_t pressed = screens.presses.size();
    Get("touchclick=x");
    EXPECT_EQ(screens.presses.size(), pressed);

    // emplace replaces the open keypad with a password one.
    screens.keypad.emplace(TTouchKeypadOptions::ManagerPassword(), "$");
    page = Get();
    EXPECT_EQ(Title(page), "Manager Password");
    EXPECT_FALSE(HasButton(page, "touchclick", "%"));
    // The password keypad offers no percent key, so clicking it throws.
    EXPECT_THROW(Get("touchclick=%25"), EBrowserOrdering);

    screens.keypad.emplace(TTouchKeypadOptions::ConfirmCashup(), "$");
    page = Get();
    EXPECT_EQ(Title(page), "Confirm Cashup");
    // The confirm page shows a combined total and gratuity row, 13.50 here.
    EXPECT_NE(page.find("<td colspan=\"3\"><font size=\"6\">Tot + Grat:</font></td><td><font size=\"6\">13.50</font></td>"),
              std::string::npos);
    // Only the N and Y keys are buttons.
    EXPECT_EQ(SubmitButtons(page), (TButtons{{"touchclick", "N"}, {"touchclick", "Y"}}));
    Get("touchclick=Y");
    EXPECT_EQ(screens.presses.back(), "key Y");
}

TEST_F(BrowserOrderingTest, PagesWhileTheSalesWindowIsHeld)
{
    OnSales();
    screens.mainWindowEnabled = false;
    // A held window with nothing else to show gives a Loading page refreshing after 1 s.
    EXPECT_EQ(Title(Get()), "Loading");
    EXPECT_EQ(Refresh(Get()).first, 1);
    // With two payment types the page asks which one to use.
    screens.paymentTypes = std::vector<std::string>{"Cash", "Card"};
    std::string page = Get();
    EXPECT_EQ(Title(page), "Payment Type");
    EXPECT_TRUE(HasButton(page, "typeclick", "Card"));
    Get("typeclick=Card");
    EXPECT_EQ(screens.presses.back(), "type Card");
    screens.panel = TFunctionPanel::Reverse;
    screens.reverseList = {"Cola"};
    page = Get();
    EXPECT_EQ(Title(page), "Reverse Confirmed Item");
    EXPECT_TRUE(HasButton(page, "reverseitem0", "Rev"));
    EXPECT_TRUE(HasButton(page, "reversefinish", "Finish"));
    // A failure text outranks the open reverse panel.
    screens.failure = "Out of stock";
    EXPECT_EQ(Title(Get()), "Request Failed");
}

// The function panel's choices to move, merge and split, the page that chooses the items, and the
// number keypad named by its own title.
TEST_F(BrowserOrderingTest, MoveMergeAndSplitPages)
{
    OnSales();
    screens.mainWindowEnabled = false;
    screens.panel = TFunctionPanel::Advanced;
    std::string page = Get();
    EXPECT_EQ(Title(page), "Advanced Functions");
    // For each choice: the button's name, its caption and the press it records.
    struct TCase {
        const char* name;
        const char* caption;
        const char* press;
    } const choices[] = {{"moveitems", "Move Items", "move items"},
                         {"mergetables", "Merge Tables", "merge tables"},
                         {"splitbill", "Split Bill", "split bill"},
                         {"splitevenly", "Split Evenly", "split evenly"}};
    for (const TCase& choice : choices) {
        EXPECT_TRUE(HasButton(page, choice.name, choice.caption)) << choice.name;
        Get(std::string(choice.name) + "=" + choice.caption);
        EXPECT_EQ(screens.presses.back(), choice.press);
    }

    screens.panel = TFunctionPanel::Items;
    screens.itemsTitle = "Split Bill";
    // Each entry is a caption and a flag; a flagged item is marked "* " and offers Leave, an
    // unflagged one Take.
    screens.itemsList = {{"Pizza + Cheese", false}, {"Cola", true}};
    page = Get();
    EXPECT_EQ(Title(page), "Split Bill");
    EXPECT_TRUE(HasButton(page, "chooseitem0", "Take"));
    EXPECT_TRUE(HasButton(page, "chooseitem1", "Leave"));
    EXPECT_TRUE(HasButton(page, "itemsaction", "Pay Chosen Items"));
    EXPECT_NE(page.find("Pizza + Cheese"), std::string::npos);
    EXPECT_NE(page.find("* Cola"), std::string::npos);
    Get("chooseitem1=Leave");
    EXPECT_EQ(screens.presses.back(), "choose 1");
    Get("itemsaction=Pay+Chosen+Items");
    EXPECT_EQ(screens.presses.back(), "items action");
    Get("itemsfinish=Finish");
    EXPECT_EQ(screens.presses.back(), "items finish");
    // The action button's caption follows the panel's title.
    screens.itemsTitle = "Move Items";
    EXPECT_TRUE(HasButton(Get(), "itemsaction", "Move To Table"));

    screens.panel = TFunctionPanel::None;
    // A keypad with default options is titled by keypadTitle when set, and otherwise by its
    // picture name, Gratuity here.
    screens.keypad.emplace(TTouchKeypadOptions{}, "$");
    screens.keypadTitle = "Table Number";
    EXPECT_EQ(Title(Get()), "Table Number");
    screens.keypadTitle.clear();
    EXPECT_EQ(Title(Get()), "Gratuity");
}

TEST_F(BrowserOrderingTest, ErrorPageEscapesTheRequest)
{
    // No page serves the Config screen, so the request gets the client error page.
    screens.screen = TScreenCode::Config;
    const std::string page = ordering.DoResponse(ParseHTMLRequest(std::string(32, 'k') + "/<b>?x=%3Cscript%3E"));
    EXPECT_EQ(Title(page), "Client Error");
    EXPECT_NE(page.find("Path: /&lt;b&gt;<br>"), std::string::npos);
    EXPECT_NE(page.find("Parameters: x=&lt;script&gt;<br>"), std::string::npos);
    EXPECT_NE(page.find("Activescreen: Config<br>"), std::string::npos);
    // The script tag from the query never appears unescaped.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
}

} // namespace
} // namespace zentova
