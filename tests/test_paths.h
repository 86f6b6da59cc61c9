// Where a test finds its data and the built programs. The folders are compiled into one small
// generated file per test program, so the test sources compile the same wherever the tree lies.
#pragma once

const char* ZentovaTestDataDir();
const char* ZentovaDistDir();

#define ZENTOVA_TEST_DATA_DIR ZentovaTestDataDir()
#define ZENTOVA_DIST_DIR ZentovaDistDir()
