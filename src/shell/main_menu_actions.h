// What the main menu's module buttons do, and the check that the sales and server modules have
// what they need (users and sales item categories).
#pragma once

#include "common/screen_code.h"

#include <string>

namespace zentova {

struct TModuleAction {
    TScreenCode Target = TScreenCode::Main;
    // The module needs users and categories; the title of its message.
    bool NeedsSalesInit = false;
    const char* Title = "";
    // The back screen becomes the main menu before the change.
    bool BackToMain = false;
};

// The action of module 0..6 in the module profile's order.
TModuleAction ModuleAction(int module);

// The counts CheckSalesInit looks at.
struct TSalesInitCounts {
    int Users = 0;
    int Categories = 0;
    // The menu editor holds a blank category while it is open.
    bool MenuEditorOpen = false;
};

// The message of CheckSalesInit (shown with the module's title), or empty when the module may
// open.
std::string SalesInitProblem(const TSalesInitCounts& counts);

} // namespace zentova
