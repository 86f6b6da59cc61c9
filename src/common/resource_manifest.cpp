// The resource containers and their entries.
#include "common/resource_manifest.h"

#include "common/refc_container.h"
#include "common/text_utils.h"

namespace zentova {

std::string LoadingFrameName(int angle)
{
    // An angle of 15 gives "ap15.bmp".
    return "ap" + std::to_string(angle) + ".bmp";
}

const std::vector<std::string>& ModulePictureNames()
{
    static const std::vector<std::string> names{
        "Network Server.bmp", "Sales.bmp",  "Inventory.bmp",           "Transaction Listings.bmp",
        "Reports.bmp",        "Orders.bmp", "Setup And Master Files.bmp",
    };
    return names;
}

const std::vector<TResourceContainer>& ResourceContainers()
{
    // The lambda builds the list once, on the first call.
    static const std::vector<TResourceContainer> containers = [] {
        std::vector<std::string> frames;
        // 24 frames, for angles 0, 15 and so on up to 345.
        for (int angle = 0; angle < 360; angle += 15)
            frames.push_back(LoadingFrameName(angle));
        // "MenuBuildRes" holds the main-menu picture first, then the seven module pictures in
        // module order.
        std::vector<std::string> menu{"MAINMENU3.bmp"};
        menu.insert(menu.end(), ModulePictureNames().begin(), ModulePictureNames().end());
        // Containers with empty lists name no pictures, so ResourceContainerOf never returns them.
        return std::vector<TResourceContainer>{
            {"LoadingRes", frames},
            {"SalesRes", {"login copy.bmp", "salessidebar.bmp", "midmag.bmp"}},
            {"SetupRes", {"select option.bmp"}},
            {"MenuBuildRes", menu},
            {"AdminRes", {"adminbk.bmp", "racecar.bmp"}},
            {"ListingsRes", {"listings.bmp"}},
            {"ReportsRes", {}},
            {"SMRRes", {}},
            {"BackupRes", {"Backing.bmp", "BackingHL.bmp", "BackupComplete.bmp", "BackupCompleteHL.bmp"}},
            {"NewFormRes", {}},
            {"NewButtonRes", {}},
        };
    }();
    return containers;
}

std::string ResourceContainerOf(const std::string& entry)
{
    // Containers are searched in list order, and the first one naming the entry wins.
    const std::string wanted = LowerCase(entry);
    for (const TResourceContainer& container : ResourceContainers())
        for (const std::string& name : container.entries)
            if (LowerCase(name) == wanted)
                return container.name;
    return {};
}

} // namespace zentova
