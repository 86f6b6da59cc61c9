// The table-selection screen in the running terminal: pages of tables, colours by owner, opening
// a table for the sale screen, "No Change" and the table timer.
#include "sales_road.h"

#include "sales/tables.h"
#include "sales/ui/table_screen.h"
#include "store/settings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace zentova {
namespace {

using testing::SignInToTables;
using testing::TTerminalFixture;
using testing::TTerminalSetup;
using testing::UsersFile;

// Stands in for the sale screen: it only records that it was entered.
class TSaleScreenProbe : public TScreen {
public:
    TSaleScreenProbe() : TScreen(TScreenCode::Sales) {}
    void Enter(TScreenCode) override { ++entered; }
    int entered = 0;
};

TTerminalSetup TwoUsers()
{
    return TTerminalSetup().WithData("USR", UsersFile({{"Ann", 111}, {"Bob", 222}}));
}

bool Parked(const QWidget* button) { return button->y() == kParkedTop; }

TEST(TableScreenTest, FortyTablesPageThirtyFourAtATime)
{
    TTerminalFixture terminal(TwoUsers());
    terminal.Main().Settings().ApplyNumberOfTables(40);
    ASSERT_TRUE(SignInToTables(terminal, 0));
    ASSERT_EQ(terminal.Screen(), TScreenCode::Table);
    TTableScreen& screen = terminal.Main().TableScreen();
    EXPECT_EQ(screen.TitleLabel()->text(), "SELECT TABLE: ANN");
    EXPECT_TRUE(screen.Panel()->isVisible());

    auto* previous = terminal.Find<QPushButton>("tabprevbtn");
    auto* next = terminal.Find<QPushButton>("tabnextbtn");
    ASSERT_TRUE(previous && next);
    EXPECT_FALSE(previous->isVisible());
    EXPECT_TRUE(next->isVisible());
    EXPECT_EQ(screen.TableButton(0)->geometry(), QRect(20, 60, 49, 49));
    EXPECT_EQ(screen.TableButton(0)->text(), "1");
    EXPECT_FALSE(Parked(screen.TableButton(33)));
    EXPECT_TRUE(Parked(screen.TableButton(34)));
    EXPECT_TRUE(Parked(screen.TableButton(39)));

    terminal.Press("tabnextbtn");
    EXPECT_TRUE(previous->isVisible());
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(Parked(screen.TableButton(33)));
    // Table 35 takes the third place of the first row, after "Previous Page".
    EXPECT_EQ(screen.TableButton(34)->geometry(), QRect(20 + 2 * 69, 60, 49, 49));
    EXPECT_EQ(screen.TableButton(34)->text(), "35");
    EXPECT_FALSE(Parked(screen.TableButton(39)));

    terminal.Press("tabprevbtn");
    EXPECT_EQ(screen.Page().start, 0u);
    EXPECT_FALSE(Parked(screen.TableButton(0)));
    EXPECT_TRUE(Parked(screen.TableButton(34)));
}

TEST(TableScreenTest, TablesAreColouredByOwnerAndAGreyTableCannotBeOpened)
{
    TTerminalFixture terminal(TwoUsers());
    terminal.Main().Settings().ApplyNumberOfTables(6);
    auto probe = std::make_unique<TSaleScreenProbe>();
    TSaleScreenProbe& sales = *probe;
    terminal.Flow().Register(std::move(probe));
    TTables& tables = terminal.Main().Tables();
    // Bob has table 3 open, Ann table 5.
    tables.EditOrder(2).owner = 1;
    tables.EditOrder(4).owner = 0;
    ASSERT_TRUE(SignInToTables(terminal, 0));
    TTableScreen& screen = terminal.Main().TableScreen();
    EXPECT_EQ(screen.ColourOf(2), TTableColour::Grey);
    EXPECT_EQ(screen.ColourOf(4), TTableColour::Blue);
    EXPECT_EQ(screen.ColourOf(0), TTableColour::Normal);

    terminal.Press("tabtable3btn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Table);
    EXPECT_EQ(tables.Order(2).owner, 1);
    EXPECT_EQ(sales.entered, 0);

    terminal.Press("tabtable6btn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Sales);
    EXPECT_EQ(sales.entered, 1);
    EXPECT_EQ(tables.CurrentIndex(), 5u);
    EXPECT_EQ(tables.Order(5).owner, 0);
    // The colours are reset once the screen is left.
    EXPECT_EQ(screen.ColourOf(2), TTableColour::Normal);
    EXPECT_FALSE(screen.Panel()->isVisible());
    // Still signed in: the sale screen ends the sign-in.
    EXPECT_TRUE(terminal.Main().Users().Users()[0].signedIn);
}

TEST(TableScreenTest, NoChangeAndTheTableTimerReturnToSignInAndEndTheSignIn)
{
    TTerminalFixture terminal(TwoUsers().WithTimerScale(0.001));
    ASSERT_TRUE(SignInToTables(terminal, 1));
    EXPECT_TRUE(terminal.Main().Users().Users()[1].signedIn);
    terminal.Press("tabnochangebtn");
    EXPECT_EQ(terminal.Screen(), TScreenCode::Login);
    EXPECT_FALSE(terminal.Main().Users().Users()[1].signedIn);

    // Five minutes (300 ms at this scale) without a choice go back to sign-in.
    ASSERT_TRUE(SignInToTables(terminal, 1));
    EXPECT_TRUE(terminal.Main().TableScreen().TableTimer().isActive());
    EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Screen() == TScreenCode::Login; }));
    EXPECT_FALSE(terminal.Main().Users().Users()[1].signedIn);
    EXPECT_FALSE(terminal.Main().TableScreen().TableTimer().isActive());
}

} // namespace
} // namespace zentova
