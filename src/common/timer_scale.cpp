// The timer scale.
#include "common/timer_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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

int ScaledInterval(int milliseconds)
{
    return std::max(1, static_cast<int>(std::lround(milliseconds * g_scale.load())));
}

} // namespace zentova
