// Texts of the unhandled-error report.
#include "shell/error_report_text.h"

#include "common/exception.h"

namespace zentova {

std::string AppendActivityLog(const std::string& message, const std::vector<std::string>& entries)
{
    std::string list;
    std::size_t first = 0;
    // Example: 25 entries give first = 5, so entries 5 to 24 are kept.
    if (entries.size() > kReportedActivityEntries) {
        first = entries.size() - kReportedActivityEntries;
        list = "(tailed) ";
    }
    for (std::size_t i = first; i < entries.size(); ++i) {
        // The separator goes only between entries; no entries give "(UserActivityLog: )".
        if (i > first)
            list += ';';
        list += entries[i];
    }
    return message + " (UserActivityLog: " + list + ")";
}

TErrorDescription DescribeError(const std::exception_ptr& error)
{
    // An empty pointer is caught here because rethrowing it is undefined.
    if (!error)
        return {kObjectlessException, ""};
    try {
        // Rethrowing recovers the type. Anything derived from std::exception gives its class name
        // and what(), and any other thrown value reads as objectless.
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return {ExceptionClassName(caught), caught.what()};
    } catch (...) {
        return {kObjectlessException, ""};
    }
}

} // namespace zentova
