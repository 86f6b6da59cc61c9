/*
 * Checks that DescribeException prefixes the library's own exceptions with their class name, and
 * standard exceptions with the word Exception.
 */
#include "common/exception.h"

#include <gtest/gtest.h>

namespace zentova {
namespace {

TEST(ExceptionTest, DescribesOwnAndStandardExceptions)
{
    EXPECT_EQ(DescribeException(EInOutError("Read beyond end of file")), "EInOutError: Read beyond end of file");
    EXPECT_EQ(DescribeException(EConvertError("bad")), "EConvertError: bad");
    EXPECT_EQ(DescribeException(std::runtime_error("x")), "Exception: x");
}
} // namespace
} // namespace zentova
