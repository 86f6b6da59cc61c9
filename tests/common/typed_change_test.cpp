#include "common/typed_change.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

// Events: F focus gained, K key pressed, T text changed, M marked by the program.
TTypedChange Replay(const std::string& events)
{
    TTypedChange change;
    for (char event : events) {
        switch (event) {
        case 'F': change.FocusGained(); break;
        case 'K': change.KeyPressed(); break;
        case 'T': change.TextChanged(); break;
        case 'M': change.MarkChanged(); break;
        }
    }
    return change;
}

TEST(TypedChangeTest, OnlyTypedOrAppliedTextCounts)
{
    const struct {
        const char* events;
        TTypedChangeState state;
    } cases[] = {
        {"", TTypedChangeState::Idle},
        {"FT", TTypedChangeState::Idle},       // the program filled the box
        {"FK", TTypedChangeState::Typing},     // a key that changed nothing (an arrow)
        {"FKT", TTypedChangeState::Changed},
        {"FKTK", TTypedChangeState::Changed},  // further keys keep it changed
        {"FKTF", TTypedChangeState::Idle},     // focus again: a new start
        {"TKT", TTypedChangeState::Changed},
        {"FM", TTypedChangeState::Changed},    // a value applied as if typed
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.events);
        const TTypedChange change = Replay(test.events);
        EXPECT_EQ(change.State(), test.state);
        EXPECT_EQ(change.FocusLost(), test.state == TTypedChangeState::Changed);
    }
}

} // namespace
} // namespace zentova
