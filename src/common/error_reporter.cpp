// The installed error reporter and its default.
#include "common/error_reporter.h"

#include <cstdio>
#include <mutex>

namespace zentova {
namespace {

std::mutex g_reporterMutex;
TErrorReporter g_reporter;

} // namespace

TErrorReporter SetErrorReporter(TErrorReporter reporter)
{
    std::lock_guard lock(g_reporterMutex);
    std::swap(g_reporter, reporter);
    return reporter;
}

void ReportError(const std::string& className, const std::string& message)
{
    TErrorReporter reporter;
    {
        // Called outside the lock, so a reporter may itself report or replace the reporter.
        std::lock_guard lock(g_reporterMutex);
        reporter = g_reporter;
    }
    if (reporter)
        reporter(className, message);
    else
        std::fprintf(stderr, "%s: %s\n", className.c_str(), message.c_str());
}

} // namespace zentova
