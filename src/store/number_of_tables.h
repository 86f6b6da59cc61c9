// "Change Number Of Tables": the dialog's fields and the check of what was typed. Applying an
// accepted number is TSettings::ApplyNumberOfTables.
#pragma once

#include "common/field_list.h"
#include "store/user_checks.h"

#include <cstdint>
#include <string>

namespace zentova {

inline constexpr const char* kNumberOfTablesTitle = "Change Number Of Tables";
inline constexpr int kMaxTables = 250;

// The field "Number Of Tables" holding the current number, then the buttons "Change" and
// "Don't Change".
TFieldList NumberOfTablesFields(std::uint8_t current);

// Accepted when the text is a number of tables from 1 to 250.
TFormCheck CheckNumberOfTables(const std::string& text);

// The number an accepted text stands for, cut to the byte the settings file stores.
std::uint8_t NumberOfTablesFromText(const std::string& text);

} // namespace zentova
