// The browser-ordering instance in a running terminal: page requests as the server hands them
// over, answered by the real sign-in, table and sale screens.
#include "../handheld/page_reading.h"
#include "sales_road.h"
#include "step_driver.h"

#include "common/timer_scale.h"
#include "common/ui/click_area.h"
#include "common/ui/touch_keypad.h"
#include "handheld/browser_ordering.h"
#include "handheld/html_page.h"
#include "sales/payment_types.h"
#include "sales/ui/payment_panel.h"
#include "sales/ui/payment_prompts.h"
#include "sales/ui/sale_payment.h"
#include "sales/sales_state.h"
#include "sales/tables.h"
#include "sales/transaction_file.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QTimer>

#include <functional>
#include <memory>


namespace zentova {
namespace {

using testing::AddBurgerMenu;
using testing::Title;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

class THandheldPagesTest : public ::testing::Test {
protected:
    THandheldPagesTest()
        : terminal(TTerminalSetup()
                       .WithArguments({"client", "html"})
                       .WithData("USR", UsersFile({{"Ann", 111}, {"Bob", 222}})))
    {
        terminal.Main().Settings().ApplyNumberOfTables(6);
        AddBurgerMenu(terminal.Main().Sales());
        terminal.Main().SetPageSender([this](const std::string& keyAndPage) { answers.push_back(keyAndPage); });
    }

    // One request as the server sends it (message 11), and the page that comes back.
    std::string Page(const std::string& query = {})
    {
        const std::string key = NewNetGUID();
        terminal.Main().HandlePageRequest("\x0b" + key + "/" + NewNetGUID() + (query.empty() ? "" : "?" + query));
        std::string page;
        EXPECT_TRUE(terminal.WaitUntil([&] {
            if (!page.empty())
                return true;
            for (auto answer = answers.begin(); answer != answers.end(); ++answer) {
                if (answer->compare(0, 32, key) == 0) {
                    page = answer->substr(32);
                    answers.erase(answer);
                    return true;
                }
            }
            return false;
        })) << query;
        return page;
    }

    // A browser's step for a script run from a timer (so also inside the modal waits of the
    // keypads): sends the request, then refreshes as the browser would until the page has the
    // title (any page when none is given); the page is kept in `pages`.
    std::function<bool()> Visit(const std::string& query, const std::string& title = {})
    {
        auto key = std::make_shared<std::string>();
        return [this, query, title, key] {
            if (key->empty()) {
                *key = NewNetGUID();
                terminal.Main().HandlePageRequest("\x0b" + *key + "/x" + (query.empty() ? "" : "?" + query));
                return false;
            }
            for (auto answer = answers.begin(); answer != answers.end(); ++answer) {
                if (answer->compare(0, 32, *key) != 0)
                    continue;
                const std::string page = answer->substr(32);
                answers.erase(answer);
                if (!title.empty() && Title(page) != title) {
                    *key = NewNetGUID();
                    terminal.Main().HandlePageRequest("\x0b" + *key + "/x");
                    return false;
                }
                pages.push_back(page);
                return true;
            }
            return false;
        };
    }

    // A script that stops halfway leaves the terminal in a keypad's or a prompt's wait, which
    // the test's own wait is inside: what is open is cancelled after the time is up.
    bool RunScript(std::vector<std::function<bool()>> steps)
    {
        testing::TStepDriver driver(std::move(steps));
        QTimer unwind;
        unwind.setSingleShot(true);
        QObject::connect(&unwind, &QTimer::timeout, [this] {
            unwound = true;
            if (TTouchKeypadPanel* keypad = ActiveTouchKeypad())
                keypad->Press(TKeypadKey::No);
            // The last choice is "Don't Pay".
            if (const auto& labels = terminal.Main().Payment().Panel().TypePrompt()->Labels(); !labels.empty())
                labels.back()->Click();
        });
        unwind.start(20000);
        return terminal.WaitUntil([&] { return driver.Done(); }, 20000);
    }

    std::string SignIn(const std::string& pin)
    {
        std::string page;
        for (char digit : pin)
            page = Page(std::string("userid=") + digit);
        return page;
    }

    const ordlisttype& Order(std::size_t table) const { return terminal.Main().Sales().TableOrders()[table]; }

    TTerminalFixture terminal;
    std::vector<std::string> answers;
    std::vector<std::string> pages;
    // The script's own time ran out and it cancelled what was open.
    bool unwound = false;
};

TEST_F(THandheldPagesTest, FromTheNameDisplayToAConfirmedOrder)
{
    ASSERT_EQ(terminal.Screen(), TScreenCode::CDisp);
    EXPECT_EQ(Title(Page()), "Computer Name Display");
    EXPECT_EQ(Title(Page("cookiename=tab+7%21&computerignore=true")), "User Login");
    EXPECT_EQ(terminal.Main().BrowserOrdering()->State().pdaName, "tab7");

    const std::string tables = SignIn("111");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Table);
    EXPECT_EQ(Title(tables), "Table Select");
    EXPECT_NE(tables.find("Select table, Ann:"), std::string::npos);
    EXPECT_NE(tables.find("name=\"table\" value=\" 6 \""), std::string::npos);

