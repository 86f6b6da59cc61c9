// The intervals of the screen timers and the scale every one of them runs at. The program runs
// at scale 1; tests shrink the scale so that a five-minute timer fires in milliseconds.
#pragma once

namespace zentova {

inline constexpr int kClockIntervalMs = 1000;      // the clock of the sign-in, table and order screens
inline constexpr int kSignInIdleMs = 10000;        // clears the sign-in entry
inline constexpr int kSalesAlertMs = 2000;         // hides the sales alert
inline constexpr int kTableTimeoutMs = 300000;     // the table screen goes back to sign-in
inline constexpr int kSalesTimeoutMs = 300000;     // the order screen discards its changes
inline constexpr int kHideTimerMs = 1000;          // the browser-ordering instance hides its windows
inline constexpr int kChangeLockMs = 2000;         // the change lock after returning from sales

// The variable through which the process tests run the terminal program's timers faster (a
// five-minute timeout in seconds); nothing of it applies unless the test sets it.
inline constexpr const char* kTestTimerScaleVariable = "ZENTOVA_TEST_TIMER_SCALE";

// Sets the scale (greater than 0) for timers started from now on.
void SetTimerScale(double scale);
double TimerScale();
// The scale the variable gives, when it is set to a number above 0 and at most 1.
void ApplyTestTimerScale();
// The interval scaled, at least 1 ms.
int ScaledInterval(int milliseconds);

} // namespace zentova
