// Computer-name filters and wildcard matching.
#include "common/name_filters.h"

#include <algorithm>

namespace zentova {

namespace {

bool IsAsciiLetterOrDigit(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9');
}

bool IsNameCharacter(char character)
{
    return IsAsciiLetterOrDigit(character) || character == '-';
}

bool IsFilterCharacter(char character)
{
    return IsNameCharacter(character) || character == '*';
}

char AsciiLower(char character)
{
    // Only ASCII letters fold to lower case; all other bytes must match exactly.
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

template <class Keep>
std::string KeepOnly(const std::string& text, Keep keep, const char* whenEmpty)
{
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), keep);
    // Example: ComputerNameFilter("#!") keeps nothing and returns "invalid-cn".
    return kept.empty() ? std::string(whenEmpty) : kept;
}

// Glob matching with "*" only. Backtracks to the last star, so the cost stays linear in the
// name for every star rather than exponential.
bool WildcardMatch(const std::string& pattern, const std::string& name)
{
    // Trace of "a*c" against "abxc": 'a' matches; the star records p=1, n=1. 'c' fails on 'b', so
    // the star swallows 'b' and n becomes 2; 'c' fails on 'x', so n becomes 3; 'c' matches 'c'.
    // The name is used up with p=3, which is the pattern's end, so the match succeeds.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starAt = std::string::npos;
    std::size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() && AsciiLower(pattern[p]) == AsciiLower(name[n])) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty remainder, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

std::string ComputerNameFilter(const std::string& text)
{
    return KeepOnly(text, IsNameCharacter, "invalid-cn");
}

std::string NetFilter(const std::string& text)
{
    return KeepOnly(text, IsFilterCharacter, "invalid-nf");
}

bool FilterMatch(const std::string& pattern, const std::string& name)
{
    // The pattern keeps its stars, but ComputerNameFilter removes stars from the name. A name with
    // no valid character becomes "invalid-cn", which the pattern "*" still matches.
    return WildcardMatch(NetFilter(pattern), ComputerNameFilter(NetFilter(name)));
}

bool IsValidNameFilter(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), IsFilterCharacter);
}

} // namespace zentova
