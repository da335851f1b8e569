/*
 * Checks Ombry::remoteTarget with a table of commands, each paired with the host known when the
 * command started. That host comes back as the target, except when the command itself opens a
 * connection, no host was known or the host begins with a dash.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/session/RemoteCommandTarget.h"

namespace {

TEST(RemoteCommandTarget, ConnectingCommandsRunHere) {
    struct Case {
        std::string command;
        std::optional<std::string> hostAtStart;
        std::optional<std::string> expected;
    };
    // A leading space does not hide ssh, but before ombry it does: " ombry ssh web-1" still
    // expects web-1.
    const Case cases[] = {
        {"ls -l", "web-1", "web-1"},
        {"ls -l", std::nullopt, std::nullopt},
        {"ssh web-1", "web-1", std::nullopt},
        {"mosh web-1", "web-1", std::nullopt},
        {"et web-1", "web-1", std::nullopt},
        {"  ssh web-1", "web-1", std::nullopt},
        {"ombry ssh web-1", "web-1", std::nullopt},
        {" ombry ssh web-1", "web-1", "web-1"},
        {"sshfs x y", "web-1", "web-1"},
        {"", "web-1", "web-1"},
        {"ls", "-bad", std::nullopt},
    };
    for (const Case& c : cases) {
        auto target = Ombry::remoteTarget(c.command, c.hostAtStart);
        EXPECT_EQ(target ? std::optional<std::string>(target->host) : std::nullopt, c.expected)
            << c.command;
        if (target) {
            EXPECT_FALSE(target->user);
            EXPECT_FALSE(target->port);
        }
    }
}

}  // namespace
