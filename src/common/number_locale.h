// The locale facts that number texts depend on: the decimal separator and the currency symbol.
// Both come from the system locale on first use; settings and tests may replace them.
#pragma once

#include <string>

namespace zentova {

// The separator shown and typed between whole and decimal digits ("." or "," ...).
char DecimalSeparator();
void SetDecimalSeparator(char separator);

// The locale's currency symbol as single-byte text; empty when the locale names none.
std::string CurrencySymbol();
void SetCurrencySymbol(const std::string& symbol);

// Sets the separator (and optionally the symbol) while it lives, then restores the previous ones.
class TNumberLocaleGuard {
public:
    explicit TNumberLocaleGuard(char decimalSeparator);
    TNumberLocaleGuard(char decimalSeparator, const std::string& currencySymbol);
    ~TNumberLocaleGuard();
    TNumberLocaleGuard(const TNumberLocaleGuard&) = delete;
    TNumberLocaleGuard& operator=(const TNumberLocaleGuard&) = delete;

private:
    char m_previousSeparator;
    std::string m_previousSymbol;
};

} // namespace zentova
