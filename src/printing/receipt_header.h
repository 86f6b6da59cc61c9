// The receipt header: two lines kept as one text, each ended by a line break.
#pragma once

#include "store/settings_screens.h"

#include <string>

namespace zentova {

inline constexpr const char* kDefaultHeaderLine1 = "No Store Name";
inline constexpr const char* kDefaultHeaderLine2 = "Cash Receipt";

// The first two lines of a header text (lines end with CR LF, LF or CR; a last line needs no
// break). A line that is missing altogether takes its default; a line that is present but
// empty stays empty.
THeaderLines BreakReceiptHeader(const std::string& header);

// line 1 + CR LF + line 2 + CR LF.
std::string MakeReceiptHeader(const std::string& line1, const std::string& line2);

} // namespace zentova
