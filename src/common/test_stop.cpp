// The crash tests' stopping point.
#include "common/test_stop.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zentova {

void StopHereForTest(const char* point)
{
    const char* wanted = std::getenv(kTestStopVariable);
    if (wanted != nullptr && std::strcmp(wanted, point) == 0)
        std::raise(SIGKILL);
}

} // namespace zentova
