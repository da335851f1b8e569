/*
 * Checks how hosts from the ssh configuration and saved profiles merge into one ordered list of
 * rows, and what is then read from it. Configuration entries come first in their own order, and
 * saved profiles without an entry follow. That catalog order matters beyond rows(), because
 * search() and recent() fall back on it to break ties.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/RemoteHostCatalog.h"

using OmbryLibrary::HostEnvironment;
using OmbryLibrary::HostProfile;
using OmbryLibrary::PortForward;
using OmbryLibrary::RemoteHostCatalog;
using Entry = OmbryLibrary::SSHConfigHosts::Entry;

namespace {

// File and line are the same for all entries made here, so the tests tell them apart by alias.
Entry entry(std::string alias) {
    Entry made;
    made.alias = std::move(alias);
    made.file = "/home/u/.ssh/config";
    made.line = 1;
    return made;
}

HostProfile profile(std::string destination) {
    HostProfile made;
    made.destination = std::move(destination);
    return made;
}

// Reduces rows to their destinations, so that a comparison checks both membership and order.
std::vector<std::string> destinations(const std::vector<RemoteHostCatalog::Row>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.destination);
    return names;
}

TEST(RemoteHostCatalogTest, SavedProfilesReplaceDefaultsInPlaceAndTheRestFollow) {
    auto named = profile("web");
    named.displayName = "Web server";
    auto first = profile("extra");
    first.notes = "first";
    auto later = profile("extra");
    later.notes = "later";
    // Matching is case-sensitive: web takes over the second row in place, while Web gets a row of
    // its own. Of the two profiles for extra the later one wins, and they share a single row.
    const RemoteHostCatalog catalog({entry("db"), entry("web"), entry("cache")},
                                    {profile("Web"), named, first, later});
    EXPECT_EQ(destinations(catalog.rows()),
              (std::vector<std::string>{"db", "web", "cache", "Web", "extra"}));
    const auto& web = catalog.rows()[1];
    EXPECT_EQ(web.profile, named);
    // The line below dereferences config, so the test must stop here if it is unset.
    ASSERT_TRUE(web.config);
    EXPECT_EQ(web.config->alias, "web");
    EXPECT_EQ(web.title(), "Web server");
    EXPECT_EQ(web.section(), "SSH Config");
    // An entry with no saved profile is given the default one for its alias.
    EXPECT_EQ(catalog.rows()[0].profile, RemoteHostCatalog::defaultProfile("db"));
    EXPECT_EQ(catalog.rows()[0].title(), "db");
    EXPECT_FALSE(catalog.rows()[3].config);
    EXPECT_EQ(catalog.rows()[3].section(), "Saved");
    EXPECT_EQ(catalog.rows()[4].profile.notes, "later");
}

TEST(RemoteHostCatalogTest, SubtitlesFromTheConfigurationAndTheProfile) {
    struct Case {
        const char* name;
        RemoteHostCatalog::Row row;
        const char* expected;
    };
    auto full = entry("prod");
    full.hostName = "10.0.0.5";
    full.user = "deploy";
    full.port = "2222";
    full.proxyJump = "bastion";
    auto port22 = entry("plain");
    port22.port = "22";
    auto leadingZero = entry("zero");
    leadingZero.port = "022";
    auto userOnly = entry("alias");
    userOnly.user = "me";
    auto busy = profile("busy");
    busy.port = 2200;
    busy.jumps = {"a", "b"};
    busy.transport = HostProfile::Transport::mosh;
    busy.persistence = HostProfile::Persistence::tmux;
    auto standard = profile("standard");
    standard.port = 22;
    auto configWithPort = profile("plain");
    configWithPort.port = 2200;
    // With an entry, the subtitle comes from the entry, and the alias stands in for a missing host
    // name. Its port is text and is hidden only when it reads exactly 22, so 022 is shown. The
    // profile's own 2200 is left out beside an entry. With no entry, the profile supplies the
    // port, jumps, transport and persistence, and all defaults give an empty string.
    const Case cases[] = {
        {"full entry", {"prod", profile("prod"), full}, "deploy@10.0.0.5 :2222 via bastion"},
        {"port 22 hidden", {"plain", profile("plain"), port22}, "plain"},
        {"leading zero shown", {"zero", profile("zero"), leadingZero}, "zero :022"},
        {"user and alias", {"alias", profile("alias"), userOnly}, "me@alias"},
        {"saved, defaults", {"standard", standard, std::nullopt}, ""},
        {"saved, everything", {"busy", busy, std::nullopt}, "port 2200 via a, b Mosh tmux"},
        {"profile port hidden beside an entry", {"plain", configWithPort, port22}, "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.row.subtitle(), c.expected) << c.name;
}

TEST(RemoteHostCatalogTest, SectionsInNumericCaseInsensitiveOrderThenConfigThenSaved) {
    auto grouped = [](std::string destination, std::string group) {
        auto made = profile(std::move(destination));
        made.group = std::move(group);
        return made;
    };
    auto emptyGroup = profile("blank");
    emptyGroup.group = "";
    // Plain byte order would put Homelab before clients and rack10 before rack9. The two uses of
    // rack9 give one section. An empty group counts as none, and a group called Saved merges into
    // the fixed last section instead of being sorted among the groups.
    const RemoteHostCatalog catalog(
        {entry("c1")}, {grouped("a", "rack10"), grouped("b", "Homelab"), grouped("c", "rack9"),
                        grouped("d", "clients"), profile("e"), emptyGroup, grouped("f", "Saved"),
                        grouped("g", "rack9")});
    EXPECT_EQ(catalog.sections(), (std::vector<std::string>{"clients", "Homelab", "rack9", "rack10",
                                                            "SSH Config", "Saved"}));
    EXPECT_TRUE(RemoteHostCatalog().sections().empty());
}

// Each distinctive word is planted in one text of one host, so a hit shows that this text is
// searched.
TEST(RemoteHostCatalogTest, SearchesTheNineTextsBestFirst) {
    auto tagged = profile("t1");
    tagged.tags = {"kubernetes", "blue"};
    auto noted = profile("n1");
    noted.notes = "rotate the certificates";
    auto badged = profile("b1");
    badged.environment = HostEnvironment::custom("eu-west", "00FF00");
    auto commented = entry("c1");
    commented.comment = "legacy mailer";
    auto addressed = entry("h1");
    addressed.hostName = "zebra.example.org";
    addressed.user = "quokka";
    const RemoteHostCatalog catalog({commented, addressed}, {tagged, noted, badged});
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    // Section titles are searched too, so Saved finds the three profiles without an entry. Case is
    // ignored. A query of nothing but whitespace, the ideographic space U+3000 included, returns
    // the whole catalog in order.
    const Case cases[] = {
        {"kubernetes", {"t1"}},
        {"certificates", {"n1"}},
        {"EU-WEST", {"b1"}},
        {"mailer", {"c1"}},
        {"zebra", {"h1"}},
        {"quokka", {"h1"}},
        {"Saved", {"t1", "n1", "b1"}},
        {"SSH Config", {"c1", "h1"}},
        {"nothing-like-it", {}},
        {" \t ", {"c1", "h1", "t1", "n1", "b1"}},
        {"\u3000", {"c1", "h1", "t1", "n1", "b1"}},
        {"\n\n", {"c1", "h1", "t1", "n1", "b1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(destinations(catalog.search(c.query)), c.expected) << c.query;
}

TEST(RemoteHostCatalogTest, SearchOrdersByScoreAndKeepsCatalogOrderForTies) {
    const RemoteHostCatalog catalog({entry("xweb"), entry("web"), entry("web1"), entry("web2")},
                                    {});
    // The exact match leads, then the two prefix matches, which tie and keep their order. xweb
    // comes last although it is first in the catalog.
    const auto found = destinations(catalog.search("web"));
    EXPECT_EQ(found, (std::vector<std::string>{"web", "web1", "web2", "xweb"}));
}

TEST(RemoteHostCatalogTest, RecentIsTheLatestConnectionWithTiesInCatalogOrder) {
    // Read once, so that both ties hold exactly the same time.
    const auto now = std::chrono::system_clock::now();
    auto older = profile("older");
    older.lastConnected = now - std::chrono::hours(1);
    auto tieA = profile("tieA");
    tieA.lastConnected = now;
    auto tieB = profile("tieB");
    tieB.lastConnected = now;
    EXPECT_TRUE(RemoteHostCatalog({entry("x")}, {profile("y")}).recent(1).empty());
    // tieB was listed before tieA and stays ahead, so the sort has to be stable. x has never been
    // connected and is left out, which is why asking for five gives three.
    const RemoteHostCatalog catalog({entry("x")}, {older, tieB, tieA});
    EXPECT_EQ(destinations(catalog.recent(1)), (std::vector<std::string>{"tieB"}));
    EXPECT_EQ(destinations(catalog.recent(5)), (std::vector<std::string>{"tieB", "tieA", "older"}));
    EXPECT_TRUE(catalog.recent(0).empty());
}

// Reading from a catalog without rows gives empty results, and it equals a default-constructed
// one.
TEST(RemoteHostCatalogTest, EmptyInputsGiveAnEmptyCatalog) {
    const RemoteHostCatalog catalog({}, {});
    EXPECT_TRUE(catalog.rows().empty());
    EXPECT_TRUE(catalog.search("a").empty());
    EXPECT_TRUE(catalog.search("").empty());
    EXPECT_TRUE(catalog.recent(1).empty());
    EXPECT_EQ(catalog, RemoteHostCatalog());
}

}  // namespace
