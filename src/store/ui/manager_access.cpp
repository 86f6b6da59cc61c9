// The manager prompt, the restricted area and the manager password dialog.
#include "store/ui/manager_access.h"

#include "common/field_list.h"
#include "common/ui/alert_window.h"
#include "common/ui/field_dialog.h"
#include "common/ui/touch_keypad.h"

namespace zentova {

int ShowFormCheck(const TFormCheck& check)
{
    // The returned field is the index the form treats as refused; an accepted check carries -1.
    if (!check.Accepted())
        alertuser(check.text, check.title);
    return check.field;
}

std::optional<std::string> GetManPass(const TUsers& users, QWidget* disablePanel)
{
    // Without a prompt, the first manager's name is returned, so Managers() must hold at least one
    // entry here.
    if (!users.ManagerPromptNeeded())
        return users.Managers().front().name;
    const TTouchGetResult answer = TouchGet("Enter Password", disablePanel, TTouchKeypadOptions::ManagerPassword());
    if (answer.outcome != TTouchOutcome::Ok)
        return std::nullopt;
    // Managers are tried in list order, and the first whose password equals the typed number
    // grants access.
    for (const TUserRecord& manager : users.Managers()) {
        if (answer.number == manager.password)
            return manager.name;
    }
    SMenAlert(kInvalidManagerPassword);
    return std::nullopt;
}

bool CanLeaveMainMenu(TUsers& users, const TSettings& settings, TScreenCode target)
{
    if (!RestrictedAreaAsks(users, settings, target))
        return true;
    TFieldList fields{MaskedField("Manager Password"), {"Proceed", {}}, {"Cancel", {}}};
    // Only field 0, the masked password, is checked. A refusal is shown in the alert window before
    // its index goes back to the form.
    const auto check = [&users](const TFieldList& values) { return ShowFormCheck(ManPassTFC(users, values[0].text)); };
    if (!tinputform("Restricted Area", check, fields))
        return false;
    // The area is unlocked only after an accepted password, so later departures from the main menu
    // do not ask again.
    users.UnlockRestrictedArea();
    return true;
}

bool ChangeManagerPassword(TUsers& users)
{
    // The field starts empty rather than showing the current password in the clear.
    TFieldList fields{PlainField("New Manager\r\nPassword"), {"Change", {}}, {"Don't Change", {}}};
    const auto check = [](const TFieldList& values) { return ShowFormCheck(CheckMPass(values[0].text)); };
    if (!tinputform("Change Manager Password", check, fields))
        return false;
    // The typed text is converted with ManagerPasswordValue, and MSR is written at once, before
    // the screen itself is left.
    users.SetFirstManagerPassword(ManagerPasswordValue(fields[0].text));
    users.SaveMUsers();
    return true;
}

} // namespace zentova
