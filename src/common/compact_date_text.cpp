// Writers and readers of the compact date and time texts.
#include "common/compact_date_text.h"

#include "common/exception.h"
#include "common/text_utils.h"

#include <cmath>

namespace zentova {
namespace {

constexpr const char* kFormatBad = "Uni-Date/Time format bad.";
// More digits than any field can have; also keeps the value inside an int.
constexpr std::size_t kMaxFieldDigits = 9;

// True for every value whose whole part is -1, from -1.0 down to just above -2.0, so kNoDateTime
// and any time on that day both write NODATE.
bool IsNoDate(TDateTime value)
{
    return std::trunc(value) == -1.0;
}

bool IsNoTime(TDateTime value)
{
    // Rounds instead of truncating: values above -1.5 up to and including -0.5 write NOTIME. So
    // -1.25 is both NODATE and NOTIME, while -0.75 is only NOTIME.
    return std::round(value) == -1.0;
}

std::string DateFields(const TDateTimeParts& parts, const std::string& separator)
{
    return "Y" + std::to_string(parts.year) + separator + "M" + std::to_string(parts.month) + separator + "D"
        + std::to_string(parts.day);
}

std::string TimeFields(const TDateTimeParts& parts, const std::string& separator)
{
    return "H" + std::to_string(parts.hour) + separator + "N" + std::to_string(parts.minute) + separator + "S"
        + std::to_string(parts.second) + separator + "O" + std::to_string(parts.millisecond);
}

// The digits after the first occurrence of `letter` (either case).
int ReadField(const std::string& text, char letter)
{
    // A result of 0 means the letter is absent; otherwise digits are read from index `at` onward.
    // Example: in "Y2005-M3-D7" the letter M yields 3.
    const std::size_t at = SubPos(std::string(1, letter), text);
    if (at == 0)
        throw EConvertError(kFormatBad);
    std::size_t end = at;
    while (end < text.size() && IsNumeric(text[end]))
        ++end;
    // Rejects a letter with no digits after it and any run longer than nine digits, so stoi never
    // sees an empty or out-of-range text.
    if (end == at || end - at > kMaxFieldDigits)
        throw EConvertError(kFormatBad);
    return std::stoi(text.substr(at, end - at));
}

void ReadDateFields(const std::string& text, TDateTimeParts& parts)
{
    // Fields are found by letter, not by position, so their order in the text does not matter;
    // only the first occurrence of each letter counts.
    parts.year = ReadField(text, 'Y');
    parts.month = ReadField(text, 'M');
    parts.day = ReadField(text, 'D');
}

void ReadTimeFields(const std::string& text, TDateTimeParts& parts)
{
    parts.hour = ReadField(text, 'H');
    parts.minute = ReadField(text, 'N');
    parts.second = ReadField(text, 'S');
    parts.millisecond = ReadField(text, 'O');
}

// Impossible field values (month 13, 30 February, hour 24) raise the same format error as a
// missing field.
TDateTime Encode(const TDateTimeParts& parts)
{
    const auto value = TryEncodeDateTime(parts);
    if (!value)
        throw EConvertError(kFormatBad);
    return *value;
}

} // namespace

std::string UniDateToStr(TDateTime value, const std::string& separator)
{
    if (IsNoDate(value))
        return "NODATE";
    return DateFields(DecodeDateTime(value), separator);
}

std::string UniTimeToStr(TDateTime value, const std::string& separator)
{
    if (IsNoTime(value))
        return "NOTIME";
    return TimeFields(DecodeDateTime(value), separator);
}

std::string UniDateTimeToStr(TDateTime value, const std::string& separator)
{
    // When either half is a placeholder, each half is written on its own, so the placeholder
    // stands beside the other half decoded normally.
    if (IsNoDate(value) || IsNoTime(value))
        return UniDateToStr(value, separator) + separator + UniTimeToStr(value, separator);
    // One decoding for both halves, so a time rounding up to midnight also moves the date.
    const TDateTimeParts parts = DecodeDateTime(value);
    return DateFields(parts, separator) + separator + TimeFields(parts, separator);
}

TDateTime StrToUniDate(const std::string& text)
{
    // A text containing NODATE anywhere reads as kNoDateTime before any field is looked for.
    if (SubPos("NODATE", text) != 0)
        return kNoDateTime;
    // The time fields keep their zero defaults, so the result is the whole day number with no
    // fraction.
    TDateTimeParts parts;
    ReadDateFields(text, parts);
    return Encode(parts);
}

TDateTime StrToUniTime(const std::string& text)
{
    if (SubPos("NOTIME", text) != 0)
        return kNoDateTime;
    // The date fields keep the default 1899-12-30, which is day 0, so the result is the time
    // fraction alone: "H12N0S0O0" gives 0.5.
    TDateTimeParts parts;
    ReadTimeFields(text, parts);
    return Encode(parts);
}

TDateTime StrToUniDateTime(const std::string& text)
{
    // Either placeholder makes the whole value kNoDateTime, even when the other half is present.
    if (SubPos("NODATE", text) != 0 || SubPos("NOTIME", text) != 0)
        return kNoDateTime;
    TDateTimeParts parts;
    ReadDateFields(text, parts);
    ReadTimeFields(text, parts);
    return Encode(parts);
}

} // namespace zentova
