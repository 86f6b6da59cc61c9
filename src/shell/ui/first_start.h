// The installation's first start, before the main window: the owner chooses the modules, and a
// terminal that keeps its own data on an empty data folder starts a new shop, with the sample
// restaurant or empty with its first manager. The program then goes straight on.
#pragma once

#include "shell/run_mode.h"

#include <string>

namespace zentova {

inline constexpr const char* kNewShopTitle = "New Shop";
inline constexpr const char* kSampleShopChoice = "Start with the sample restaurant";
inline constexpr const char* kEmptyShopChoice = "Start an empty shop";

// Asks for the modules (the module profile is missing); then, for a server or standalone
// terminal whose data folder holds nothing yet, offers the new shop. False when the owner
// cancelled either: the program ends, nothing of this start stays, and the next start asks again.
bool RunFirstStart(const TRunMode& mode, const std::string& programDir);

// "Start with the sample restaurant" writes it and tells who signs in with which PIN; "Start an
// empty shop" asks for the first manager and tells where to begin. False when the owner closed
// the choice (nothing was written).
bool OfferNewShop(const std::string& programDir);

} // namespace zentova
