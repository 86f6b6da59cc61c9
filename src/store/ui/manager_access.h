// The manager checks that guard the back office: the manager prompt on the touch keypad, the
// restricted area of the main menu, and changing the first manager's password. The rules and
// messages are the domain's (store/user_checks.h); these show them.
#pragma once

#include "store/settings.h"
#include "store/user_checks.h"
#include "store/users.h"

#include <optional>
#include <string>

class QWidget;

namespace zentova {

// Shows a refused check in the alert window; returns the field index (-1 when accepted).
int ShowFormCheck(const TFormCheck& check);

// The manager prompt: the name of the manager it grants access to, or none. Skipped when the
// only manager has no password; otherwise the keypad asks "Enter Password" with `disablePanel`
// disabled. A number that matches no manager shows "Invalid Manager Password" as a sales alert;
// cancelling is refused without a word.
std::optional<std::string> GetManPass(const TUsers& users, QWidget* disablePanel);

// Before the main menu is left for another screen: asks "Restricted Area" for the first
// manager's password when the area is guarded and still locked; true when the way is open.
bool CanLeaveMainMenu(TUsers& users, const TSettings& settings, TScreenCode target);

// "Change Manager Password": asks for the first manager's new password (empty: none) and, when
// accepted, stores it and saves MSR. True when it was changed.
bool ChangeManagerPassword(TUsers& users);

} // namespace zentova
