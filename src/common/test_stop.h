// A way for the crash tests to end the program at a named point between two writes, as a power
// cut or a kill would: nothing of it runs unless the test sets the variable.
#pragma once

namespace zentova {

// The variable that names the point at which the program ends itself.
inline constexpr const char* kTestStopVariable = "ZENTOVA_TEST_STOP_AT";

// Ends the process at once with SIGKILL (no handler, nothing flushed) when the variable names
// `point`; otherwise does nothing.
void StopHereForTest(const char* point);

} // namespace zentova
