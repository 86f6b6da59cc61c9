// Case-blind search and compare, splitting and caption clean-up of single-byte text.
#include "common/text_utils.h"

namespace zentova {
namespace {

// The byte is taken unsigned so that bytes 0x80 and above compare as 128 to 255, not as negatives.
unsigned char Byte(char character)
{
    return static_cast<unsigned char>(character);
}

// Letters of Latin-1: A-Z, a-z and 0xC0-0xFF except the signs 0xD7 and 0xF7.
bool IsLetter(char character)
{
    const unsigned char byte = Byte(character);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'))
        return true;
    // Apart from A-Z and a-z, the letters are 0xC0 to 0xFF, minus the two signs at 0xD7 and 0xF7.
    return byte >= 0xC0 && byte != 0xD7 && byte != 0xF7;
}

std::size_t FindIgnoringCase(const std::string& text, const std::string& part, std::size_t from)
{
    // An empty `part` never matches, and a `from` too close to the end makes the loop below run
    // zero times.
    if (part.empty() || part.size() > text.size())
        return std::string::npos;
    for (std::size_t i = from; i + part.size() <= text.size(); ++i) {
        std::size_t matched = 0;
        // Both sides pass through UpperCase, so 0xE4 in the text matches 0xC4 in `part`.
        while (matched < part.size() && UpperCase(text[i + matched]) == UpperCase(part[matched]))
            ++matched;
        if (matched == part.size())
            return i;
    }
    return std::string::npos;
}

std::string LooseForm(const std::string& text, TSpaces spaces)
{
    std::string kept;
    for (const char character : text) {
        // Punctuation and other signs are dropped, and what is kept is uppercased; spaces survive
        // only with TSpaces::Keep. Without it, "O'Neil-Bar 2" becomes "ONEILBAR2".
        if (IsLetter(character) || IsNumeric(character) || (character == ' ' && spaces == TSpaces::Keep))
            kept += UpperCase(character);
    }
    return kept;
}

} // namespace

char UpperCase(char character)
{
    const unsigned char byte = Byte(character);
    // 0xDF (sharp s) and 0xFF have no capital in Latin-1.
    if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7))
        return static_cast<char>(byte - 0x20);
    return character;
}

char LowerCase(char character)
{
    const unsigned char byte = Byte(character);
    // This is the inverse of UpperCase: 0xC0 to 0xDE, minus the sign 0xD7, gain 0x20.
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7))
        return static_cast<char>(byte + 0x20);
    return character;
}

std::string UpperCase(const std::string& text)
{
    std::string result = text;
    for (char& character : result)
        character = UpperCase(character);
    return result;
}

std::string LowerCase(const std::string& text)
{
    std::string result = text;
    for (char& character : result)
        character = LowerCase(character);
    return result;
}

std::string WipeSC(const std::string& text, TAmpersands ampersands)
{
    std::string result;
    result.reserve(text.size());
    for (const char character : text) {
        // A carriage return becomes a space and a line feed is dropped, so "a\r\nb" turns into "a
        // b". Ampersands are dropped only with TAmpersands::Drop.
        if (character == '\r')
            result += ' ';
        else if (character == '\n' || (character == '&' && ampersands == TAmpersands::Drop))
            continue;
        else
            result += character;
    }
    return result;
}

std::size_t SubPos(const std::string& part, const std::string& text)
{
    const std::size_t at = FindIgnoringCase(text, part, 0);
    // The result is 1-based, with 0 for no match: "lo" in "Hello" gives 4.
    return at == std::string::npos ? 0 : at + 1;
}

std::string SubReplace(const std::string& find, const std::string& replace, const std::string& text)
{
    std::string result;
    std::size_t from = 0;
    for (std::size_t at = FindIgnoringCase(text, find, 0); at != std::string::npos;
         at = FindIgnoringCase(text, find, from)) {
        // Matching ignores case, and the search resumes after each replaced match, so inserted
        // text is never searched again. Replacing "a" with "b" in "aAa" gives "bbb"; an empty
        // `find` leaves the text as it is.
        result.append(text, from, at - from);
        result += replace;
        from = at + find.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::vector<std::string> TokenizeString(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // A trailing separator gives no last empty piece, and empty text gives no pieces at all. For
    // example, "a,,b," splits into "a", "" and "b".
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> SplitAt(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        // Every piece is kept, including the last: "a,,b," gives "a", "", "b" and "", and empty
        // text gives one empty piece. When no separator is left, `end` is npos and substr takes
        // the rest.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

bool EqualStrings(const std::string& a, const std::string& b, TMatch match, TSpaces spaces)
{
    // Even TMatch::Exact ignores case; it differs from the loose match only in keeping punctuation
    // and spaces.
    if (match == TMatch::Exact)
        return UpperCase(a) == UpperCase(b);
    return LooseForm(a, spaces) == LooseForm(b, spaces);
}

bool IsNumeric(char character)
{
    return character >= '0' && character <= '9';
}

std::string RemoveSpecialCharacters(const std::string& text)
{
    std::string kept;
    // Only ASCII letters, digits and spaces are kept here, so Latin-1 letters are dropped, unlike
    // in LooseForm.
    for (char c : text)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsNumeric(c) || c == ' ')
            kept.push_back(c);
    return kept;
}

int HexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    // -1 marks any character that is not a hex digit.
    return -1;
}

std::string HTMLEscape(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        // Each character is replaced on its own, so an ampersand produced by an escape is never
        // escaped again.
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace zentova
