// The people of the terminal: the users who sign in at the sales screens and the managers who
// guard the back office, their files USR and MSR, sign-in and the restricted-area unlock. The
// password rules with their messages are in user_checks.h; the screens live in store/ui.
#pragma once

#include "common/date_time.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace zentova {

// A user (password 111..999, digits 1 to 9) or a manager (password 0..9999, 0 = none).
struct TUserRecord {
    std::string name;
    std::uint16_t password = 0;
    // Never stored: set from sign-in until the user leaves the sales screens, here or (through
    // the network) on another terminal.
    bool signedIn = false;
    // Never stored: when the network last spoke of this user.
    TDateTime lastSeen = 0;

    bool operator==(const TUserRecord&) const = default;
};

using TUserList = std::vector<TUserRecord>;

inline constexpr int kNoUser = -1;
inline constexpr const char* kDefaultManagerName = "New User";

// Whether CheckExists skips the user selected on the users screen (the one being edited).
enum class TExclude { None, SelectedUser };

class TUsers {
public:
    // Told whenever a user signs in or out on this terminal, so that the other terminals learn
    // of it; the network connects it.
    using TSignInHook = std::function<void(const TUserRecord& user)>;
    // Draws one digit 1..8 for generated passwords; tests may fix the draws.
    using TDigitSource = std::function<int()>;

    TUsers();

    const TUserList& Users() const { return m_users; }
    const TUserList& Managers() const { return m_managers; }

    // Appends the records of the users file (code "USR" or a working copy) to the list; a missing
    // file leaves the list as it is. Every signed-in flag is cleared and there is no current user.
    // A truncated record raises EInOutError and leaves the list untouched.
    void LoadUsers(const std::string& code = "USR");
    void SaveUsers(const std::string& code = "USR") const;
    // Empties the user list (before loading it again): nobody selected, nobody current.
    void ClearUsers();
    // Replaces the managers with those of MSR, or with the one manager "New User" without a
    // password when the file is missing or empty; the first manager is selected.
    void LoadMUsers();
    void SaveMUsers() const;
    // Clears every signed-in flag (the network server screen closing).
    void LogoutUsers();

    // The users screen's selection; kNoUser for none. Out-of-range indexes select nobody.
    int SelectedUser() const { return m_selectedUser; }
    void SelectUser(int index);
    int SelectedManager() const { return m_selectedManager; }

    // True when another user (every user, or every user but the selected one) or any manager
    // has this password.
    bool CheckExists(int password, TExclude exclude) const;
    // A free password whose three digits are each 1..8, or 0 when every such password is taken.
    int Generate() const;
    void SetDigitSource(TDigitSource source) { m_digitSource = std::move(source); }

    // Whether a user other than `except`, or any manager, has this name, ignoring case.
    bool NameExists(const std::string& name, int except = kNoUser) const;
    // "New User " + (k + 1), where k is the largest n of the names that read "NEW USER " + n in
    // capitals (0 when none).
    std::string ProvisionalName() const;
    // Appends a user with the provisional name and a generated password, selects it, returns it.
    int AddProvisionalUser();
    // Changes the selected user (nothing when none is selected).
    void SetSelectedName(const std::string& name);
    void SetSelectedPassword(std::uint16_t password);
    // Removes the selected user; the selection moves to the last user if it fell off the end.
    void DeleteSelectedUser();

    // The first user / manager with this password; kNoUser when none.
    int FindUserByPassword(int password) const;
    int FindManagerByPassword(int password) const;

    int CurrentUser() const { return m_currentUser; }
    void SetSignInHook(TSignInHook hook) { m_signInHook = std::move(hook); }
    // This terminal's sign-in: the user becomes current and signed in; the hook is told.
    void SignIn(int index);
    // Leaving the table or sales screens for sign-in: the current user is no longer signed in;
    // the hook is told.
    void SignOutCurrentUser();
    // What another terminal reported about a user (no hook: the news came from the network).
    void SetSignedIn(int index, bool signedIn);
    void SetLastSeen(int index, TDateTime when);

    // The first manager's password, the one the security screen edits and the restricted area
    // compares with.
    std::uint16_t FirstManagerPassword() const { return m_managers.front().password; }
    void SetFirstManagerPassword(std::uint16_t password);
    void SetFirstManagerName(const std::string& name);
    // The manager prompt is skipped when the only manager has no password.
    bool ManagerPromptNeeded() const;

    // The restricted area of the main menu, once opened, stays open until the program ends.
    bool RestrictedAreaUnlocked() const { return m_restrictedAreaUnlocked; }
    void UnlockRestrictedArea() { m_restrictedAreaUnlocked = true; }

private:
    bool ValidUser(int index) const { return index >= 0 && index < static_cast<int>(m_users.size()); }
    bool AnyGeneratedPasswordFree() const;

    TUserList m_users;
    TUserList m_managers;
    int m_selectedUser = kNoUser;
    int m_selectedManager = 0;
    int m_currentUser = kNoUser;
    bool m_restrictedAreaUnlocked = false;
    TSignInHook m_signInHook;
    TDigitSource m_digitSource;
};

} // namespace zentova
