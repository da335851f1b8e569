/*
 * Runs tables of strings through the host, user and whole-destination checks and compares each
 * verdict with the expected one. The tables pair values at the length limits with values one
 * character longer, and add strings with spaces, control bytes, non-ASCII bytes and a leading
 * dash. A destination is a host with an optional user and "@" before it, so the last table also
 * covers how the two parts combine.
 */
#include "OmbryLibrary/ssh/SSHDestination.h"
#include "OmbryLibrary/ssh/SSHTarget.h"

#include <gtest/gtest.h>

#include <string>

using OmbryLibrary::SSHTarget;
namespace SSHDestination = OmbryLibrary::SSHDestination;

namespace {

// The text is a std::string because one host case holds a NUL byte: built with an explicit length
// of 4 it reaches the check as four characters, where a plain C string would end after "db".
struct Case {
    std::string text;
    bool valid;
};

TEST(SSHDestinationRules, Hosts) {
    const Case cases[] = {
        {"db1", true},
        {"10.0.0.5", true},
        {"fe80::1", true},
        {"host:22", true},
        {"db1.rack4.", true},
        {"A-b_c.d", true},
        {std::string(253, 'h'), true},
        {std::string(254, 'h'), false},
        {"", false},
        {"[fe80::1]", false},
        {"fe80::1%en0", false},
        {"-oProxyCommand=x", false},
        {".example", false},
        {"a b", false},
        {" db1", false},
        {"db1 ", false},
        {"db\t1", false},
        {"b@c", false},
        {"d\xC3\xA9v", false},            // é
        {"\xD0\xB0", false},              // Cyrillic а
        {std::string("db\0x", 4), false},  // NUL
        {"a/b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SSHTarget::isValidHost(c.text), c.valid) << c.text;
}

// Users stop at 64 characters, hosts at 253. A colon is refused here although a host may hold one.
TEST(SSHDestinationRules, Users) {
    const Case cases[] = {
        {"ops", true},
        {"deploy.bot_1-x", true},
        {std::string(64, 'u'), true},
        {std::string(65, 'u'), false},
        {"", false},
        {"-l", false},
        {"a:b", false},
        {"a b", false},
        {"ops\t", false},
        {"\xC3\xB6ps", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SSHTarget::isValidUser(c.text), c.valid) << c.text;
}

TEST(SSHDestinationRules, CharacterChecks) {
    EXPECT_FALSE(SSHTarget::containsInvalidHostCharacter("fe80::1"));
    EXPECT_TRUE(SSHTarget::containsInvalidUserCharacter("fe80::1"));
    EXPECT_FALSE(SSHTarget::containsInvalidUserCharacter("a.b-c_D9"));
    EXPECT_TRUE(SSHTarget::containsInvalidHostCharacter("a%b"));
    EXPECT_TRUE(SSHTarget::containsInvalidHostCharacter("a\xFF"));  // not UTF-8 at all
    // An empty string holds no bad character, yet isValidHost refuses it: emptiness needs its own
    // check.
    EXPECT_FALSE(SSHTarget::containsInvalidHostCharacter(""));
}

TEST(SSHDestinationRules, Destinations) {
    const std::string user64(64, 'u');
    // The total has its own limit of 300. One more "h" makes a host of 236, fine by itself, but a
    // destination of 301.
    const std::string host(235, 'h');  // 64 + 1 + 235 = 300
    const Case cases[] = {
        {"db1", true},
        {"ops@db1", true},
        {"ops@fe80::1", true},
        {user64 + "@" + host, true},
        {user64 + "@" + host + "h", false},  // 301 characters, although each part passes
        {"-oProxyCommand=x", false},
        {"-@db1", false},
        {"ops@-db1", false},
        {"ops@.db1", false},
        {"@db1", false},
        {"ops@", false},
        {"@", false},
        {"", false},
        {"a@b@c", false},
        {"ops @db1", false},
        {"ops@ db1", false},
        {"ops@db1\t", false},
        {"\xC3\xA9@db1", false},
        {std::string(65, 'u') + "@db1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(SSHDestination::isValid(c.text), c.valid) << c.text;
}

}  // namespace
