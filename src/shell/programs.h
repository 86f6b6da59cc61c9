// Starting other programs, restarting this one and the ways this process ends. The invocation
// (program file and arguments) and the guard's release are registered once at start-up.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zentova {

// A started program: its process id.
using TProcessHandle = std::int64_t;

enum class TShowMode { Hidden = 0, Minimised = 1, Default = 2 };
enum class TStartErrors { Reported, Quiet };

// Each argument in double quotes, an empty one as "NULL", separated by single spaces.
std::string CreateParamString(const std::vector<std::string>& arguments);

// Starts `file` with the parameter text `parameters` (quoted as CreateParamString does) in
// `folder` (empty: the file's own folder). A file that is not a program is opened with the
// desktop's application for it. None when it could not be started; unless quiet, the user is
// told. The show mode is a wish: the desktop decides how a started program's windows appear.
std::optional<TProcessHandle> RunProgram(const std::string& file, const std::string& parameters,
                                         const std::string& folder = {},
                                         TStartErrors errors = TStartErrors::Quiet,
                                         TShowMode show = TShowMode::Default);

// Opens a document or address with the desktop's application for it ("xdg-open", the target its
// one argument; no shell). None when the opener could not be started; the user is told.
std::optional<TProcessHandle> OpenWithDesktop(const std::string& target);

// True while the process runs.
bool ProcessRunning(TProcessHandle process);

// The program file and arguments this process was started with, recorded once at start-up.
void SetProgramInvocation(std::string programFile, std::vector<std::string> arguments);
const std::string& ProgramFile();
const std::vector<std::string>& ProgramArguments();

// What ends the single-instance guard; RestartApp and RunProgramQT call it before starting a
// program that must pass the guard.
void SetGuardRelease(std::function<void()> release);
void ReleaseGuard();
// The normal end-of-program clean-up (the run's temporary folder goes); endprogram runs it.
void SetEndProgramCleanup(std::function<void()> cleanup);
// Where start-up and start failures are told to the user (a message box once the windows exist).
void SetProgramMessageHook(std::function<void(const std::string& text)> hook);

// Posts a message to the endpoint `window` through the helper "wmsend" of the helper folder,
// started hidden with the four quoted arguments window, message, wParam, lParam.
void MySendMessage(const std::string& window, int message, std::int64_t wParam, const std::string& lParam);

// Kills the process at once, without any clean-up.
[[noreturn]] void FullTerminate(int exitCode = 0);
// Ends the program at once after the normal end-of-program clean-up.
[[noreturn]] void endprogram(int exitCode = 0);
// Releases the guard, starts the program file again with the same arguments in the program
// folder, and kills this process.
[[noreturn]] void RestartApp();
// Releases the guard, starts `file` and kills this process.
[[noreturn]] void RunProgramQT(const std::string& file, const std::string& parameters, const std::string& folder = {});

} // namespace zentova
