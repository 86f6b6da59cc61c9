// The key text that scrambles terminal messages, the same on server and clients.
#pragma once

#include <string>

namespace zentova {

// The stored base text with every character's code raised by the number formed by the digits of
// the program's file version, modulo 256: terminals of different versions do not understand
// each other.
std::string NetKey(const std::string& fileVersion);
std::string NetKey(const std::string& baseText, const std::string& fileVersion);

} // namespace zentova
