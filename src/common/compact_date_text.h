// The compact date and time texts used in file and folder names: Y2005-M3-D7, H9-N5-S0-O40,
// numbers without leading zeros and a separator of the caller's choice between the fields.
#pragma once

#include "common/date_time.h"

#include <string>

namespace zentova {

// "Y" year sep "M" month sep "D" day; "NODATE" when the value's whole part is -1.
std::string UniDateToStr(TDateTime value, const std::string& separator = "");
// "H" hour sep "N" minute sep "S" second sep "O" millisecond; "NOTIME" when the value rounds to -1.
std::string UniTimeToStr(TDateTime value, const std::string& separator = "");
// The date, the separator, the time (Y2026M3D7H9N5S0O40 with no separator).
std::string UniDateTimeToStr(TDateTime value, const std::string& separator = "");

// Readers: each field is the digits after the first occurrence of its letter, in any case. A
// text containing "NODATE" (or "NOTIME", as written for no value) reads as -1; a missing field
// or an impossible date raises EConvertError "Uni-Date/Time format bad.".
TDateTime StrToUniDate(const std::string& text);
TDateTime StrToUniTime(const std::string& text);
TDateTime StrToUniDateTime(const std::string& text);

} // namespace zentova
