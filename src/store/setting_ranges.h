// The settings values the program can only use within a range: the checks of what a settings
// file brings in (brought into range, with a message for the staff) and of the VAT rate typed on
// the VAT screen. The settings themselves are settings_record.h.
#pragma once

#include "store/settings_record.h"

#include <optional>
#include <string>
#include <vector>

namespace zentova {

inline constexpr const char* kNegativeVatRate = "The VAT rate cannot be negative.";

// The refusal of a VAT rate typed on the VAT screen; none when the rate can be used.
std::optional<std::string> CheckVatRate(double ratePercent);

// Brings the values of a settings record read from a file into their ranges: a rounding choice
// the receipts do not know becomes "Don't Round", a negative VAT rate becomes 0. Returns one
// message per value changed, saying what was found and what is used instead.
std::vector<std::string> ClampSettingRanges(TSettingsRecord& record);

} // namespace zentova
