// Reading a whole number that fills a text exactly, as the kitchen display's file and its web
// requests hold them.
#pragma once

#include <charconv>
#include <string>

namespace zentova {

// False for an empty text, a sign or digits that do not fill it, or a number out of range.
template <typename T>
bool WholeNumber(const std::string& text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

} // namespace zentova
