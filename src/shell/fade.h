// The figures of a window fade: how far the opacity moves each millisecond, and how the fade
// speed tunes itself so that a fade lasts about 200 ms.
#pragma once

#include "shell/fade_speed.h"

namespace zentova {

inline constexpr double kFadeTargetMs = 200.0;

// The step of a window of that size: width x height / 50000, at least 2; "Very Fast" adds 5;
// "Instantaneous" (and the browser-ordering instance) makes it 255. Kept within 0..255.
double FadeStep(int width, int height, TFadeChoice choice, bool browserOrdering);
// The opacity change per millisecond: round(min(255, step x speed)).
int FadeChange(double step, double speed);
// The speed after a fade of that duration: speed x duration / 200, at most 0.1 away from the
// old speed, then within 1..255.
double RetuneFadeSpeed(double speed, double durationMs);

} // namespace zentova
