// The program's exception classes: each carries the system's literal message and reports
// its class name, so that the unhandled-error report can read "ClassName: message".
#pragma once

#include <stdexcept>
#include <string>

namespace zentova {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* ClassName() const noexcept { return "Exception"; }
    std::string Message() const { return what(); }
};

// Declares an exception class derived from `Base` whose ClassName() is its own name.
#define ZENTOVA_EXCEPTION(Name, Base)                                      \
    class Name : public Base {                                             \
    public:                                                                \
        using Base::Base;                                                  \
        const char* ClassName() const noexcept override { return #Name; } \
    }

// Input/output failures of the file channel and the record primitives.
ZENTOVA_EXCEPTION(EInOutError, Exception);
// Text that cannot be converted to a number or date.
ZENTOVA_EXCEPTION(EConvertError, Exception);
// A value outside the range an operation allows.
ZENTOVA_EXCEPTION(ERangeError, Exception);

// The class name an error report shows for any exception; standard exceptions report their
// type's role.
std::string ExceptionClassName(const std::exception& error);

// "ClassName: message" for any exception.
std::string DescribeException(const std::exception& error);

} // namespace zentova
