// Shortening a caption until it fits a width in pixels, for receipts and narrow buttons.
#pragma once

#include <functional>
#include <string>

namespace zentova {

// Pixel width of a text on some surface (a font's metrics, a printer canvas).
using TTextWidth = std::function<int(const std::string&)>;

// The text shortened until measure(text) <= width (a negative width counts as 0). It first drops
// punctuation and other signs, then capitalises the start of each word, then drops lower-case
// vowels, spaces, lower-case letters, capitals and finally any character, stopping as soon as
// the text fits. Removals go round the words one at a time so that every word keeps some shape.
std::string BoundString(const std::string& text, int width, const TTextWidth& measure);

} // namespace zentova
