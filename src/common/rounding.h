// Rounding to a decimal digit under the floating-point rounding mode, and a guard for that mode.
#pragma once

namespace zentova {

// round(x / 10^digit) * 10^digit: digit -2 rounds to cents, 0 to whole units, 1 to tens. The
// rounding step follows the current floating-point mode: ties to the even neighbour normally,
// towards minus infinity under a downward TRoundingModeGuard.
double RoundTo(int digit, double x);

enum class TRoundingMode { ToNearest, Downward };

// Sets the floating-point rounding mode of the calling thread while it lives and restores the
// previous mode afterwards ("Always Round Down" uses the downward mode).
class TRoundingModeGuard {
public:
    explicit TRoundingModeGuard(TRoundingMode mode = TRoundingMode::Downward);
    ~TRoundingModeGuard();
    TRoundingModeGuard(const TRoundingModeGuard&) = delete;
    TRoundingModeGuard& operator=(const TRoundingModeGuard&) = delete;

private:
    int m_previousMode;
};

} // namespace zentova
