// The sign-in pad's entry.
#include "store/sign_in_entry.h"

namespace zentova {

TSignInResult TSignInEntry::PressDigit(int digit)
{
    // Digits outside 1 to 9, and presses once the entry is full, change nothing; the entry is
    // checked only when it reaches kSignInPasswordLength digits.
    if (digit < 1 || digit > 9 || m_entry.size() >= kSignInPasswordLength)
        return {};
    m_entry += static_cast<char>('0' + digit);
    if (m_entry.size() < kSignInPasswordLength)
        return {};
    const int index = m_users.FindUserByPassword(std::stoi(m_entry));
    // The entry is cleared before any outcome is returned, so every full entry starts fresh.
    m_entry.clear();
    if (index == kNoUser)
        return {TSignInOutcome::InvalidPassword, "Invalid User Password", kNoUser};
    const TUserRecord& user = m_users.Users()[index];
    if (user.signedIn)
        return {TSignInOutcome::AlreadySignedIn, "User " + user.name + " Already Logged In", index};
    m_users.SignIn(index);
    return {TSignInOutcome::SignedIn, {}, index};
}

} // namespace zentova
