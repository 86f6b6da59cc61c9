// RoundTo and the rounding-mode guard. Built with -frounding-math so that nothing is folded
// under an assumed mode; UnderMode keeps each step between its mode switches.
#include "common/rounding.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace zentova {
namespace {

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// From 2^52 on every double is a whole number.
constexpr double kFirstWholeOnly = 4503599627370496.0;

// Relative error a decimal value picks up from its binary form and one scaling, with room to spare.
constexpr double kBinaryNoise = 8 * std::numeric_limits<double>::epsilon();

double PowerOfTen(int exponent)
{
    if (exponent < static_cast<int>(std::size(kExactPowersOfTen)))
        return kExactPowersOfTen[exponent];
    return std::pow(10.0, exponent);
}

// One arithmetic step under a rounding mode. Compilers treat arithmetic as independent of the
// mode, even with -frounding-math, and would move a step across the switch or merge it with the
// same operation done under another mode; the volatile copies pin it between the switches.
template <typename TStep>
double UnderMode(int mode, double input, TStep step)
{
    std::fesetround(mode);
    volatile double pinnedInput = input;
    volatile double pinnedOutput = step(pinnedInput);
    return pinnedOutput;
}

double WholeNearest(double value)
{
    return std::nearbyint(value);
}

} // namespace

double RoundTo(int digit, double x)
{
    if (!std::isfinite(x))
        return x;
    const int mode = std::fegetround();
    // Scaling is done to nearest whatever the mode, and a result within the binary noise of a
    // whole number is that number: only the step to a whole number may round down, or 19.99
    // (held as 19.98999...) would scale to just under 1999 and lose a cent.
    double scaled = UnderMode(FE_TONEAREST, x, [digit](double value) {
        const double factor = PowerOfTen(std::abs(digit));
        return digit < 0 ? value * factor : value / factor;
    });
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kFirstWholeOnly) {
        // Already whole at this digit.
        std::fesetround(mode);
        return x;
    }
    const double nearestWhole = UnderMode(FE_TONEAREST, scaled, WholeNearest);
    if (std::fabs(scaled - nearestWhole) <= std::fabs(scaled) * kBinaryNoise)
        scaled = nearestWhole;
    const double whole = UnderMode(mode, scaled, WholeNearest);
    const double result = UnderMode(FE_TONEAREST, whole, [digit](double value) {
        const double factor = PowerOfTen(std::abs(digit));
        return digit < 0 ? value / factor : value * factor;
    });
    std::fesetround(mode);
    return result;
}

TRoundingModeGuard::TRoundingModeGuard(TRoundingMode mode) : m_previousMode(std::fegetround())
{
    std::fesetround(mode == TRoundingMode::Downward ? FE_DOWNWARD : FE_TONEAREST);
}

TRoundingModeGuard::~TRoundingModeGuard()
{
    std::fesetround(m_previousMode);
}

} // namespace zentova
