/*
 * Runs checkPendingForm over a table of byte strings: a single unfinished escape sequence or a
 * single unfinished UTF-8 character succeeds, and the other strings give one of three errors.
 */
#include <gtest/gtest.h>

#include <string>

#include "stream/PendingForm.h"

namespace zaririrovi {
namespace {

TEST(PendingFormTest, AcceptsOnlyTheTwoCanonicalForms) {
    // The errors differ by cause: a complete euro sign leaves nothing pending, a letter in front
    // of \xe2 is not canonical, and the newline in \x1b[1\n would take effect again on replay.
    struct Case {
        std::string bytes;
        Status expected;
    } cases[] = {
        {"\x1b[38;5", Status::success()},
        {"\x1b", Status::success()},
        {"\x1b]0;half a title", Status::success()},
        {"\x1bP+q54", Status::success()},
        {"\xe2\x82", Status::success()},
        {"\xe2", Status::success()},
        {"\xf0\x9f\x98", Status::success()},
        {"abc", CoreError::noPendingState},
        {"\xe2\x82\xac", CoreError::noPendingState},
        {"\x9b\x31", CoreError::noPendingState},
        {"\x1b\x9b\x31", CoreError::nonCanonicalContinuation},
        {"a\xe2", CoreError::nonCanonicalContinuation},
        {"\x1b[1;\x1b[", CoreError::nonCanonicalContinuation},
        {"ab\x1b[2", CoreError::nonCanonicalContinuation},
        {"\x1b[1\n", CoreError::replayWouldCommit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkPendingForm(c.bytes), c.expected) << ::testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace zaririrovi
