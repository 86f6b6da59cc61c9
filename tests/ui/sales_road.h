// The waiter's road in a running terminal: users to sign in with, and the steps from the main
// menu to the table-selection screen, shared by the tests of the sales screens.
#pragma once

#include "terminal_fixture.h"

#include "sales/sales_state.h"
#include "shell/screen_flow.h"
#include "shell/ui/main_window.h"
#include "store/users.h"

#include <string>
#include <utility>
#include <vector>

namespace zentova::testing {

// A users file: name string/1 and a little-endian password word per user.
inline std::string UsersFile(const std::vector<std::pair<std::string, int>>& users)
{
    std::string bytes;
    for (const auto& [name, password] : users) {
        bytes += static_cast<char>(name.size());
        bytes += name;
        bytes += static_cast<char>(password & 0xFF);
        bytes += static_cast<char>(password >> 8);
    }
    return bytes;
}

// A small menu: Mains (printer group 0) with a burger that opens the Toppings extras (group 1)
// and a pie, Drinks (group 2) with a cola, and the Toppings cheese and bacon.
inline void AddBurgerMenu(tsmen& sales)
{
    sales.AddMenu("Mains", TCategoryKind::Normal, 0);
    sales.AddMenu("Drinks", TCategoryKind::Normal, 2);
    sales.AddMenu("Toppings", TCategoryKind::Extras, 1);
    sales.AddItem(0, {9.5, "Burger", {}, "Toppings (Extras Category)"});
    sales.AddItem(0, {8, "Pie", {}, "None"});
    sales.AddItem(1, {2, "Cola", {}, "None"});
    sales.AddItem(2, {0.5, "Cheese", {}, "None"});
    sales.AddItem(2, {0.75, "Bacon", {}, "None"});
}

// Signs `user` in as the sign-in pad would and goes on to the table-selection screen.
inline bool SignInToTables(TTerminalFixture& terminal, int user)
{
    if (terminal.Screen() != TScreenCode::Login && !terminal.Main().ChangeScreen(TScreenCode::Login))
        return false;
    // Coming back to sign-in locks screen changes for a moment; a waiter signs in after it.
    if (!terminal.WaitUntil([&] { return !terminal.Flow().ChangeLocked(); }))
        return false;
    terminal.Main().Users().SignIn(user);
    return terminal.Main().ChangeScreen(TScreenCode::Table);
}

} // namespace zentova::testing
