// The texts of the unhandled-error report: "ClassName: message", with the user activity log
// appended on server and standalone terminals.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace zentova {

// The class name shown when an error carries no error object.
inline constexpr const char* kObjectlessException = "ObjectlessException";
// Only this many activity entries go into a report; older ones are dropped.
inline constexpr std::size_t kReportedActivityEntries = 20;

// message + " (UserActivityLog: " + entries joined with ";" + ")"; with more than 20 entries only
// the last 20 are kept and the list starts with "(tailed) ".
std::string AppendActivityLog(const std::string& message, const std::vector<std::string>& entries);

struct TErrorDescription {
    std::string ClassName;
    std::string Message;

    std::string Text() const { return ClassName + ": " + Message; }
};

// The class name and message of a caught error; an empty pointer or an object that is no
// exception reads as "ObjectlessException".
TErrorDescription DescribeError(const std::exception_ptr& error);

} // namespace zentova
