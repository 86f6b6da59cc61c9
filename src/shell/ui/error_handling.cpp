// The program's error handling and its error reporter.
#include "shell/ui/error_handling.h"

#include "common/implicit_sync.h"
#include "common/soft_error.h"
#include "shell/run_mode.h"
#include "shell/ui/error_dialog.h"
#include "store/user_activity_log.h"

#include <QCoreApplication>
#include <QThread>

#include <unistd.h>

namespace zentova {

TUnhandledErrorHandling ProgramErrorHandling(const TRunMode& mode, const TUserActivityLog& log,
                                             std::function<void()> terminate)
{
    TUnhandledErrorHandling handling;
    // A client gets the hook built from its run mode, and any other terminal gets the hook built
    // from the activity log.
    handling.Hook = mode.IsClient ? ClientErrorHook(mode) : ServerErrorHook(log);
    handling.ShowReport = ErrorShowModal;
    handling.Terminate = std::move(terminate);
    handling.WaitForReport = WaitWhileAnotherReportIsOpen;
    return handling;
}

void WaitWhileAnotherReportIsOpen()
{
    // Only the main thread processes events here. That is what lets a worker's blocking dialog
    // request run while the main thread waits.
    if (qApp && QThread::currentThread() == qApp->thread()) {
        QCoreApplication::processEvents();
        ImplicitCheckSynchronize("");
    }
    // Every call sleeps 1 ms, on any thread, so a loop around this call does not spin.
    QThread::msleep(1);
}

TErrorReporter ProgramErrorReporter(const TRunMode& mode, TUserActivityLog& log)
{
    // Only a terminal that is not a client keeps its own data, so only it treats worker errors as
    // background failures.
    const bool ownsData = !mode.IsClient;
    return [ownsData, &log](const std::string& className, const std::string& message) {
        // Without a QApplication, `onWorker` is false and every error goes to
        // HandleUnhandledError.
        const bool onWorker = qApp && QThread::currentThread() != qApp->thread();
        if (ownsData && onWorker)
            ReportBackgroundFailure(log, className + ": " + message);
        else
            HandleUnhandledError({className, message});
    };
}

void ReportBackgroundFailure(TUserActivityLog& log, const std::string& text)
{
    // Both the log entry and the warning start with kBackgroundFailurePrefix, so their text
    // matches exactly.
    const std::string entry = kBackgroundFailurePrefix + text;
    log.Add(entry);
    // Writes the entry plus a newline straight to the standard-error descriptor with ::write,
    // which bypasses the buffered streams.
    const std::string line = entry + "\n";
    ::write(STDERR_FILENO, line.c_str(), line.size());
    // The warning waits for the staff on its own thread, one at a time; the failing worker
    // goes on (and ends) at once.
    ReportSoftError(entry);
}

} // namespace zentova
