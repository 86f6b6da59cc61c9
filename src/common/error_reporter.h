// The program's error reporter: where errors that no operation handles are sent, as a class name
// and a message. The shell installs the real one at start-up; this file holds no display code.
#pragma once

#include <functional>
#include <string>

namespace zentova {

// Receives the class name and the message of an error. It may be called on any thread, so an
// installed reporter must be safe to call from workers.
using TErrorReporter = std::function<void(const std::string& className, const std::string& message)>;

// Installs the reporter (an empty function restores the default, which writes
// "ClassName: message" to standard error). Returns the reporter it replaces.
TErrorReporter SetErrorReporter(TErrorReporter reporter);

// Hands one error to the installed reporter.
void ReportError(const std::string& className, const std::string& message);

} // namespace zentova
