// Text of an exception for error reports.
#include "common/exception.h"

namespace zentova {

std::string DescribeException(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return std::string(own->ClassName()) + ": " + own->what();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return std::string("EOutOfMemory: ") + error.what();
    return std::string("Exception: ") + error.what();
}

} // namespace zentova
