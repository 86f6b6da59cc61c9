// Handing a new e-mail to the user's mail program through the helper "msend" of the helper
// folder.
#pragma once

#include <string>
#include <vector>

namespace zentova {

// The helper's name in the helper folder.
inline constexpr const char* kMailHelper = "msend";

// What the helper is given, in order: the first argument, the address, the subject ("NULL" when
// there is none) and the handle of the program's window.
std::vector<std::string> SendMailArguments(const std::string& address, const std::string& subject,
                                           const std::string& first, const std::string& windowHandle);

// Starts the helper with those arguments (each handed over as it is, never through a shell) in
// the helper folder and does not wait for it. False when it could not be started.
bool SendMail(const std::string& address, const std::string& subject, const std::string& first,
              const std::string& windowHandle);

} // namespace zentova
