// What the sign-in pad does with the digits typed on it: the entry, the look-up of the user and
// the sign-in. The pad's buttons, clock and idle timer are the sign-in panel's (store/ui).
#pragma once

#include "store/users.h"

#include <string>

namespace zentova {

enum class TSignInOutcome {
    Waiting,         // fewer than three digits so far
    InvalidPassword, // nobody has it; the entry was cleared
    AlreadySignedIn, // the user is signed in here or on another terminal; the entry was cleared
    SignedIn,        // the user is now current and signed in
};

struct TSignInResult {
    TSignInOutcome outcome = TSignInOutcome::Waiting;
    // The sales alert to show, if any.
    std::string message;
    int user = kNoUser;
};

inline constexpr int kSignInPasswordLength = 3;

class TSignInEntry {
public:
    explicit TSignInEntry(TUsers& users) : m_users(users) {}

    // A digit 1..9 of the pad; anything else is ignored.
    TSignInResult PressDigit(int digit);
    void Clear() { m_entry.clear(); }

    const std::string& Text() const { return m_entry; }
    // "#" for each digit typed.
    std::string DisplayText() const { return std::string(m_entry.size(), '#'); }

private:
    TUsers& m_users;
    std::string m_entry;
};

} // namespace zentova