    std::string page = Page("table=2");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_NE(page.find("Table 2<br>"), std::string::npos);
    EXPECT_EQ(Title(Page("changetoselectitem=Mains")), "Select Item");
    EXPECT_EQ(Title(Page("itemadd=Burger")), "Select Extra");
    EXPECT_EQ(Title(Page("itemadd=Cheese")), "Select Extra");
    page = Page("itemnochange=Extras+Done");
    EXPECT_EQ(Title(page), "Sales");
    // The new-lines marker, the burger and its cheese; the list's header row comes first.
    ASSERT_EQ(Order(1).lines.size(), 3u);
    EXPECT_NE(page.find("name=\"removeitem2\" value=\"Rem\""), std::string::npos);
    EXPECT_NE(page.find("name=\"removeitem3\" value=\"Rem\""), std::string::npos);
    EXPECT_NE(page.find("Total (Incl): 10.00"), std::string::npos);

    page = Page("removeitem3=Rem");
    ASSERT_EQ(Order(1).lines.size(), 2u);
    EXPECT_EQ(terminal.Main().Sales().FindItem(Order(1).lines[1].category, Order(1).lines[1].item)->caption, "Burger");
    EXPECT_NE(page.find("Total (Incl): 9.50"), std::string::npos);

    // Confirmed: the burger stays on the table without the marker.
    EXPECT_EQ(Title(Page("confirmchanges=Confirm+Changes")), "User Login");
    ASSERT_EQ(Order(1).lines.size(), 1u);
    EXPECT_EQ(terminal.Main().Sales().FindItem(Order(1).lines[0].category, Order(1).lines[0].item)->caption, "Burger");
}

TEST_F(THandheldPagesTest, ABusyTableAndAFailedLookup)
{
    Page("computerignore=true");
    SignIn("111");
    Page("table=3");
    Page("changetoselectitem=Drinks");
    Page("itemadd=Cola");
    EXPECT_EQ(Title(Page("confirmchanges=Confirm+Changes")), "User Login");

    SignIn("222");
    const std::string page = Page("table=3");
    EXPECT_EQ(Title(page), "Request Failed");
    EXPECT_NE(page.find("<b>Table Busy</b>"), std::string::npos);
    EXPECT_EQ(terminal.Screen(), TScreenCode::Table);

    // A caption the menu does not have is answered with the failure page, which goes on to the
    // page of the screen the handheld is on; the failure is logged.
    Page("table=4");
    const std::string failed = Page("changetoselectitem=Desserts");
    EXPECT_EQ(Title(failed), "Request Failed");
    EXPECT_NE(failed.find("<b>Failed to find category: Desserts</b>"), std::string::npos) << failed;
    EXPECT_NE(failed.find("CONTENT=\"6; URL="), std::string::npos) << failed;
    EXPECT_TRUE(std::ranges::any_of(terminal.ActivityLog(), [](const std::string& entry) {
        return entry.find("Failed to find category: Desserts") != std::string::npos;
    }));
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(Title(Page("itemnochange=No+Change")), "Sales");
}

TEST_F(THandheldPagesTest, DiscountThroughTheKeypadPage)
{
    ASSERT_TRUE(RunScript({Visit("computerignore=true"), Visit("userid=111", "Table Select"), Visit("table=1"),
                           Visit("changetoselectitem=Mains"), Visit("itemadd=Pie", "Sales"),
                           Visit("changetodiscount=Discount", "Discount Amount"), Visit("touchclick=%25"),
                           Visit("touchclick=1"), Visit("touchclick=0"), Visit("touchclick=Y", "Sales")}));
    const std::string& keypad = pages[5];
    EXPECT_NE(keypad.find("name=\"touchclick\" value=\"%\""), std::string::npos);
    EXPECT_NE(pages[6].find("value=\"%\" readonly"), std::string::npos) << pages[6];
    // 10 % off the pie.
    EXPECT_NE(pages.back().find("Total (Incl): 7.20"), std::string::npos) << pages.back();
}

TEST_F(THandheldPagesTest, CashUpNowThroughTheKeypadPages)
{
    ASSERT_TRUE(RunScript({Visit("computerignore=true"), Visit("userid=111", "Table Select"), Visit("table=5"),
                           Visit("changetoselectitem=Mains"), Visit("itemadd=Pie", "Sales"),
                           Visit("cashupnow=Cash+Up+Now", "Gratuity"), Visit("touchclick=1"),
                           Visit("touchclick=Y", "Amount Tendered"), Visit("touchclick=2"), Visit("touchclick=0"),
                           Visit("touchclick=Y", "Confirm Cashup"), Visit("touchclick=Y", "User Login")}));
    const std::string& confirm = pages[pages.size() - 2];
    EXPECT_NE(confirm.find("Tot + Grat:</font></td><td><font size=\"6\">9.00"), std::string::npos) << confirm;
    EXPECT_NE(confirm.find("Change:</font></td><td><font size=\"6\">11.00"), std::string::npos) << confirm;
    // The sale is in the sales file under the waiter's name, and the table is free.
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].user, "Ann");
    EXPECT_EQ(sales[0].table, 4);
    EXPECT_DOUBLE_EQ(sales[0].gratuity, 1.0);
    EXPECT_DOUBLE_EQ(sales[0].tendered, 20.0);
    EXPECT_TRUE(Order(4).lines.empty());
}

