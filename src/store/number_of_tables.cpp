// The number-of-tables dialog's fields and check.
#include "store/number_of_tables.h"

#include "common/exception.h"
#include "common/number_text.h"

namespace zentova {

namespace {

constexpr const char* kTablesCaption = "Number Of Tables";
constexpr const char* kFormError = "Form Error";

} // namespace

TFieldList NumberOfTablesFields(std::uint8_t current)
{
    return {PlainField(kTablesCaption, std::to_string(current)), {"Change", {}}, {"Don't Change", {}}};
}

TFormCheck CheckNumberOfTables(const std::string& text)
{
    if (text.empty())
        return {0, std::string("Please enter a value for field '") + kTablesCaption + "'.", kFormError};
    std::int64_t count = 0;
    try {
        count = StrToInteger(text);
    } catch (const EConvertError&) {
        // Too many digits for any number: as far beyond the limits as its sign says.
        count = text.find('-') == std::string::npos ? kMaxTables + 1 : 0;
    }
    if (count < 1)
        return {0, "You must have at least one table.", kFormError};
    if (count > kMaxTables)
        return {0, "You can have at most 250 tables.", kFormError};
    return {};
}

std::uint8_t NumberOfTablesFromText(const std::string& text)
{
    return static_cast<std::uint8_t>(StrToInteger(text) & 0xFF);
}

} // namespace zentova
