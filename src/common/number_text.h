// The tolerant readers of typed numbers and the fixed number formats shown to the user.
// Rounding itself lives in rounding.h; the locale's separator in number_locale.h.
#pragma once

#include <cstdint>
#include <string>

namespace zentova {

// Reads whatever is in a box as a whole number: from the first "-" on, only digits and that
// "-" count (12-3 reads -3, 1 234 reads 1234, text without digits reads 0). A value beyond
// 64 bits raises EConvertError.
std::int64_t StrToInteger(const std::string& text);

// Reads whatever is in a box as a decimal number; both the locale's separator and "." count as
// the decimal point, and only the last one is kept (12.3.4 reads 123.4). A value beyond the
// range of a double raises EConvertError.
double StrToDouble(const std::string& text);

// Exactly two decimals with the locale's separator and no thousands separator ("12.50").
std::string DoubleToStr(double x);

// Money as the staff see it: the whole cents that DoubleToStr shows for x (2.675 is 268, -0.004
// is 0). Typed and computed amounts are compared, added and stored in these cents, never as the
// unrounded doubles. A non-finite x counts 0; an amount beyond 64 bits of cents raises
// EConvertError.
std::int64_t ShownCents(double x);
// The cents as an amount (the double nearest to cents / 100), which shows and reads back as
// those same cents.
double CentsToMoney(std::int64_t cents);
// x rounded to the cents it shows: CentsToMoney(ShownCents(x)).
double ShownMoney(double x);

// Rounded to 5 decimals, then up to 15 significant digits without trailing zeros ("12.5").
std::string FDToStr(double x);
std::string Double5ToStr(double x);

// An order number packed as 256 * order + ticket shows as "order/ticket"; -1 as "CANCELLATION".
std::string OrdDatToStr(std::int32_t number);

} // namespace zentova
