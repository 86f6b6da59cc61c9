// The waiter's road in a running terminal: users to sign in with, and the steps from the main
// menu to the table-selection screen, shared by the tests of the sales screens.
#pragma once

#include "terminal_fixture.h"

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
