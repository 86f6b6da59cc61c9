// Starting a program without a shell and waiting for it to end.
#pragma once

#include <string>
#include <vector>

namespace zentova {

// Starts `program` with the arguments as they are (no shell) in `workingFolder` and waits for it.
// `extraEnvironment` ("NAME=value" entries) is set for the program on top of this process's
// environment. Returns its exit code, or -1 when a signal ended it. EInOutError "Cannot start
// <program>: <reason>" when it cannot be started.
int RunProgramAndWait(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& workingFolder, const std::vector<std::string>& extraEnvironment = {});

} // namespace zentova
