// Clamping and wrapping helpers.
#include "common/clamping.h"

#include "common/exception.h"

#include <algorithm>
#include <limits>

namespace zentova {
namespace {

// Makes min <= max before either bound is used, changing only the bound that the priority names.
// With None, a reversed pair raises ERangeError instead of being clamped.
template <typename T>
void ResolveRange(T& min, T& max, TRangePriority priority)
{
    // Written as !(max < min) so that min == max counts as a valid one-value range and passes
    // unchanged.
    if (!(max < min))
        return;
    switch (priority) {
    case TRangePriority::RaiseMax:
        max = min;
        return;
    case TRangePriority::LowerMin:
        min = max;
        return;
    case TRangePriority::None:
        break;
    }
    throw ERangeError("Max < Min not allowed, specify a priority.");
}

} // namespace

std::int64_t Cap(std::int64_t value, std::int64_t min, std::int64_t max, TRangePriority priority)
{
    ResolveRange(min, max, priority);
    return std::clamp(value, min, max);
}

double CapF(double value, double min, double max, TRangePriority priority)
{
    ResolveRange(min, max, priority);
    return std::clamp(value, min, max);
}

std::int64_t BoundLoop(std::int64_t value, std::int64_t min, std::int64_t max, TRangePriority priority)
{
    // After this call max >= min, so the ring size below is at least 1 and the modulo never
    // divides by zero.
    ResolveRange(min, max, priority);
    // 128 bits: the range of a full 64-bit ring does not fit in 64.
    const __int128 size = static_cast<__int128>(max) - min + 1;
    // C++ % keeps the sign of the left operand, so a value below min gives a negative offset that
    // is moved up by one ring length. Example: min 1, max 12, value 0 gives (0 - 1) % 12 = -1,
    // then 11, so the result is 12.
    __int128 offset = (static_cast<__int128>(value) - min) % size;
    if (offset < 0)
        offset += size;
    return static_cast<std::int64_t>(min + offset);
}

std::int64_t CeilAdd(std::int64_t a, std::int64_t b, std::int64_t ceiling)
{
    std::int64_t sum = 0;
    // On overflow the true sum lies past the int64 range on the side of b's sign. When b > 0 it
    // exceeds any ceiling; otherwise the lowest int64 is returned.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? ceiling : std::numeric_limits<std::int64_t>::min(); // saturated
    return std::min(sum, ceiling);
}

std::int64_t CeilSub(std::int64_t a, std::int64_t b, std::int64_t floor)
{
    std::int64_t difference = 0;
    // Subtracting a negative b overflows upwards, giving the highest int64; subtracting a positive
    // b overflows downwards, below any floor.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : floor; // saturated
    return std::max(difference, floor);
}

// Unlike CeilAdd, the bound comes first and the value last.
double CeilAddD(double ceiling, double b, double value)
{
    return std::min(value + b, ceiling);
}

double CeilSubD(double floor, double b, double value)
{
    return std::max(value - b, floor);
}

} // namespace zentova
