// The installed shell windows.
#include "common/ui/shell_windows.h"

#include "common/exception.h"

namespace zentova {

namespace {

// Not owned. It is null until SetShellWindows runs, and passing null makes ShellWindows throw
// again.
TShellWindows* g_windows = nullptr;

} // namespace

TShellWindows& ShellWindows()
{
    if (!g_windows)
        throw Exception("The program's windows are not set up yet");
    return *g_windows;
}

void SetShellWindows(TShellWindows* windows)
{
    g_windows = windows;
}

} // namespace zentova
