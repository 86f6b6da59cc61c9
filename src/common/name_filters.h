// Computer-name filters: the names a terminal or handheld may carry, the patterns that pick a
// receipt printer for them, and matching one against the other. Nothing here knows printers.
#pragma once

#include <string>

namespace zentova {

// Keeps only "-", digits and ASCII letters; an empty result becomes "invalid-cn".
std::string ComputerNameFilter(const std::string& text);

// Keeps only "*", "-", digits and ASCII letters; an empty result becomes "invalid-nf".
std::string NetFilter(const std::string& text);

// Whether the name (through NetFilter, then ComputerNameFilter) matches the pattern (through
// NetFilter), where "*" stands for any run of characters and letters compare without regard to
// case.
bool FilterMatch(const std::string& pattern, const std::string& name);

// Whether a typed filter holds only the characters a filter may have: letters, digits, "-" and
// "*". An empty text holds none and passes.
bool IsValidNameFilter(const std::string& text);

} // namespace zentova
