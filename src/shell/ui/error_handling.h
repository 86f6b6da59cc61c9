// What the terminal program does with errors nothing handled: the unhandled-error handling of
// its run mode, and the error reporter that tells a failure on the main thread (reported, then
// the program ends) from a background failure of a worker (reported, and the till goes on).
#pragma once

#include "common/error_reporter.h"
#include "shell/unhandled_errors.h"

#include <functional>
#include <string>

namespace zentova {

class TUserActivityLog;
struct TRunMode;

// Starts the entries and alerts of background failures.
inline constexpr const char* kBackgroundFailurePrefix = "Background failure: ";

// The handling of the program: the client or the server hook, the error-report dialog, the
// given way to end the process, and waits that keep the main thread's events running.
TUnhandledErrorHandling ProgramErrorHandling(const TRunMode& mode, const TUserActivityLog& log,
                                             std::function<void()> terminate);

// One pause while another thread's report is open: on the main thread, pending events and
// hand-overs run (a worker's report is shown through them); elsewhere a 1 ms sleep.
void WaitWhileAnotherReportIsOpen();

// The reporter of the program. On a terminal that owns the data (not a client), an error that
// reaches it on a worker thread (a backup, a printer, a peer of the web server) is a
// background failure: it is written to the activity log and shown to the staff in a warning,
// and the till keeps selling. Errors on the main thread, and every error of a client (which
// restarts), go to the unhandled-error handling.
TErrorReporter ProgramErrorReporter(const TRunMode& mode, TUserActivityLog& log);

// The log entry and the warning of one background failure.
void ReportBackgroundFailure(TUserActivityLog& log, const std::string& text);

} // namespace zentova
