// Running the benchmarks of one program after its main has set up what they need.
#pragma once

#include <benchmark/benchmark.h>

namespace zentova::bench {

// The benchmarks named on the command line (all by default); 1 for an argument it does not know.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace zentova::bench
