// The unhandled-error handler.
#include "shell/unhandled_errors.h"

#include "shell/programs.h"
#include "shell/run_mode.h"
#include "store/user_activity_log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

namespace zentova {

namespace {

// SetupLock guards Handling only; ReportLock is held while one report is shown, and Reporter names
// the thread that shows it so that a nested error on that same thread can be recognised.
struct THandlerState {
    std::mutex SetupLock;
    TUnhandledErrorHandling Handling;
    // One report at a time.
    std::mutex ReportLock;
    std::atomic<std::thread::id> Reporter{};
};

// MarkTerminalStarted sets this and the client hook reads it; it is atomic because errors can be
// handled on any thread.
std::atomic<bool> g_terminalStarted{false};

THandlerState& State()
{
    // A function-local static is built on first use in a thread-safe way, so an error handled
    // before any install still finds valid state.
    static THandlerState state;
    return state;
}

TUnhandledErrorHandling Handling()
{
    std::lock_guard lock(State().SetupLock);
    // A copy is returned, so an InstallUnhandledErrorHandling that runs during a report does not
    // change the handling already under way.
    return State().Handling;
}

} // namespace

void InstallUnhandledErrorHandling(TUnhandledErrorHandling handling)
{
    std::lock_guard lock(State().SetupLock);
    State().Handling = std::move(handling);
}

void HandleUnhandledError(TErrorDescription error)
{
    THandlerState& state = State();
    const TUnhandledErrorHandling handling = Handling();
    // A second error on the thread that holds the report returns here; waiting would spin forever
    // on the ReportLock that this thread itself holds.
    if (state.Reporter.load() == std::this_thread::get_id())
        return;
    // The hook runs before any waiting, so a client hook can restart or end the process even while
    // another thread's report is open.
    if (handling.Hook)
        handling.Hook(error);
    // Never blocks outright: the report being shown may need this thread's events.
    while (!state.ReportLock.try_lock()) {
        if (handling.WaitForReport)
            handling.WaitForReport();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // adopt_lock takes over the lock won by try_lock, so it is released on every way out of this
    // function.
    std::lock_guard report(state.ReportLock, std::adopt_lock);
    state.Reporter = std::this_thread::get_id();
    const std::string text = error.Text();
    std::string program;
    if (handling.ShowReport)
        program = handling.ShowReport(text);
    else
        ::write(STDERR_FILENO, (text + "\n").c_str(), text.size() + 1);
    if (!program.empty()) {
        ReleaseGuard();
        RunProgram(program, CreateParamString({"SystemFailed"}));
    }
    // Reporter is cleared before Terminate, so a Terminate that returns leaves no stale owner
    // behind for a later report.
    state.Reporter = std::thread::id();
    if (handling.Terminate)
        handling.Terminate();
    else
        FullTerminate(1);
}

void HandleUnhandledException(const std::exception_ptr& error)
{
    HandleUnhandledError(DescribeError(error));
}

namespace {

int FailedStartsSoFar()
{
    const char* value = std::getenv(kStartAttemptsVariable);
    if (!value)
        return 0;
    // Anything that is no count reads as none.
    const long count = std::strtol(value, nullptr, 10);
    // strtol gives 0 for text without digits, and the clamp keeps the count within
    // 0..kMaxFailedStarts, so "7" reads as 3 and "-2" as 0.
    return static_cast<int>(std::clamp<long>(count, 0, kMaxFailedStarts));
}

} // namespace

std::string GaveUpRestartingText(int failedStarts)
{
    return " (this terminal failed to start " + std::to_string(failedStarts)
        + " times in a row and does not restart again; please have its data files checked)";
}

void MarkTerminalStarted()
{
    // Removing the variable means a restart after this point counts its failures from zero again.
    g_terminalStarted = true;
    ::unsetenv(kStartAttemptsVariable);
}

std::function<void(TErrorDescription&)> ClientErrorHook(const TRunMode& mode)
{
    // The display needs no restoring here: sales display mode never changes the resolution.
    const bool browserOrdering = mode.IsHTML;
    return [browserOrdering](TErrorDescription& error) {
        // Only a client that has not reached its first screen counts. With kMaxFailedStarts at 3
        // and the variable at "2", this failure is the third, so the text is appended and the hook
        // returns; the report is then shown and the process ends instead of restarting.
        if (!browserOrdering && !g_terminalStarted) {
            const int failedStarts = FailedStartsSoFar() + 1;
            if (failedStarts >= kMaxFailedStarts) {
                error.Message += GaveUpRestartingText(failedStarts);
                const std::string text = error.Text() + "\n";
                ::write(STDERR_FILENO, text.c_str(), text.size());
                return;
            }
            ::setenv(kStartAttemptsVariable, std::to_string(failedStarts).c_str(), 1);
        }
        const std::string text = error.Text() + "\n";
        ::write(STDERR_FILENO, text.c_str(), text.size());
        // The browser-ordering instance ends with code 1 and does not restart.
        if (browserOrdering)
            FullTerminate(1);
        RestartApp();
    };
}

std::function<void(TErrorDescription&)> ServerErrorHook(const TUserActivityLog& log)
{
    // The log is captured by reference, so it must live as long as the installed handling.
    return [&log](TErrorDescription& error) { error.Message = AppendActivityLog(error.Message, log.Get()); };
}

namespace {

void OnTerminate()
{
    // Inside a terminate handler, current_exception gives the exception in flight, or a null
    // pointer when terminate was called without one; DescribeError receives either.
    HandleUnhandledException(std::current_exception());
    // This ends the process even if a replaced Terminate returned.
    FullTerminate(1);
}

// A fault leaves the process in an unknown state: only async-signal-safe steps are taken. A
// client restarts itself with execv; any other terminal writes the report and ends.
std::vector<std::string> g_faultCommand;
// These are argv-style pointers into g_faultCommand's strings with a trailing null. They are built
// in advance because a signal handler must not allocate.
std::vector<char*> g_faultArguments;
bool g_faultRestarts = false;

void OnFault(int signalNumber)
{
    // Only literal strings, write, execv and _exit are used here; each of them is allowed in a
    // signal handler.
    const char* name = signalNumber == SIGSEGV ? "EAccessViolation: Access violation\n"
        : signalNumber == SIGFPE               ? "EMathError: Arithmetic fault\n"
                                               : "EExternalException: Run-time fault\n";
    ::write(STDERR_FILENO, name, std::strlen(name));
    // execv replaces the process with the same program and arguments; if it fails, _exit ends the
    // process.
    if (g_faultRestarts)
        ::execv(g_faultArguments[0], g_faultArguments.data());
    ::_exit(1);
}

} // namespace

void InstallProcessFaultHandlers(TFaultAction onFault)
{
    // Restart needs a known program path; with an empty one the fault only reports and exits.
    g_faultRestarts = onFault == TFaultAction::Restart && !ProgramFile().empty();
    g_faultCommand = {ProgramFile()};
    g_faultCommand.insert(g_faultCommand.end(), ProgramArguments().begin(), ProgramArguments().end());
    g_faultArguments.clear();
    // The data() pointers stay valid only while g_faultCommand is unchanged, which is why both
    // vectors are rebuilt together on each install.
    for (std::string& part : g_faultCommand)
        g_faultArguments.push_back(part.data());
    g_faultArguments.push_back(nullptr);
    std::set_terminate(OnTerminate);
    struct sigaction action {};
    action.sa_handler = OnFault;
    // SA_RESETHAND restores the default action, so a second fault inside the handler ends the
    // process instead of looping. SA_NODEFER leaves the signal unblocked, and because execv keeps
    // the signal mask, the restarted program can still catch it.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        ::sigaction(signalNumber, &action, nullptr);
}

} // namespace zentova
