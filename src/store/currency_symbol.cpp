// The store's currency symbol and the manager's choice of it.
#include "store/currency_symbol.h"

#include "common/number_locale.h"
#include "store/file_channel.h"

#include <cctype>
#include <filesystem>

namespace zentova {

namespace {

constexpr const char* kCurrencyCaption = "Currency Symbol";

// A symbol is usable when its byte is above space and is not DEL, a digit, '%' or the current
// decimal separator; bytes above 0x7F pass.
bool Usable(char symbol)
{
    const auto byte = static_cast<unsigned char>(symbol);
    return byte > 0x20 && byte != 0x7F && !std::isdigit(byte) && symbol != '%' && symbol != DecimalSeparator();
}

} // namespace

// Only the first character of each text counts, tried in this order: the locale symbol, the saved
// choice, then the locale code. For example, an empty locale symbol and an empty choice with code
// "EUR" give 'E'.
char ChooseCurrencySymbol(const std::string& localeSymbol, const std::string& chosen, const std::string& localeCode)
{
    for (const std::string* candidate : {&localeSymbol, &chosen, &localeCode})
        if (!candidate->empty() && Usable(candidate->front()))
            return candidate->front();
    return kFallbackCurrencySymbol;
}

// A missing or empty file gives an empty choice. Only the first byte is read, and an unusable byte
// also gives an empty choice.
std::string LoadCurrencySymbolChoice(const std::string& path)
{
    TFileChannel channel;
    if (!channel.OpenReadIfExists(path) || channel.FileSize() == 0)
        return {};
    char symbol = 0;
    channel.Read(&symbol, 1);
    channel.Close();
    return Usable(symbol) ? std::string(1, symbol) : std::string();
}

void SaveCurrencySymbolChoice(const std::string& path, const std::string& symbol)
{
    // An empty symbol removes the file, and any error from the removal is ignored.
    if (symbol.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return;
    }
    // Only the first character is written, followed by a newline.
    const std::string line = symbol.substr(0, 1) + "\n";
    TFileChannel channel;
    channel.OpenRewrite(path);
    channel.Write(line.data(), line.size());
    channel.Close();
}

TFieldList CurrencySymbolFields(char current)
{
    return {PlainField(kCurrencyCaption, std::string(1, current)), {"Change", {}}, {"Don't Change", {}}};
}

// Empty text and text that is not exactly one usable character each get their own message; an
// empty result means the value is accepted.
TFormCheck CheckCurrencySymbol(const std::string& text)
{
    if (text.empty())
        return {0, std::string("Please enter a value for field '") + kCurrencyCaption + "'.", kFormErrorTitle};
    if (text.size() != 1 || !Usable(text.front()))
        return {0, "The currency symbol must be one character that is not a digit, a space, \"%\" or the decimal "
                   "separator.",
                kFormErrorTitle};
    return {};
}

} // namespace zentova
