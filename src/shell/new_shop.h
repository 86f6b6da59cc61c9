// A shop without data and what its first start writes into the data folder: the sample
// restaurant, by the program folder's sample-shop tool, or an empty shop's first manager. The
// dialogs that ask are in shell/ui/first_start.h.
#pragma once

#include "store/user_checks.h"

#include <cstdint>
#include <string>

namespace zentova {

// The tool beside the program that writes the sample restaurant.
inline constexpr const char* kSampleShopProgram = "sampleshop";

// True when the current data folder holds none of the shop's own files: settings, sales menus,
// users and managers, stock, sales.
bool IsNewShop();

struct TSampleShopRun {
    bool written = false;
    std::string output; // the tool's words: who signs in with which PIN, or why it failed
};

// Runs the program folder's sample-shop tool on the current data folder and waits for it.
TSampleShopRun WriteSampleRestaurant(const std::string& programDir);

// The first-manager form: a name (field 0) and a password (field 1). An empty shop's manager
// needs one, or the back office would be open to everybody.
TFormCheck FirstManagerCheck(const std::string& name, const std::string& password);

// Makes the one manager of an empty shop, with this name and password, and has the main menu ask
// for that password before the back office is opened (MSR and CFG are written).
void CreateFirstManager(const std::string& name, std::uint16_t password);

} // namespace zentova
