// Calendar arithmetic of the date-time double and the local clock.
#include "common/date_time.h"

#include "common/exception.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace zentova {
namespace {

// Day 0 of the date-time value, counted from 1970-01-01.
constexpr long long kEpochOffsetDays = 25569;
// Integer form of a full day, used to detect a time that rounds up to 24:00.
constexpr long long kMillisecondsPerDayInt = 86400000;
// 0001-01-01 and 10000-01-01 as date-time days.
constexpr double kFirstDay = -693593.0;
// One past the last supported day; DecodeDateTime accepts only values below it.
constexpr double kPastLastDay = 2958466.0;

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic, exact for any year).
long long DaysFromCivil(long long year, int month, int day)
{
    // Counts years from March, so the leap day falls at the end of a year; January and February
    // belong to the previous such year.
    year -= month <= 2 ? 1 : 0;
    // Floors the division for negative years, so every 400-year era spans exactly 146097 days.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    // Day of the March-based year: (153 * m + 2) / 5 sums the repeating 31/30-day month lengths,
    // with m = 0 for March.
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Example: 1970-01-01 gives year 1969, era 4, yearOfEra 369, dayOfYear 306, dayOfEra 135080,
    // and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(long long days, int& year, int& month, int& day)
{
    // The inverse shifts day 0 to 0000-03-01, the start of an era.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Removes the era's leap days before dividing by 365, giving a year of era from 0 to 399.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    // shiftedMonth 10 and 11 are January and February of the following calendar year, hence the +1
    // on the year below.
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool ValidDate(int year, int month, int day)
{
    // Only years 1..9999 are accepted; DaysInMonth also covers 29 February.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool ValidTime(int hour, int minute, int second, int millisecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0
        && millisecond < 1000;
}

double DayNumber(int year, int month, int day)
{
    return static_cast<double>(DaysFromCivil(year, month, day) + kEpochOffsetDays);
}

double TimeFraction(int hour, int minute, int second, int millisecond)
{
    // Example: 6:00 is 21600000 ms, which gives 0.25.
    const long long milliseconds = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(milliseconds) / kMillisecondsPerDay;
}

// Joins a day and a time the way the representation does below day 0: the time is subtracted.
double Combine(double day, double time)
{
    // Example: day -1 with time 0.25 gives -1.25. Day 0 takes the additive branch.
    return day >= 0 ? day + time : day - time;
}

// Shared by Now and TFixedClock; while the flag is false, g_fixedNow is ignored.
std::atomic<bool> g_clockFixed{false};
std::atomic<double> g_fixedNow{0.0};

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for an out-of-range month, so no day can be valid in it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (!ValidDate(year, month, day))
        throw EConvertError("Invalid date.");
    return DayNumber(year, month, day);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (!ValidTime(hour, minute, second, millisecond))
        throw EConvertError("Invalid time.");
    return TimeFraction(hour, minute, second, millisecond);
}

std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts)
{
    // Returns nothing, without raising, for any out-of-range field.
    if (!ValidDate(parts.year, parts.month, parts.day)
        || !ValidTime(parts.hour, parts.minute, parts.second, parts.millisecond))
        return std::nullopt;
    return Combine(DayNumber(parts.year, parts.month, parts.day),
                   TimeFraction(parts.hour, parts.minute, parts.second, parts.millisecond));
}

TDateTime EncodeDateTime(const TDateTimeParts& parts)
{
    // The date is checked first, so an impossible date reports "Invalid date." even when the time
    // is also wrong.
    const double date = EncodeDate(parts.year, parts.month, parts.day);
    return Combine(date, EncodeTime(parts.hour, parts.minute, parts.second, parts.millisecond));
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    // Written as a negated conjunction so that NaN also raises. The lower bound sits one day below
    // kFirstDay because trunc maps values just below -693593 back to that first day.
    if (!(value > kFirstDay - 1.0 && value < kPastLastDay))
        throw EConvertError("Invalid date-time value.");
    const double wholeDay = std::trunc(value);
    long long day = static_cast<long long>(wholeDay);
    // Uses the magnitude, so a negative value yields its time of day as described for the type.
    long long milliseconds = std::llround(std::fabs(value - wholeDay) * kMillisecondsPerDay);
    // Example: -1.999999999 rounds to 86400000 ms, so day -1 becomes day 0, which is 1899-12-30
    // 0:00.
    if (milliseconds >= kMillisecondsPerDayInt) {
        // 23:59:59.9995 and later belong to the next calendar day.
        milliseconds -= kMillisecondsPerDayInt;
        ++day;
    }
    TDateTimeParts parts;
    // CivilFromDays counts from 1970-01-01, hence the offset is subtracted.
    CivilFromDays(day - kEpochOffsetDays, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(milliseconds % 1000);
    parts.second = static_cast<int>(milliseconds / 1000 % 60);
    parts.minute = static_cast<int>(milliseconds / 60000 % 60);
    // At most 23, because the milliseconds are below one full day here.
    parts.hour = static_cast<int>(milliseconds / 3600000);
    return parts;
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    // Example: -1.25 gives 0.25, the same time of day that DecodeDateTime reads.
    return std::fabs(value - std::trunc(value));
}

TDateTime Now()
{
    // A fixed clock replaces the system clock entirely, for Date() as well.
    if (g_clockFixed.load())
        return g_fixedNow.load();
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    TDateTimeParts parts;
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    // A leap second is shown as the last second of its minute.
    parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    // Adding 1000 before the second % keeps the milliseconds within 0..999 even for instants
    // before 1970, where the count is negative.
    parts.millisecond = static_cast<int>((sinceEpoch.count() % 1000 + 1000) % 1000);
    return EncodeDateTime(parts);
}

TDateTime Date()
{
    return DateOf(Now());
}

// Captures the current clock state before Set, so the destructor puts back whatever was active;
// nested guards restore correctly when they end in reverse order.
TFixedClock::TFixedClock(TDateTime now) : m_wasFixed(g_clockFixed.load()), m_previous(g_fixedNow.load())
{
    Set(now);
}

TFixedClock::~TFixedClock()
{
    // The value is restored first, then the flag.
    g_fixedNow.store(m_previous);
    g_clockFixed.store(m_wasFixed);
}

void TFixedClock::Set(TDateTime now)
{
    // The value is stored before the flag is raised, so Now() never sees the flag set with a stale
    // value.
    g_fixedNow.store(now);
    g_clockFixed.store(true);
}

} // namespace zentova
