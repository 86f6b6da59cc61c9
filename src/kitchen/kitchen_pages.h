// The kitchen display's pages: the index of printer roles, a role's page and the cards part that
// a waiting display is sent. Plain page texts from the cards; every text from the menu and the
// staff is escaped. Who may bump and when a display is answered is kitchen_web's business.
#pragma once

#include "kitchen/kitchen_display.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentova {

// The state a page is drawn from: one role's open cards and what they are drawn with.
struct TKitchenRoleView {
    std::string role;
    std::vector<TKitchenCard> open;
    std::size_t bumped = 0;
    TKitchenAgeThresholds thresholds;
    std::uint64_t version = 0;
};

// The colour step of a card `ageMinutes` old: 0 fresh, 1 amber, 2 red.
int KitchenAgeStep(double ageMinutes, const TKitchenAgeThresholds& thresholds);

// The index: a link per role.
std::string KitchenIndexPage(const std::vector<std::string>& roles);
// The cards part alone (a <div id="cards"> carrying version and thresholds); ages against `now`.
std::string KitchenCardsPart(const TKitchenRoleView& view, TDateTime now);
// The role's whole page: the cards, "Recall", the thresholds, and the script that waits for
// changes and bumps.
std::string KitchenRolePage(const TKitchenRoleView& view, TDateTime now);

} // namespace zentova
