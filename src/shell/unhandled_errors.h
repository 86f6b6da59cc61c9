// The one handler of errors that nothing handled: on the main thread, in worker threads and
// run-time faults. A hook chosen by the run mode runs first (a client restarts itself, a server
// or standalone terminal adds the user activity log), then the report is shown and the process
// is killed.
#pragma once

#include "shell/error_report_text.h"

#include <functional>
#include <string>

namespace zentova {

class TUserActivityLog;
struct TRunMode;

struct TUnhandledErrorHandling {
    // Runs first; may change the message or end the process.
    std::function<void(TErrorDescription& error)> Hook;
    // Shows the report and gives a program to start afterwards (empty: none).
    std::function<std::string(const std::string& text)> ShowReport;
    // Ends the process; FullTerminate unless a test replaces it.
    std::function<void()> Terminate;
    // One pause while another thread's report is open (1 ms by default). The main thread must
    // keep its events running here: a worker's report is shown by the main thread, so a main
    // thread that only slept would wait for a report that waits for it.
    std::function<void()> WaitForReport;
};

// Installs the handling for the rest of the run.
void InstallUnhandledErrorHandling(TUnhandledErrorHandling handling);

// Reports an error and ends the process. Reports from other threads wait for the one being
// shown (calling WaitForReport meanwhile); a report raised on the same thread while its report
// is open is dropped (and returns).
void HandleUnhandledError(TErrorDescription error);
void HandleUnhandledException(const std::exception_ptr& error);

// A client that fails before its first screen restarts into the same failure (a damaged file
// it cannot repair); the restarts are counted in this environment variable, which the new
// process inherits, and after this many failed starts in a row the client stops restarting.
inline constexpr const char* kStartAttemptsVariable = "ZENTOVA_FAILED_STARTS";
inline constexpr int kMaxFailedStarts = 3;
// Appended to the message of the error that ends the last attempt.
std::string GaveUpRestartingText(int failedStarts);

// The hook of client terminals: the browser-ordering instance ends at once, any other client
// restarts with the same arguments and shows nothing; after kMaxFailedStarts failed starts in a
// row it does not restart but lets the report be shown, with GaveUpRestartingText appended.
std::function<void(TErrorDescription&)> ClientErrorHook(const TRunMode& mode);
// The terminal reached its first screen: a later error restarts it without counting.
void MarkTerminalStarted();
// The hook of server and standalone terminals: the activity log goes into the message.
std::function<void(TErrorDescription&)> ServerErrorHook(const TUserActivityLog& log);

// Routes uncaught exceptions (std::terminate) to the handler. A fault signal leaves too little
// of the process to show anything: a client restarts in place, any other terminal writes the
// report to standard error and ends.
enum class TFaultAction { Report, Restart };
void InstallProcessFaultHandlers(TFaultAction action);

} // namespace zentova
