#include "OmbryLibrary/process/DescribeError.h"

#include "OmbryLibrary/process/ProcessRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using OmbryLibrary::describeError;

namespace {

TEST(DescribeErrorTest, SystemErrorsGiveTheSystemSentenceOthersTheirOwn) {
    const std::system_error missing(ENOENT, std::generic_category(), "open /x");
    EXPECT_EQ(describeError(missing), "No such file or directory");
    EXPECT_EQ(describeError(OmbryLibrary::ProcessRunner::Failure("Cannot start \"/x\".")), "Cannot start \"/x\".");
    EXPECT_EQ(describeError(std::make_exception_ptr(missing)), "No such file or directory");
    EXPECT_EQ(describeError(std::make_exception_ptr(42)), "Unknown error.");
}

}  // namespace
