// Reading pages in the tests: the submit buttons (name, value), the title and the refresh.
#pragma once

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace zentova::testing {

// Entities are replaced in list order with "&amp;" last, so "&amp;lt;" becomes "&lt;" and not "<".
// After each replacement the search goes on one character past it, so the "&" just written by
// "&amp;" is not read again: "&amp;amp;" becomes "&amp;".
inline std::string Unescape(std::string text)
{
    for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}}) {
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    }
    return text;
}

using TButtons = std::vector<std::pair<std::string, std::string>>;

// The pattern needs type, name and value in exactly that order and in double quotes, so a button
// written any other way is not found. Pairs come in page order, both parts unescaped.
inline TButtons SubmitButtons(const std::string& page)
{
    static const std::regex kSubmit(R"re(<input type="submit" name="([^"]*)" value="([^"]*)")re");
    TButtons buttons;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), kSubmit); it != std::sregex_iterator(); ++it)
        buttons.emplace_back(Unescape((*it)[1]), Unescape((*it)[2]));
    return buttons;
}

// 7 is the length of "<title>". The first title on the page is taken, and the result is empty when
// either tag is absent.
inline std::string Title(const std::string& page)
{
    const auto start = page.find("<title>");
    const auto end = page.find("</title>");
    return start == std::string::npos || end == std::string::npos ? "" : page.substr(start + 7, end - start - 7);
}

// The seconds and URL of the refresh element; -1 and "" when there is none.
inline std::pair<int, std::string> Refresh(const std::string& page)
{
    // The element must be spelled in exactly these capitals. The URL is returned as written,
    // without unescaping.
    static const std::regex kRefresh(R"re(<META HTTP-EQUIV="Refresh" CONTENT="(\d+); URL=([^"]*)">)re");
    std::smatch match;
    if (!std::regex_search(page, match, kRefresh))
        return {-1, ""};
    return {std::stoi(match[1]), match[2]};
}

} // namespace zentova::testing
