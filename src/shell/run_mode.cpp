// Command-line run modes.
#include "shell/run_mode.h"

#include "common/text_utils.h"

#include <algorithm>
#include <cctype>

namespace zentova {

namespace {

// Only the characters of `text` are lowered, so `lowerWord` must already be lower case; the size
// test comes first so std::equal never reads past the end of `lowerWord`.
bool EqualsIgnoringCase(const std::string& text, const std::string& lowerWord)
{
    return text.size() == lowerWord.size()
        && std::equal(text.begin(), text.end(), lowerWord.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

} // namespace

bool IsHTMLArgument(const std::string& text)
{
    const std::string kept = RemoveSpecialCharacters(text);
    // An argument that is empty or all spaces after the filter is never "html".
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos)
        return false;
    const auto last = kept.find_last_not_of(' ');
    // Only the outer spaces are trimmed, so " h tml " keeps its inner space and fails the compare.
    return EqualsIgnoringCase(kept.substr(first, last - first + 1), "html");
}

TRunMode ParseRunMode(const std::vector<std::string>& arguments)
{
    TRunMode mode;
    // The two tests are against different words, so at most one of IsClient and IsVerify is set;
    // any other first argument leaves both false.
    if (!arguments.empty()) {
        mode.IsClient = EqualsIgnoringCase(arguments[0], "client");
        mode.IsVerify = EqualsIgnoringCase(arguments[0], "verify");
    }
    if (arguments.size() > 1) {
        // A verification run's second argument is the caller's endpoint, never a mode.
        if (mode.IsVerify)
            mode.VerifyEndpoint = arguments[1];
        else
            mode.IsHTML = IsHTMLArgument(arguments[1]);
    }
    return mode;
}

} // namespace zentova
