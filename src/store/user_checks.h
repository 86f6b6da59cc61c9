// The checks of the users' and managers' password and name fields: which field of a form is wrong
// and what the user is told. The dialogs show the text; these only decide.
#pragma once

#include "common/screen_code.h"
#include "store/settings.h"
#include "store/users.h"

#include <string>

namespace zentova {

inline constexpr const char* kFormErrorTitle = "Form Error";
inline constexpr const char* kInvalidManagerPassword = "Invalid Manager Password";

// The verdict of a check: the index of the first wrong field (-1 when all are right) and the
// message for it.
struct TFormCheck {
    int field = -1;
    std::string text;
    std::string title;

    bool Accepted() const { return field < 0; }
    bool operator==(const TFormCheck&) const = default;
};

// A user's password: three digits 1..9 that nobody else has. `field` is the index reported.
// Every refusal but the empty one suggests a generated password. `exclude` says whether the user
// selected on the users screen (the one being changed) may keep the password they have.
TFormCheck PassCheck(const TUsers& users, const std::string& password, TExclude exclude = TExclude::SelectedUser,
                     int field = 0);
// A user's name: not empty and nobody else's, ignoring case. `except` is the user being renamed.
TFormCheck UserNameCheck(const TUsers& users, const std::string& name, int except = kNoUser, int field = 0);
// The "New User" form: the name (field 0), then the password (field 1), which nobody may have.
TFormCheck UsrAddCheck(const TUsers& users, const std::string& name, const std::string& password);
// A new manager password: up to four digits, not all zeros; empty means no password.
TFormCheck CheckMPass(const std::string& password);
// The manager password of the restricted area, compared with the first manager's.
TFormCheck ManPassTFC(const TUsers& users, const std::string& password);

// The number a new manager password field stands for (0 for empty); call after CheckMPass.
std::uint16_t ManagerPasswordValue(const std::string& password);

// Whether leaving the main menu for `target` must ask for the manager password: never for the
// sign-in screen, the exit or the network server screen, on a client terminal, while the first
// manager has no password or start-up protection is off, or once the area was opened in this run.
bool RestrictedAreaAsks(const TUsers& users, const TSettings& settings, TScreenCode target);

} // namespace zentova
