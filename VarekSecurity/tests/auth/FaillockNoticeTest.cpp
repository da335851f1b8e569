// pam_faillock's lockout note among the other notes a stack may show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VarekSecurity/auth/FaillockNotice.h"

namespace {

using VarekSecurity::isFaillockNotice;

// The whole text has to match: the fixed words, a count made of digits and the closing full stop,
// with nothing before or after. So 3 and 12345 pass, while a missing count, "three", a missing
// stop or a trailing "Really." fails.
TEST(FaillockNoticeTest, OnlyTheLockoutNoteWithACountIsOne) {
    struct Row {
        std::string message;
        bool notice;
    };
    const std::vector<Row> rows{
        {"The account is locked due to 3 failed logins.", true},
        {"The account is locked due to 12345 failed logins.", true},
        {"The account is locked due to  failed logins.", false},
        {"The account is locked due to three failed logins.", false},
        {"The account is locked due to 3 failed logins", false},
        {"The account is locked due to 3 failed logins. Really.", false},
        {"x The account is locked due to 3 failed logins.", false},
        {"The account is locked due to %u failed logins.", false},
        {"(10 minutes left to unlock)", false},
        {"Password: ", false},
        {"", false},
    };
    // The message is streamed so that a failing row names itself.
    for (const auto& row : rows)
        EXPECT_EQ(isFaillockNotice(row.message), row.notice) << row.message;
}

}  // namespace
