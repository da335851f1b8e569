/*
 * Checks which environment a table gives for a host name after it has been built from profiles and
 * SSH configuration entries. Two small builders make the inputs, and each test asks one constant
 * table for hosts in several spellings. The first test covers where names come from, the second
 * which profile wins when several claim one name.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/remote/HostEnvironmentTable.h"

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostEnvironmentTable;
using OmbryLibrary::HostProfile;
using OmbryLibrary::SSHConfigHosts;

namespace {

HostProfile profile(std::string destination, std::optional<std::string> displayName,
                    HostEnvironment environment) {
    HostProfile made;
    made.destination = std::move(destination);
    made.displayName = std::move(displayName);
    made.environment = std::move(environment);
    return made;
}

SSHConfigHosts::Entry alias(std::string name, std::string hostName) {
    SSHConfigHosts::Entry entry;
    entry.alias = std::move(name);
    entry.hostName = std::move(hostName);
    return entry;
}

TEST(HostEnvironmentTable, NamesFromDestinationDisplayNameAndConfiguration) {
    // Names come from the destination without its user part, from the display name, and from the
    // configuration entry: the profile web is reached as web-01.example.com through its alias.
    const HostEnvironmentTable table(
        {profile("ops@db1.eu.corp", std::nullopt, HostEnvironment::production()),
         profile("gate", "Front Door", HostEnvironment::development()),
         profile("plain", std::nullopt, HostEnvironment::none()),
         profile("web", std::nullopt, HostEnvironment::staging())},
        {alias("web", "Web-01.Example.com")});
    struct Case {
        std::string host;
        HostEnvironment expected;
    };
    // Letter case is ignored, and a host without a full match falls back to its first label:
    // db1.other is no known name, but db1 is the label of db1.eu.corp, so it gives production.
    const Case cases[] = {
        {"db1.eu.corp", HostEnvironment::production()},
        {"DB1.EU.CORP", HostEnvironment::production()},
        {"db1", HostEnvironment::production()},
        {"db1.other", HostEnvironment::production()},
        {"front door", HostEnvironment::development()},
        {"web-01.example.com", HostEnvironment::staging()},
        {"web-01", HostEnvironment::staging()},
        {"plain", HostEnvironment::none()},
        {"unknown", HostEnvironment::none()},
        {"", HostEnvironment::none()},
    };
    for (const Case& c : cases) EXPECT_EQ(table.environment(c.host), c.expected) << c.host;
}

TEST(HostEnvironmentTable, FullNamesGoToTheLastProfileFirstLabelsToTheFirst) {
    const HostEnvironmentTable table(
        {profile("a@db1.eu.corp", std::nullopt, HostEnvironment::production()),
         profile("b", "db1", HostEnvironment::staging()),
         profile("c@db1.us.corp", std::nullopt, HostEnvironment::development())},
        {});
    // The display name db1 is a full name of the second profile, so it beats the label db1 that
    // the first and third share.
    EXPECT_EQ(table.environment("db1"), HostEnvironment::staging());
    EXPECT_EQ(table.environment("db1.eu.corp"), HostEnvironment::production());
    EXPECT_EQ(table.environment("db1.us.corp"), HostEnvironment::development());
}

}  // namespace
