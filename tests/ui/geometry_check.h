// Looks at a window as the staff see it: controls that cover one another, controls that stick out
// of the window that holds them, and captions that do not fit their control.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

namespace zentova::testing {

// Every fault of the shown controls under `window`, one line each ("paytypepanel: caption
// \"Cash\" needs 80 px, has 60"). Pictures and panels drawn behind the others (backgrounds,
// frames, covers), controls parked wholly outside their window and the toolkit's own parts
// are not controls of their own.
std::vector<std::string> GeometryProblems(const QWidget& window);

// Every shown, enabled control under `window` that a finger presses (a button, a clickable area)
// and that is narrower or lower than `leastUnits` of the window's own units, one line each
// ("log1btn: 20 x 60, needs 27.8").
std::vector<std::string> TouchTargetProblems(const QWidget& window, double leastUnits);

} // namespace zentova::testing
