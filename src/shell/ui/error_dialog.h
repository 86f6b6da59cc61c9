// The error-report dialog: shows the report of an error that nothing handled and may name a
// program to start once it closes.
#pragma once

#include <string>

namespace zentova {

// Shows `text` modally (on the main thread, also when called from a worker) and returns the
// program to start afterwards: the terminal program itself when the user asks for a restart,
// else empty.
std::string ErrorShowModal(const std::string& text);

} // namespace zentova
