// Starting a program on a worker thread and waiting for it, and ending a program that outlives
// its time-out. Both run as self-freeing workers.
#pragma once

#include "shell/programs.h"

#include <functional>
#include <optional>
#include <string>

namespace zentova {

enum class TWaitForEnd { No, Yes };
enum class TCallbackThread { Worker, Main };

using TProgramDone = std::function<void(std::optional<TProcessHandle> process)>;

// Starts the program as RunProgram does, on a worker; when asked, waits until it has ended;
// then calls `done` (if any) with the process handle (none when it could not start), on the
// main thread when asked.
void RunProgramST(const std::string& file, const std::string& parameters, const std::string& folder,
                  TWaitForEnd wait, TProgramDone done, TCallbackThread callbackThread = TCallbackThread::Main);

// A worker that sleeps for the time-out, then waits up to the time-out again (at least 100 ms)
// for the process to end, and kills it if it still runs.
void KillProcessST(TProcessHandle process, int timeoutMs);

} // namespace zentova
