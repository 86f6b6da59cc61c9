// The one assertion of the fuzz targets: a broken rule stops the run at once, in every build
// type, so that the fuzzer keeps the input that broke it.
#pragma once

#include <cstdlib>

namespace zentova::fuzzing {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace zentova::fuzzing
