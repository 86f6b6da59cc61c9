// The kitchen display of a terminal: the cards a client sends are aged by this terminal's clock,
// and a message cut short is told while the cards read before the cut are shown.
#include "kitchen/kitchen_station.h"

#include "common/date_time.h"
#include "common/error_reporter.h"

#include "../store/scratch_folder.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

using testing::TScratchFolder;

TEST(KitchenStationTest, AClientsCardsAreAgedByThisTerminalsClockAndACutMessageIsTold)
{
    TScratchFolder folder;
    TKitchenStationHooks hooks;
    hooks.dataPath = [&](const std::string& name) { return folder.Path() + name; };
    hooks.keepsDisplay = [] { return false; };
    hooks.handheldServes = [] { return false; };
    hooks.port = [] { return 0; };
    TKitchenStation station(hooks);

    // A client whose clock is a day behind.
    std::map<std::string, TKitchenRoleCards> sent;
    for (const char* table : {"3", "4"}) {
        TKitchenCard card;
        card.table = table;
        card.number = card.lastNumber = 0x0101;
        card.sent = Now() - 1;
        card.items = {{"Lager", 2, {}}};
        sent["Bar A"].open.push_back(card);
    }
    const std::string text = KitchenDisplayText(sent, {});
    std::vector<std::string> told;
    const TErrorReporter before = SetErrorReporter([&](const std::string&, const std::string& message) { told.push_back(message); });
    const TDateTime from = Now();
    station.Take(text);
    // The same message cut before its second card and end line.
    station.Take(text.substr(0, text.find("C\tBar A\to\t0\t", text.find("C\t") + 1)));
    SetErrorReporter(before);

    const std::vector<TKitchenCard>& open = station.Display().Cards("Bar A").open;
    ASSERT_EQ(open.size(), 3u);
    for (const TKitchenCard& card : open) {
        EXPECT_GE(card.sent, from);
        EXPECT_LE(card.sent, Now());
    }
    EXPECT_EQ(open[2].table, "3");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("could not be read past byte"), std::string::npos) << told[0];
}

} // namespace
} // namespace zentova
