// Decoding and splitting query texts.
#include "net/http_query.h"

#include "common/text_utils.h"

namespace zentova {

std::string DecodeQueryText(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char character = text[at];
        // '+' stands for a space, as in form data.
        if (character == '+') {
            decoded += ' ';
        } else if (character == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
                   HexDigitValue(text[at + 2]) >= 0) {
            // A percent sign followed by two characters that HexDigitValue accepts becomes that
            // byte, e.g. "%2C" gives ","; any other percent sign is kept as it is.
            decoded += static_cast<char>(HexDigitValue(text[at + 1]) * 16 + HexDigitValue(text[at + 2]));
            at += 2;
        } else {
            decoded += character;
        }
    }
    // After decoding, every 0xA0 byte, whether encoded or literal, becomes a plain space.
    for (char& character : decoded) {
        if (static_cast<unsigned char>(character) == 0xA0)
            character = ' ';
    }
    return decoded;
}

std::map<std::string, std::string> ParseQueryText(const std::string& text)
{
    std::map<std::string, std::string> query;
    std::size_t start = 0;
    // The <= allows one more pass after a trailing '&'; its empty pair, like any pair without '=',
    // is skipped. Keys and values are both decoded, and for a repeated key the last value wins.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string::npos)
            query[DecodeQueryText(pair.substr(0, equals))] = DecodeQueryText(pair.substr(equals + 1));
        start = end + 1;
    }
    return query;
}

} // namespace zentova
