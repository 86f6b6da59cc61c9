// Where a benchmark finds the built programs. The folder is compiled into one small generated
// file, so the benchmark sources compile the same wherever the tree lies.
#pragma once

const char* ZentovaBenchDistDir();

#define ZENTOVA_BENCH_DIST_DIR ZentovaBenchDistDir()
