/*
 * Checks which directory reports point to a host other than this one, and how a folder is quoted
 * into the cd line typed for it.
 */
#include <gtest/gtest.h>

#include "app/pane/DirectoryStaging.h"

namespace Ombry {
namespace {

TEST(DirectoryStagingTest, hostTest) {
    const std::optional<std::string> name = "Build-7.example.org";
    struct Case {
        const char* report;
        std::optional<std::string> hostName;
        bool another;
    };
    // Host names compare without regard to case, and the short BUILD-7 matches the full name. A
    // missing host or localhost means this machine even when its own name is unknown; a plain path
    // or another scheme never names a machine.
    const std::vector<Case> cases = {
        {"file://other.example.org/tmp", name, true},
        {"kitty-shell-cwd://other/tmp", name, true},
        {"file:///tmp", name, false},
        {"file://localhost/tmp", name, false},
        {"file://LOCALHOST/tmp", name, false},
        {"file://build-7.example.org/tmp", name, false},
        {"file://BUILD-7/tmp", name, false},
        {"/tmp", name, false},
        {"http://other/tmp", name, false},
        {"file://other/tmp", std::nullopt, true},
        {"file:///tmp", std::nullopt, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(DirectoryStaging::namesAnotherMachine(test.report, test.hostName), test.another)
            << test.report;
}

TEST(DirectoryStagingTest, changeDirectoryLineQuotesTheFolder) {
    // The -- keeps a folder from being read as an option. A quote inside the name closes the
    // quoting, is escaped, and opens it again.
    EXPECT_EQ(DirectoryStaging::changeDirectoryLine("/srv/-x y"), "cd -- '/srv/-x y'");
    EXPECT_EQ(DirectoryStaging::changeDirectoryLine("/srv/it's"), "cd -- '/srv/it'\\''s'");
    EXPECT_EQ(DirectoryStaging::changeDirectoryLine("/srv/plain"), "cd -- /srv/plain");
}

}  // namespace
}  // namespace Ombry
