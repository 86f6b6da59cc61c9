// A list of strings packed into one string, as the purchase orders keep their details in the
// transaction's user field: ";", a 4-byte little-endian count, then per string a 4-byte
// little-endian length and its bytes.
#pragma once

#include <string>
#include <vector>

namespace zentova {

// True when `text` is a packed list: not empty and starting with ";".
bool IsCDT(const std::string& text);

// Packs `strings` into one compound text.
std::string TStringsToCDT(const std::vector<std::string>& strings);

// Unpacks a compound text. A text that is not compound gives no strings; a packed list that ends
// early gives the strings that are whole (a count or length past the end stops the reading).
std::vector<std::string> CDTToTStrings(const std::string& text);

} // namespace zentova
