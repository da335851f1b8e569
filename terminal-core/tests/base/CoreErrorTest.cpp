/*
 * Checks that error codes map to their names and that Result and Status carry an error unchanged.
 */
#include <gtest/gtest.h>

#include "base/CoreError.h"

namespace zaririrovi {
namespace {

TEST(CoreError, PublishedCodesIndexTheirNames) {
    struct Case {
        uint16_t code;
        std::string_view name;
    };
    // These numbers are fixed by the test: renumbering an error or moving its name breaks a row.
    for (const Case& c : {Case{7, "OutOfMemory"}, Case{168, "OutOfSpace"},
                          Case{185, "InvalidValue"}, Case{160, "InvalidContinuation"},
                          Case{161, "ContinuationDisabled"}, Case{162, "ContinuationUnavailable"}}) {
        EXPECT_EQ(errorName(c.code), c.name) << c.code;
    }
    EXPECT_EQ(errorName(CoreError::styleSetOutOfMemory), "StyleSetOutOfMemory");
    EXPECT_EQ(errorName(CoreError::blankRowHasContent), "BlankRowHasContent");
}

TEST(CoreError, CodesWithoutANameReadAsUnknown) {
    // Both ends of the 16-bit range give a fixed text, so a code from outside can be looked up
    // without a range check.
    EXPECT_EQ(errorName(uint16_t{0}), "Unknown");
    EXPECT_EQ(errorName(uint16_t{0xFFFF}), "Unknown");
}

TEST(CoreError, ResultCarriesEitherValueOrError) {
    Result<int> value = 42;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 42);
    EXPECT_TRUE(value.status().ok());

    // A Result is made straight from an error code, and its status() compares equal to a Status
    // made from the same code.
    Result<int> failed = CoreError::outOfSpace;
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), CoreError::outOfSpace);
    EXPECT_EQ(failed.status(), Status(CoreError::outOfSpace));
    EXPECT_EQ(Status(CoreError::outOfMemory).code(), 7);
}

}  // namespace
}  // namespace zaririrovi