// With more than one payment type the waiter chooses one on its page. The instance never shows
// its window, and the choice is still seen as up.
TEST_F(THandheldPagesTest, APaymentTypeIsChosenOnItsPage)
{
    terminal.Main().PaymentTypes().Add("Card");
    ASSERT_TRUE(RunScript({Visit("computerignore=true"), Visit("userid=111", "Table Select"), Visit("table=2"),
                           Visit("changetoselectitem=Mains"), Visit("itemadd=Pie", "Sales"),
                           Visit("cashupnow=Cash+Up+Now", "Payment Type"), Visit("typeclick=Card", "Gratuity"),
                           Visit("touchclick=0"), Visit("touchclick=Y", "Amount Tendered"),
                           Visit("touchclick=8"), Visit("touchclick=Y", "Confirm Cashup"),
                           Visit("touchclick=Y", "User Login")}));
    const std::string& types = pages[5];
    EXPECT_NE(types.find(R"(name="typeclick" value="Cash")"), std::string::npos) << types;
    EXPECT_NE(types.find(R"(name="typeclick" value="Card")"), std::string::npos) << types;
    const TTransArray sales = ReadTransArray("DAT");
    ASSERT_EQ(sales.size(), 1u);
    EXPECT_EQ(sales[0].user, "Ann");
    EXPECT_EQ(sales[0].paymentType, "Card");
}

// A phone that goes away in the middle of a payment holds the write token every terminal waits
// for. The sales timer ends the payment wherever the phone left it, although the instance's window
// is never shown: the new lines are discarded, the table is free, and the waiter signs in again.
TEST_F(THandheldPagesTest, APaymentLeftByAPhoneIsEndedByTheSalesTimer)
{
    terminal.Main().PaymentTypes().Add("Card");
    const struct {
        const char* leftAt;
        std::size_t table;
        std::vector<std::string> payment;
    } cases[] = {
        {"the payment type page", 2, {}},
        {"the gratuity page after choosing Cash", 3, {"typeclick=Cash"}},
    };
    for (const auto& left : cases) {
        SCOPED_TRACE(left.leftAt);
        unwound = false;
        // Five minutes of the sales timer are a second here; the script itself gives up after 20 s.
        SetTimerScale(1.0 / 300);
        std::vector<std::function<bool()>> steps{Visit("computerignore=true"), Visit("userid=111", "Table Select"),
                                                 Visit("table=" + std::to_string(left.table + 1)),
                                                 Visit("changetoselectitem=Mains"), Visit("itemadd=Pie", "Sales"),
                                                 Visit("cashupnow=Cash+Up+Now", "Payment Type")};
        for (const std::string& query : left.payment)
            steps.push_back(Visit(query));
        ASSERT_TRUE(RunScript(std::move(steps)));
        // Once the payment has ended, the time-out discards the visit's lines and frees the table.
        EXPECT_TRUE(terminal.WaitUntil(
            [&] { return !terminal.Main().Payment().Running() && Order(left.table).IsFree(); }, 20000));
        EXPECT_FALSE(unwound) << "the payment waited until the script gave up";
        EXPECT_TRUE(Order(left.table).lines.empty());
        SetTimerScale(1.0);
        unwound = false;
        ASSERT_TRUE(RunScript({Visit("computerignore=true"), Visit("userid=111", "Table Select"),
                               Visit("table=" + std::to_string(left.table + 1), "Sales"),
                               Visit("discardchanges=Discard+Changes", "User Login")}));
        EXPECT_FALSE(unwound);
        EXPECT_TRUE(ReadTransArray("DAT").empty());
    }
}

} // namespace
} // namespace zentova
