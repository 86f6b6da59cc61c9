// Parsing of the page requests that reach a browser-ordering instance.
#include "handheld/html_request.h"

#include "common/text_utils.h"

namespace zentova {
int THTMLRequest::FindParam(const std::string& namePart) const
{
    // Counting down from the end makes the last match win when a name repeats; matching is by
    // substring, so "tab" also finds "tab12". The index-- > 0 form stops cleanly on an empty list.
    for (std::size_t index = parameters.size(); index-- > 0;) {
        if (parameters[index].name.find(namePart) != std::string::npos)
            return static_cast<int>(index);
    }
    return -1;
}

std::string THTMLRequest::FindParamName(const std::string& namePart) const
{
    const int index = FindParam(namePart);
    // The -1 from FindParam becomes an empty name rather than an index into the vector.
    return index < 0 ? std::string() : parameters[static_cast<std::size_t>(index)].name;
}

std::string THTMLRequest::Value(const std::string& namePart) const
{
    const int index = FindParam(namePart);
    return index < 0 ? std::string() : parameters[static_cast<std::size_t>(index)].value;
}

std::string THTMLRequest::ParameterList() const
{
    std::string list;
    for (const THTMLParameter& parameter : parameters) {
        if (!list.empty())
            list += ";";
        list += parameter.name + "=" + parameter.value;
    }
    return list;
}

THTMLRequest ParseHTMLRequest(const std::string& text)
{
    THTMLRequest request;
    // Text shorter than 32 characters becomes the whole key, with empty path and no parameters.
    request.key = text.substr(0, kRequestKeyLength);
    const std::string rest = text.size() > kRequestKeyLength ? text.substr(kRequestKeyLength) : std::string();
    const std::size_t question = rest.find('?');
    // Without a "?" the whole rest is the path, since substr up to npos takes everything.
    request.path = rest.substr(0, question);
    if (question == std::string::npos)
        return request;
    const std::string query = rest.substr(question + 1);
    std::size_t start = 0;
    // The <= lets the loop visit the empty piece after a trailing separator; empty pieces are
    // skipped below. Example: "a=1&&b" gives "a" = "1" and "b" with an empty value.
    while (start <= query.size()) {
        std::size_t end = query.find_first_of("&;", start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        if (!piece.empty()) {
            const std::size_t equals = piece.find('=');
            THTMLParameter parameter;
            // With no "=" the whole piece is the name, and the value stays empty.
            parameter.name = DecodeQueryText(piece.substr(0, equals));
            if (equals != std::string::npos)
                parameter.value = DecodeQueryText(piece.substr(equals + 1));
            request.parameters.push_back(std::move(parameter));
        }
        // After the last piece end equals the query size, so start passes it and the loop ends.
        start = end + 1;
    }
    return request;
}

} // namespace zentova
