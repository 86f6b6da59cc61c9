// The screens of the terminal as byte codes, with the names the activity log uses. Which
// screen shows what, and how the program moves between them, is the shell's screen flow.
#pragma once

#include <cstdint>

namespace zentova {

enum class TScreenCode : std::uint8_t {
    Main = 0,
    Sales = 1,
    View = 2,
    Config = 3,
    MEdit = 4,
    Login = 5,
    Table = 6,
    SEdit = 7,
    User = 8,
    Export = 9,
    Sum = 10,
    B = 11,
    Pr = 12,
    Serv = 13,
    VDC = 14,
    Splash = 15,
    F = 16,
    IForm = 17, // never changed to: the current code while a field dialog is open
    Void = 18,  // the state before the first screen and the target of the orderly exit
    None = 19,
    Report = 20,
    Reptra = 21,
    Print = 22,
    RGen = 23,
    DefParam = 24, // as an argument of SetBack: the current screen
    Sup = 25,
    Ord = 26,
    Omn = 27,
    SDT = 28,
    Sec = 29,
    CName = 30,
    VAT = 31,
    CDisp = 32,
};

inline constexpr int kScreenCodeCount = 33;

// "Main", "Sales" ... ; "Unknown" for a byte beyond the table.
const char* ScreenName(TScreenCode code);

constexpr int ScreenIndex(TScreenCode code) { return static_cast<int>(code); }

} // namespace zentova
