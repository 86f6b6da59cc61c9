// The password and name rules of users and managers with their messages.
#include "store/user_checks.h"

#include "common/exception.h"
#include "common/number_text.h"

#include <algorithm>

namespace zentova {

namespace {

// A field of 0 or more makes this a refusal, since Accepted holds only for a negative field.
TFormCheck Refuse(int field, std::string text)
{
    return {field, std::move(text), kFormErrorTitle};
}

TFormCheck RefusePassword(const TUsers& users, int field, const std::string& text)
{
    // The suggestion follows the reason on its own line, e.g. the length message, CRLF, then a
    // number such as 415.
    std::string message = text;
    // With every generated password taken there is nothing to suggest.
    if (const int suggestion = users.Generate(); suggestion != 0)
        message += "\r\nIf you want, you can use this randomly generated password: " + std::to_string(suggestion);
    return Refuse(field, message);
}

// A typed number, or none when it does not fit in 64 bits.
std::optional<std::int64_t> ReadNumber(const std::string& text)
{
    // The EConvertError of StrToInteger becomes no value, so text that is no 64-bit number is
    // handled like any wrong value.
    try {
        return StrToInteger(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

} // namespace

TFormCheck PassCheck(const TUsers& users, const std::string& password, TExclude exclude, int field)
{
    if (password.empty())
        return Refuse(field, "Please enter a value for field 'Password'.");
    // Order matters: only three characters, all 1..9, reach std::stoi, which then always gives
    // 111..999; '0123' fails here on length, '1a3' at the digit test.
    if (password.size() != 3)
        return RefusePassword(users, field, "Error in field 'Password', password must be three digits in length.");
    if (!std::all_of(password.begin(), password.end(), [](char c) { return c >= '1' && c <= '9'; }))
        return RefusePassword(users, field, "Error in field 'Password', digits in password must be between 1 and 9.");
    // With the default exclude the selected user may keep their own password; managers' passwords
    // always count as taken.
    if (users.CheckExists(std::stoi(password), exclude))
        return RefusePassword(users, field,
                              "Error in field 'Password', this user password has been used before - please choose "
                              "another unique password for this user.");
    return {};
}

TFormCheck UserNameCheck(const TUsers& users, const std::string& name, int except, int field)
{
    if (name.empty())
        return Refuse(field, "Please enter a value for field 'Name'.");
    // Case is ignored and managers count too, so 'new user' is refused while a manager is named
    // 'New User'.
    if (users.NameExists(name, except))
        return Refuse(field, "Error in field 'Name', this user name has been used before - please choose another "
                             "unique name for this user.");
    return {};
}

TFormCheck UsrAddCheck(const TUsers& users, const std::string& name, const std::string& password)
{
    if (TFormCheck check = UserNameCheck(users, name); !check.Accepted())
        return check;
    // The new user must not share a password with anyone, the selected user included.
    return PassCheck(users, password, TExclude::None, 1);
}

TFormCheck CheckMPass(const std::string& password)
{
    // Length comes first: '12345' is refused at once, '' means no password, '0000' reads as 0 and
    // is refused, and '-5' (two characters) reaches the sign test.
    if (password.size() >= 5)
        return Refuse(0, "Field 'new manager password' must have a maximum of 4 digits.");
    if (password.empty())
        return {};
    const std::int64_t value = StrToInteger(password);
    if (value == 0)
        return Refuse(0, "Field 'new manager password' cannot consist entirely of zeroes.");
    // A stored password is an unsigned word: "-5" must not become 65531.
    if (value < 0)
        return Refuse(0, "Field 'new manager password' cannot be negative.");
    return {};
}

std::uint16_t ManagerPasswordValue(const std::string& password)
{
    const std::optional<std::int64_t> value = ReadNumber(password);
    // Text that is no number, or any value outside 1..9999, gives 0, the value of a manager
    // without a password; '0042' gives 42.
    return value && *value > 0 && *value <= 9999 ? static_cast<std::uint16_t>(*value) : 0;
}

TFormCheck ManPassTFC(const TUsers& users, const std::string& password)
{
    if (password.empty())
        return Refuse(0, "Please enter a value for field 'manager password'.");
    const std::optional<std::int64_t> value = ReadNumber(password);
    if (!value || *value != users.FirstManagerPassword())
        return Refuse(0, kInvalidManagerPassword);
    return {};
}

bool RestrictedAreaAsks(const TUsers& users, const TSettings& settings, TScreenCode target)
{
    const bool freeTarget =
        target == TScreenCode::Login || target == TScreenCode::Void || target == TScreenCode::Serv;
    // All five conditions must hold to ask; on a client terminal, or after UnlockRestrictedArea in
    // this run, no target asks.
    return !freeTarget && settings.Role() != TTerminalRole::Client &&
           users.FirstManagerPassword() != 0 && settings.Record().startupPasswordProtection &&
           !users.RestrictedAreaUnlocked();
}

} // namespace zentova
