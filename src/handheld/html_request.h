// A browser request as the browser-ordering instance receives it: the request key, the path and
// the parameters in their order. Parsing only; what the parameters do is the response's business.
#pragma once

#include "net/http_query.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zentova {

inline constexpr std::size_t kRequestKeyLength = 32;

struct THTMLParameter {
    std::string name;
    std::string value;
};

struct THTMLRequest {
    std::string key;
    std::string path;
    std::vector<THTMLParameter> parameters;

    // The index of the last parameter whose name contains `namePart`, or -1.
    int FindParam(const std::string& namePart) const;
    // That parameter's name; empty when there is none.
    std::string FindParamName(const std::string& namePart) const;
    // That parameter's value; empty when there is none.
    std::string Value(const std::string& namePart) const;
    bool Has(const std::string& namePart) const { return !Value(namePart).empty(); }
    // The parameters as "name=value" joined by ";", as the error page lists them.
    std::string ParameterList() const;
};

// Parses the text of a page request: the 32-character key, then the path and query. The query's
// "&" and ";" both separate parameters; each parameter is split before it is decoded, so an
// encoded ";" or "=" stays in its value.
THTMLRequest ParseHTMLRequest(const std::string& text);

} // namespace zentova
