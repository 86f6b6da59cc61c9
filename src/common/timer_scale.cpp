// The timer scale.
#include "common/timer_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace zentova {

namespace {

std::atomic<double> g_scale{1.0};

} // namespace

void SetTimerScale(double scale)
{
    if (scale > 0)
        g_scale = scale;
}

double TimerScale() { return g_scale; }

void ApplyTestTimerScale()
{
    const char* text = std::getenv(kTestTimerScaleVariable);
    if (!text)
        return;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    // Only ever faster: the variable cannot stretch a time-out.
    if (end != text && *end == '\0' && scale > 0 && scale <= 1)
        SetTimerScale(scale);
}

int ScaledInterval(int milliseconds)
{
    return std::max(1, static_cast<int>(std::lround(milliseconds * g_scale.load())));
}

} // namespace zentova
