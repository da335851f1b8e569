/*
 * Checks how a destination or a ready launch plan becomes an ssh target, and what that target then
 * shows, runs and compares equal to. Host and user are validated on the way in, and refused input
 * yields no target. A target with a plan takes its label, program and arguments from the plan;
 * without one it derives them from host, user and port.
 */
#include "OmbryLibrary/ssh/SSHTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using OmbryLibrary::SSHLaunchPlan;
using OmbryLibrary::SSHTarget;

namespace {

TEST(SSHTarget, DestinationsSplitAtTheFirstAtOnly) {
    struct Case {
        std::string destination;
        std::optional<std::string> host;  // nothing: refused
        std::optional<std::string> user;
    };
    // a@b@c is cut into a and b@c, and the second @ makes the host invalid. host:822 stays whole:
    // no port is split off, and colons are allowed as in fe80::1. Brackets, a zone such as %en0
    // and surrounding blanks are refused rather than stripped.
    const Case cases[] = {
        {"ops@db1", "db1", "ops"},
        {"db1.rack4", "db1.rack4", std::nullopt},
        {"host:822", "host:822", std::nullopt},
        {"deploy@fe80::1", "fe80::1", "deploy"},
        {"@db1", std::nullopt, std::nullopt},
        {"ops@", std::nullopt, std::nullopt},
        {"@", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"a@b@c", std::nullopt, std::nullopt},
        {"-oProxyCommand=x", std::nullopt, std::nullopt},
        {"-l@db1", std::nullopt, std::nullopt},
        {"ops@.db1", std::nullopt, std::nullopt},
        {"ops@[fe80::1]", std::nullopt, std::nullopt},
        {"ops@fe80::1%en0", std::nullopt, std::nullopt},
        {" ops@db1", std::nullopt, std::nullopt},
        {"ops@db1\t", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto target = SSHTarget::fromDestination(c.destination, std::nullopt);
        // ASSERT ends the test on a mismatch, so c.host can be read below once target holds a
        // value.
        ASSERT_EQ(target.has_value(), c.host.has_value()) << c.destination;
        if (!target) continue;
        EXPECT_EQ(target->host, *c.host);
        EXPECT_EQ(target->user, c.user);
        EXPECT_EQ(target->port, std::nullopt) << "a port never comes from the destination";
        EXPECT_FALSE(target->plan);
    }
}

TEST(SSHTarget, MakeValidatesHostAndUserAndKeepsThemUnchanged) {
    EXPECT_TRUE(SSHTarget::make("Db1", std::nullopt, 22));
    EXPECT_EQ(SSHTarget::make("Db1", "Ops", 22)->host, "Db1");
    EXPECT_FALSE(SSHTarget::make("db1", std::string(), std::nullopt)) << "an empty user is refused, not dropped";
    // The limits are inclusive: 64 characters for a user and 253 for a host pass, one more fails.
    EXPECT_FALSE(SSHTarget::make("db1", std::string(65, 'u'), std::nullopt));
    EXPECT_TRUE(SSHTarget::make("db1", std::string(64, 'u'), std::nullopt));
    EXPECT_FALSE(SSHTarget::make(std::string(254, 'h'), std::nullopt, std::nullopt));
    EXPECT_TRUE(SSHTarget::make(std::string(253, 'h'), std::nullopt, std::nullopt));
    EXPECT_FALSE(SSHTarget::make(" db1", std::nullopt, std::nullopt));
}

TEST(SSHTarget, DisplayNames) {
    struct Case {
        std::string host;
        std::optional<std::string> user;
        std::string shown;
    };
    // The host is cut to its first non-empty label, so db1.rack4 shows db1 and .example shows
    // example. Hosts made only of digits and dots stay whole, while 1pass.rack4 has letters and is
    // cut. With no label at all, as in "...", the text is shown as it is.
    const Case cases[] = {
        {"db1", "ops", "ops@db1"},
        {"db1.rack4", std::nullopt, "db1"},
        {"db1.rack4", "ops", "ops@db1"},
        {"10.0.0.5", std::nullopt, "10.0.0.5"},
        {"10.0.0.5", "ops", "ops@10.0.0.5"},
        {"10.1", std::nullopt, "10.1"},
        {"fe80::1", std::nullopt, "fe80::1"},
        {"fe80::1", "ops", "ops@fe80::1"},
        {"host:822", std::nullopt, "host:822"},
        {"db1.", std::nullopt, "db1"},
        {"123", std::nullopt, "123"},
        {"1pass.rack4", std::nullopt, "1pass"},
        {".example", std::nullopt, "example"},
        {"a..b", std::nullopt, "a"},
        {"...", std::nullopt, "..."},
    };
    // The fields are filled in directly, without validation, so that odd hosts such as "..." reach
    // displayName.
    for (const auto& c : cases)
        EXPECT_EQ((SSHTarget{c.host, c.user, std::nullopt, std::nullopt}.displayName()), c.shown) << c.host;
}

TEST(SSHTarget, ArgumentsAndExecutableWithoutAPlan) {
    const auto target = SSHTarget::make("h", "deploy", 822);
    ASSERT_TRUE(target);
    // The list starts with the program's name, as argv does. The -- ends ssh's options, so the
    // host after it cannot be taken for one.
    EXPECT_EQ(target->arguments(), (std::vector<std::string>{"ssh", "-p", "822", "-l", "deploy", "--", "h"}));
    EXPECT_EQ(target->executable(), "/usr/bin/ssh");
    EXPECT_EQ(SSHTarget::make("h", std::nullopt, std::nullopt)->arguments(),
              (std::vector<std::string>{"ssh", "--", "h"}));
}

TEST(SSHTarget, FromPlan) {
    SSHLaunchPlan plan;
    plan.executable = "/usr/bin/mosh";
    // Port 2222 sits inside a single mosh argument; the target does not look there and hands the
    // words on unchanged.
    plan.arguments = {"mosh", "--ssh=ssh -p 2222", "ops@db1.rack4"};
    plan.destination = "ops@db1.rack4";
    plan.label = "";
    const auto target = SSHTarget::fromPlan(plan);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "db1.rack4");
    EXPECT_EQ(target->user, "ops");
    EXPECT_EQ(target->port, std::nullopt) << "no port even when the plan's arguments carry one";
    EXPECT_EQ(target->displayName(), "") << "the plan's label even when empty";
    EXPECT_EQ(target->executable(), "/usr/bin/mosh");
    EXPECT_EQ(target->arguments(), plan.arguments);

    // The plan's destination is validated like any other, and a bad one refuses the whole target.
    plan.destination = "-oProxyCommand=x";
    EXPECT_FALSE(SSHTarget::fromPlan(plan));
}

TEST(SSHTarget, EqualityAndHashCoverAllFourFields) {
    const SSHTarget base{"db1", "ops", 22, std::nullopt};
    SSHLaunchPlan plan;
    plan.destination = "ops@db1";
    // Each row changes one field of base, so a field left out of the comparison or the hash makes
    // its row fail. The first row also shows that case counts in host names.
    const SSHTarget differing[] = {
        {"DB1", "ops", 22, std::nullopt},
        {"db1", std::nullopt, 22, std::nullopt},
        {"db1", "ops", std::nullopt, std::nullopt},
        {"db1", "ops", 23, std::nullopt},
        {"db1", "ops", 22, plan},
    };
    const std::hash<SSHTarget> hash;
    EXPECT_EQ(base, (SSHTarget{"db1", "ops", 22, std::nullopt}));
    EXPECT_EQ(hash(base), hash(SSHTarget{"db1", "ops", 22, std::nullopt}));
    for (const auto& other : differing) {
        EXPECT_NE(base, other) << other.host;
        // Unequal values may share a hash under the standard's rules, so this holds for these
        // chosen values and could fail after a change to the hash that is still legal.
        EXPECT_NE(hash(base), hash(other)) << other.host;
    }
}

}  // namespace
