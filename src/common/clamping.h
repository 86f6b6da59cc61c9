// Keeping whole numbers and doubles inside bounds: clamping, wrapping and capped sums.
#pragma once

#include <cstdint>

namespace zentova {

// What to do when a caller gives max < min.
enum class TRangePriority {
    None = 0,     // raise ERangeError "Max < Min not allowed, specify a priority."
    RaiseMax = 1, // max becomes min
    LowerMin = 2, // min becomes max
};

// value clamped to min..max.
std::int64_t Cap(std::int64_t value, std::int64_t min, std::int64_t max,
                 TRangePriority priority = TRangePriority::None);
double CapF(double value, double min, double max, TRangePriority priority = TRangePriority::None);

// value wrapped into min..max as on a ring (max + 1 becomes min, min - 1 becomes max).
std::int64_t BoundLoop(std::int64_t value, std::int64_t min, std::int64_t max,
                       TRangePriority priority = TRangePriority::None);

// min(a + b, ceiling) and max(a - b, floor), without overflow.
std::int64_t CeilAdd(std::int64_t a, std::int64_t b, std::int64_t ceiling);
std::int64_t CeilSub(std::int64_t a, std::int64_t b, std::int64_t floor);

// min(value + b, ceiling) and max(value - b, floor).
double CeilAddD(double ceiling, double b, double value);
double CeilSubD(double floor, double b, double value);

} // namespace zentova
