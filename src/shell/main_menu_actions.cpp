// Module actions and the sales requirement check.
#include "shell/main_menu_actions.h"

#include "shell/module_profile.h"

namespace zentova {

TModuleAction ModuleAction(int module)
{
    // Numbers follow the module profile's order; 6 and any number outside 0..5 open Config.
    switch (module) {
    // Only modules 0 and 1 need users and categories, and their titles head the message of
    // SalesInitProblem.
    case 0: return {TScreenCode::Serv, true, "Cannot Load Server Module", false};
    case 1: return {TScreenCode::Login, true, "Cannot Load Sales Module", false};
    case 2: return {TScreenCode::B, false, "", false};
    case 3: return {TScreenCode::Reptra, false, "", false};
    case 4: return {TScreenCode::Sum, false, "", false};
    // Module 5 is the only one that sets the back screen to the main menu.
    case 5: return {TScreenCode::Omn, false, "", true};
    default: return {TScreenCode::Config, false, "", false};
    }
}

std::string SalesInitProblem(const TSalesInitCounts& counts)
{
    // Users are checked first, so with neither users nor categories only the users message shows.
    if (counts.Users <= 0)
        return "There are no users,\r\n please create one in the Users Master File.";
    // With the menu editor open its blank category counts, so two are needed: one category with
    // the editor open still gives the message.
    if (counts.Categories < (counts.MenuEditorOpen ? 2 : 1))
        return "There are no Sales Item Categories,\r\n please create one in the Sales Items Master File.";
    return {};
}

} // namespace zentova
