// The store's currency symbol shown on the payment keypads: where it comes from, the manager's
// own choice kept in "currency.cfg" of the data folder, and the "Change Currency Symbol" dialog's
// fields and check. Showing it is the keypad's business.
#pragma once

#include "common/field_list.h"
#include "store/user_checks.h"

#include <string>

namespace zentova {

inline constexpr const char* kCurrencySymbolFile = "currency.cfg";
inline constexpr const char* kCurrencySymbolTitle = "Change Currency Symbol";
inline constexpr char kFallbackCurrencySymbol = '$';

// One character: the locale's symbol when it has one, else the manager's choice, else the first
// letter of the locale's currency code, else "$".
char ChooseCurrencySymbol(const std::string& localeSymbol, const std::string& chosen, const std::string& localeCode);

// The manager's choice (its first character), empty when none was made.
std::string LoadCurrencySymbolChoice(const std::string& path);
// Stores a choice; an empty one removes the file.
void SaveCurrencySymbolChoice(const std::string& path, const std::string& symbol);

// The field "Currency Symbol" holding the current one, then "Change" and "Don't Change".
TFieldList CurrencySymbolFields(char current);
// Accepted when exactly one printable character other than a digit, a space, "%" or the
// decimal separator was typed (those keys mean something else on the keypad).
TFormCheck CheckCurrencySymbol(const std::string& text);

} // namespace zentova
