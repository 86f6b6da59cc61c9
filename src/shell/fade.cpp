// Fade figures.
#include "shell/fade.h"

#include <algorithm>
#include <cmath>

namespace zentova {

namespace {

// The most one retune may move the speed.
constexpr double kMaxSpeedChange = 0.1;

} // namespace

double FadeStep(int width, int height, TFadeChoice choice, bool browserOrdering)
{
    // Example: 1024 x 768 gives 786432 / 50000, about 15.73; small windows stop at 2.
    double step = std::max(2.0, static_cast<double>(width) * height / 50000.0);
    if (choice == TFadeChoice::VeryFast)
        step += 5;
    // Instantaneous and browser ordering replace the step, so the +5 of Very Fast is lost there.
    if (choice == TFadeChoice::Instantaneous || browserOrdering)
        step = 255;
    return std::clamp(step, 0.0, 255.0);
}

int FadeChange(double step, double speed)
{
    // Example: step 15.73 at speed 6 gives 94.4, which rounds to 94.
    return static_cast<int>(std::lround(std::min(255.0, step * speed)));
}

double RetuneFadeSpeed(double speed, double durationMs)
{
    // Example: at speed 6 a 400 ms fade wants 12, which the 0.1 limit turns into 6.1.
    const double wanted = speed * durationMs / kFadeTargetMs;
    const double tuned = std::clamp(wanted, speed - kMaxSpeedChange, speed + kMaxSpeedChange);
    return std::clamp(tuned, kMinFadeSpeed, kMaxFadeSpeed);
}

} // namespace zentova
