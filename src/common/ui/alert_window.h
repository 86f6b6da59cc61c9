// The alert window: a title and a text that wait for a click, and the sales alert that covers
// the order screen for two seconds.
#pragma once

#include "common/exception.h"

#include <string>

namespace zentova {

// Raised instead of an alert in the browser-ordering instance, which has nobody to click it.
ZENTOVA_EXCEPTION(EClientAlertError, Exception);

// Shows the alert and returns once it is dismissed (click on the text, Enter, window close).
void alertuser(const std::string& text, const std::string& title);

// Covers the order area with the text for two seconds, the sales menu disabled meanwhile;
// returns at once. A second call while one is shown only replaces the text.
void SMenAlert(const std::string& text);
// The text of the sales alert being shown; empty when none is.
std::string SalesAlertText();

} // namespace zentova
