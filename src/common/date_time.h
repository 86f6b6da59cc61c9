// The date-time value of the data files: days since 30 December 1899 with the time of day as the
// fraction, and its conversions to and from the calendar. Text forms live in the conversions.
#pragma once

#include <optional>

namespace zentova {

// Days since 1899-12-30 0:00; the fraction is the time of day. Before that day the integer part
// is still the day and the magnitude of the fraction the time (-1.25 is 1899-12-29 6:00).
using TDateTime = double;

// "No date" in every file and record.
inline constexpr TDateTime kNoDateTime = -1.0;

inline constexpr double kMillisecondsPerDay = 86400000.0;

struct TDateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const TDateTimeParts&) const = default;
};

// Validated encoders; an impossible date or time raises EConvertError.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(const TDateTimeParts& parts);

// The same without raising: nothing for an impossible date or time.
std::optional<TDateTime> TryEncodeDateTime(const TDateTimeParts& parts);

// Calendar fields of a value, rounded to the nearest millisecond (a time that rounds up to
// 24:00 moves to the next day). Years 1..9999 are supported.
TDateTimeParts DecodeDateTime(TDateTime value);

// Whole-day part (the day a value falls on, at 0:00) and time-of-day part (always >= 0).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Local time now, and today at 0:00.
TDateTime Now();
TDateTime Date();

// Fixes the clock for tests while it lives: Now() returns the given value and Date() its day.
// Guards nest; the previous clock comes back when a guard ends.
class TFixedClock {
public:
    explicit TFixedClock(TDateTime now);
    ~TFixedClock();
    TFixedClock(const TFixedClock&) = delete;
    TFixedClock& operator=(const TFixedClock&) = delete;

    void Set(TDateTime now);

private:
    bool m_wasFixed;
    TDateTime m_previous;
};

} // namespace zentova
