// Where each printer role's kitchen tickets go: on paper, on the kitchen display, or both. Kept
// in "kitchen_display_roles.cfg" of the data folder, apart from the printer files so that their
// layouts stay as they are. A role not named there prints, as before the display existed.
#pragma once

#include "printing/kitchen_output.h"

#include <functional>
#include <map>
#include <string>

namespace zentova {

inline constexpr const char* kKitchenDisplayModesFile = "kitchen_display_roles.cfg";

class TKitchenDisplayModes {
public:
    // Reads the file (missing, or a line that does not read: that role prints).
    explicit TKitchenDisplayModes(std::string path);

    TKitchenOutput Output(const std::string& role) const;
    // Sets the role's output and saves the file.
    void SetOutput(const std::string& role, TKitchenOutput output);
    const std::map<std::string, TKitchenOutput>& Outputs() const { return m_outputs; }
    // Whether any role goes to the display.
    bool AnyDisplayed() const;
    // Called after every SetOutput that saved (the pages follow the roles at once).
    void SetChanged(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    const std::string m_path;
    std::function<void()> m_changed;
    std::map<std::string, TKitchenOutput> m_outputs;
};

} // namespace zentova
