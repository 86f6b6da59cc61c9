// Printer name comparisons and the listing order.
#include "printing/printer_names.h"

#include "common/text_utils.h"

#include <algorithm>

namespace zentova {

namespace {

// The sort key: letters (lower case), digits and spaces, nothing else.
std::string AlphaSortKey(const std::string& name)
{
    std::string key;
    for (const char character : name) {
        // A character counts as a letter when its lower and upper case differ, so punctuation such
        // as "-" drops out of the key, and lowering it lets "Bar A" and "bar a" sort together.
        const bool letter = LowerCase(character) != UpperCase(character);
        if (letter || IsNumeric(character) || character == ' ')
            key += LowerCase(character);
    }
    return key;
}

} // namespace

std::string ExtractPrinterName(const std::string& name)
{
    std::string bare = LowerCase(name);
    // The cut at " on " comes before the backslash search, so a backslash in the port part cannot
    // decide the name: "\\srv\Kitchen on Ne01:" becomes "\\srv\kitchen", then "kitchen".
    const std::size_t on = bare.find(" on ");
    if (on != std::string::npos)
        bare.erase(on);
    const std::size_t backslash = bare.rfind('\\');
    if (backslash != std::string::npos)
        bare.erase(0, backslash + 1);
    return bare;
}

bool EqualPrinters(const std::string& a, const std::string& b)
{
    return ExtractPrinterName(a) == ExtractPrinterName(b);
}

int PrinIndexOf(const std::vector<std::string>& list, const std::string& name)
{
    for (std::size_t index = 0; index < list.size(); ++index)
        if (EqualPrinters(list[index], name))
            return static_cast<int>(index);
    return -1;
}

void AlphaSortList(std::vector<std::string>& names)
{
    // Each key is built once and paired with its moved-out name; `names` holds moved-from strings
    // until the copy back below.
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(AlphaSortKey(name), std::move(name));
    // A stable sort keeps names with equal keys, such as "Bar-A" and "BarA", in their given order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t index = 0; index < names.size(); ++index)
        names[index] = std::move(keyed[index].second);
}

int PrinterIndex(const std::vector<std::string>& installed, const std::string& name)
{
    const std::string wanted = LowerCase(name);
    // Counting down finds the last match, unlike PrinIndexOf, and whole names are compared
    // lowered, so "\\srv\Kitchen" does not match "Kitchen" here.
    for (std::size_t index = installed.size(); index-- > 0;)
        if (LowerCase(installed[index]) == wanted)
            return static_cast<int>(index);
    return -1;
}

bool PrinterExists(const std::vector<std::string>& installed, const std::string& name)
{
    return PrinterIndex(installed, name) >= 0;
}

int IsPrinter(const std::vector<std::string>& installed, const std::string& name)
{
    const int index = PrinterIndex(installed, name);
    // PrinterIndex's -1 becomes kNotAPrinter (255); any other index is passed through unchanged.
    return index < 0 ? kNotAPrinter : index;
}

} // namespace zentova
