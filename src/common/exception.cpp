// Text of an exception for error reports.
#include "common/exception.h"

namespace zentova {

std::string ExceptionClassName(const std::exception& error)
{
    // A class built with ZENTOVA_EXCEPTION reports its own declared name; a failed allocation
    // shows as EOutOfMemory, and every other standard exception as Exception.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->ClassName();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return "EOutOfMemory";
    return "Exception";
}

std::string DescribeException(const std::exception& error)
{
    return ExceptionClassName(error) + ": " + error.what();
}

} // namespace zentova
