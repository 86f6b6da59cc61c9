// The query text of a request target or a form body: decoding its escapes and splitting it into
// names and values. What the parameters mean is the pages' business.
#pragma once

#include <map>
#include <string>

namespace zentova {

// Decodes a query text: "+" becomes a space, "%" and two hexadecimal digits the byte they
// spell, and the byte 0xA0 a space.
std::string DecodeQueryText(const std::string& text);

// "a=1&b=2" as names and decoded values; a later name replaces an earlier one, and a piece
// without "=" is left out.
std::map<std::string, std::string> ParseQueryText(const std::string& text);

} // namespace zentova
