// The fixed order in which start-up loads the data. Each subsystem plugs its loader into its
// step; the steps run in this order whatever the order of plugging.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zentova {

enum class TLoadStep {
    FadeSpeed,        // PER
    Settings,         // CFG, then the main-window colour from it
    Printers,         // the printers list
    ServerFlagLock,   // the lock of the network server's start-failure flag
    SalesMenus,       // SET at the newest version
    Orders,           // the empty order list
    Receipt,          // RCJ: a receipt of goods the program stopped in, settled before any file of it is read
    Stock,            // SCN and its lists
    UsersAndManagers, // USR, MSR
    TransactionFiles, // DAT, RCV, PHF, SPT, then the ERA and ERB markers
    Suppliers,        // SDF
    PaymentTypes,     // PAY
};

class TDataLoadOrder {
public:
    // Adds a loader to a step; loaders of one step run in the order they were plugged.
    void Plug(TLoadStep step, std::string name, std::function<void()> load);
    // Runs every loader in step order; `beforeEach` runs before each one (it keeps the window
    // system responsive). An error of a loader goes out of Run.
    void Run(const std::function<void()>& beforeEach = {}) const;
    // The loader names in the order Run calls them.
    std::vector<std::string> Names() const;

private:
    struct TLoader {
        TLoadStep Step;
        std::string Name;
        std::function<void()> Load;
    };
    std::vector<const TLoader*> Ordered() const;

    std::vector<TLoader> m_loaders;
};

} // namespace zentova
