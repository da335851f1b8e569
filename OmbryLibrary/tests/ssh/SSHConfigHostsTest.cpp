#include "OmbryLibrary/ssh/SSHConfigHosts.h"

#include "OmbryLibrary/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

using OmbryLibrary::SSHConfigHosts;
using OmbryLibrary::Testing::TemporaryFolder;
using OmbryLibrary::Testing::writeFile;
using Entry = SSHConfigHosts::Entry;
using Directive = SSHConfigHosts::Directive;

namespace {

class SSHConfigHostsTest : public ::testing::Test {
protected:
    TemporaryFolder home{"ssh-config"};
    std::string homePath = home.path.string();
    std::string config = homePath + "/.ssh/config";

    void write(const std::string& relative, const std::string& text) { writeFile(home.path / relative, text); }
};

Entry entry(std::string alias, std::string file, int line) {
    Entry made;
    made.alias = std::move(alias);
    made.file = std::move(file);
    made.line = line;
    return made;
}

TEST(SSHConfigDirectiveTest, SplitsKeywordsArgumentsQuotesSeparatorsAndComments) {
    struct Case {
        const char* line;
        std::optional<Directive> expected;
    };
    const Case cases[] = {
        {"HostName example.com", Directive{"hostname", {"example.com"}}},
        {"HostName=example.com", Directive{"hostname", {"example.com"}}},
        {"HostName = example.com", Directive{"hostname", {"example.com"}}},
        {"HostName\t=\texample.com", Directive{"hostname", {"example.com"}}},
        {"User = = x", Directive{"user", {"=", "x"}}},
        {"User a=b c=", Directive{"user", {"a=b", "c="}}},
        {"HOST \"my host\" b", Directive{"host", {"my host", "b"}}},
        {"Host a\"b c\"d", Directive{"host", {"ab cd"}}},
        {"Host \"\" x", Directive{"host", {"", "x"}}},
        {"Host \"open", Directive{"host", {"open"}}},
        {"Host \"a # b\" # gone", Directive{"host", {"a # b"}}},
        {"HostName real # trailing", Directive{"hostname", {"real"}}},
        {"HostName a#b", Directive{"hostname", {"a#b"}}},
        {"Port", Directive{"port", {}}},
        {"=x", Directive{"=x", {}}},
        {"", std::nullopt},
        {"   \t ", std::nullopt},
        {"# only", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SSHConfigHosts::splitDirective(c.line), c.expected) << c.line;
}

TEST_F(SSHConfigHostsTest, ListsHostsWithTheirFirstKeysCommentsAndIncludesInPlace) {
    write(".ssh/config",
          "# Web servers\n"                    // 1
          "#\n"                                // 2
          "#   primary  \n"                    // 3
          "Host web1 web2\n"                   // 4
          "  User deploy\n"                    // 5
          "  HostName = web.example.com\n"     // 6
          "  HostName second.example.com\n"    // 7
          "  Port=2222\n"                      // 8
          "Host *.internal !bad good ?x\n"     // 9
          "  ProxyJump bastion,other\n"        // 10
          "# orphan\n"                         // 11
          "\n"                                 // 12
          "Host \"my host\"\n"                 // 13
          "  HostName real # trailing\n"       // 14
          "Host *\n"                           // 15
          "  User nobody\n"                    // 16
          "Match host x\n"                     // 17
          "  User ignored\n"                   // 18
          "Host caps\n"                        // 19
          "Include conf.d/*.conf ~/extra " + homePath + "/abs\n"  // 20
          "  USER = capsuser\n"                // 21
          "Host web1\n"                        // 22
          "  User duplicate\n"                 // 23
          "\tmatch all\n");                    // 24
    write(".ssh/conf.d/b.conf", "Host inc-b\n");
    write(".ssh/conf.d/a.conf", "User before-any-host\nHost inc-a\n  Port 1\nMatch all\n  Port 2\n");
    write("extra", "Host tilde\n");
    write("abs", "Host absolute\n");

    const auto result = SSHConfigHosts::load(homePath);
    const std::string a = homePath + "/.ssh/conf.d/a.conf", b = homePath + "/.ssh/conf.d/b.conf";
    auto web1 = entry("web1", config, 4);
    web1.user = "deploy";
    web1.hostName = "web.example.com";
    web1.port = "2222";
    web1.comment = "Web servers primary";
    auto web2 = web1;
    web2.alias = "web2";
    auto good = entry("good", config, 9);
    good.proxyJump = "bastion,other";
    auto myHost = entry("my host", config, 13);
    myHost.hostName = "real";
    auto caps = entry("caps", config, 19);
    caps.user = "capsuser";
    auto incA = entry("inc-a", a, 2);
    incA.port = "1";
    const std::vector<Entry> expected{web1, web2, good, myHost, caps, incA, entry("inc-b", b, 1),
                                      entry("tilde", homePath + "/extra", 1),
                                      entry("absolute", homePath + "/abs", 1)};
    EXPECT_EQ(result.entries, expected);
    EXPECT_EQ(result.files, (std::vector<std::string>{config, a, b, homePath + "/extra", homePath + "/abs"}));
    EXPECT_EQ(result.matchBlocks, 3);
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(SSHConfigHostsTest, CarriageReturnLineEndsReadLikeLineFeeds) {
    const std::string text = "# note\nHost one\n  HostName h\n\n  Port 7\nHost two\n  User u\n";
    write(".ssh/config", text);
    write("crlf", std::regex_replace(text, std::regex("\n"), "\r\n"));
    const auto plain = SSHConfigHosts::load(homePath);
    auto crlf = SSHConfigHosts::load(homePath + "/crlf", homePath);
    for (auto& found : crlf.entries) found.file = config;
    EXPECT_EQ(crlf.entries, plain.entries);
    ASSERT_EQ(plain.entries.size(), 2u);
    EXPECT_EQ(plain.entries[0].comment, "note");
    EXPECT_EQ(plain.entries[0].port, "7");
    EXPECT_EQ(plain.entries[1].line, 6);
}

TEST_F(SSHConfigHostsTest, AFileIncludingItselfIsReadSeventeenTimes) {
    write(".ssh/config", "Host self\nInclude config\n");
    const auto result = SSHConfigHosts::load(homePath);
    EXPECT_EQ(result.files, std::vector<std::string>(17, config));
    EXPECT_EQ(result.warnings, std::vector<std::string>{"Include depth exceeded at " + config});
    EXPECT_EQ(result.entries, std::vector<Entry>{entry("self", config, 1)});
}

TEST_F(SSHConfigHostsTest, IncludeOfEverythingEndsAtTheFileLimit) {
    write(".ssh/config", "Host top\nInclude *\n");
    for (const char* name : {"a", "b", "c"}) write(std::string(".ssh/") + name, std::string("Host ") + name + "\nInclude *\n");
    const auto result = SSHConfigHosts::load(homePath);
    EXPECT_EQ(result.files.size(), SSHConfigHosts::maximumFilesRead);
    // Depth warnings come first (the chain reaches depth 17 before the breadth runs out); the
    // limit is reported once, and nothing is read after it.
    ASSERT_FALSE(result.warnings.empty());
    EXPECT_TRUE(result.warnings.back().starts_with("Include limit reached at " + homePath + "/.ssh/"))
        << result.warnings.back();
    EXPECT_EQ(std::count_if(result.warnings.begin(), result.warnings.end(),
                            [](const std::string& warning) { return warning.starts_with("Include limit"); }),
              1);
    EXPECT_EQ(result.entries.size(), 4u);
}

TEST_F(SSHConfigHostsTest, UnreadableIncludesBecomeWarnings) {
    write(".ssh/config", "Include inc/* nothing-matches-* ~\nHost last\n");
    write(".ssh/inc/1-binary", "Host bad\n\xFF\xFE\n");
    writeFile(home.path / ".ssh/inc/2-folder/inside", "Host inside\n");
    ASSERT_EQ(::mkfifo((home.path / ".ssh/inc/3-pipe").c_str(), 0600), 0);
    write(".ssh/inc/4-good", "Host good\n");
    const auto result = SSHConfigHosts::load(homePath);
    const std::string inc = homePath + "/.ssh/inc/";
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"Cannot read " + inc + "1-binary", "Cannot read " + inc + "2-folder",
                                                         "Cannot read " + inc + "3-pipe", "Cannot read " + homePath}));
    EXPECT_EQ(result.files, (std::vector<std::string>{config, inc + "4-good"}));
    EXPECT_EQ(result.entries, (std::vector<Entry>{entry("good", inc + "4-good", 1), entry("last", config, 2)}));
}

// A text of exactly `size` bytes: a Host line, then comment lines.
std::string hostFileOfSize(const std::string& alias, std::size_t size) {
    std::string text = "Host " + alias + "\n";
    while (text.size() < size) text += "# " + std::string(std::min<std::size_t>(78, size - text.size()), 'x') + "\n";
    text.resize(size, '\n');
    return text;
}

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(SSHConfigHostsTest, ALargeIncludedFileIsRefusedWithoutBeingRead) {
    write(".ssh/config", "Include conf.d/*\nHost after\n");
    const auto huge = home.path / ".ssh/conf.d/1-huge";
    write(".ssh/conf.d/1-huge", "Host huge\n");
    std::filesystem::resize_file(huge, std::uintmax_t{4} << 30);  // sparse: 4 GiB of nothing
    write(".ssh/conf.d/2-edge", hostFileOfSize("edge", SSHConfigHosts::maximumFileBytes));
    write(".ssh/conf.d/3-over", hostFileOfSize("over", SSHConfigHosts::maximumFileBytes + 1));
    write(".ssh/conf.d/4-fine", "Host fine\n");
    const long peakBefore = peakResidentKiB();
    const auto result = SSHConfigHosts::load(homePath);
    EXPECT_LT(peakResidentKiB() - peakBefore, 64 * 1024) << "the large file was not read into memory";
    const std::string inc = homePath + "/.ssh/conf.d/";
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"Too large to read (over 8 MiB): " + inc + "1-huge",
                                                         "Too large to read (over 8 MiB): " + inc + "3-over"}));
    EXPECT_EQ(result.files, (std::vector<std::string>{config, inc + "2-edge", inc + "4-fine"}));
    EXPECT_EQ(result.entries, (std::vector<Entry>{entry("edge", inc + "2-edge", 1), entry("fine", inc + "4-fine", 1),
                                                  entry("after", config, 2)}));
}

TEST_F(SSHConfigHostsTest, TheWholeConfigurationStopsAtItsSizeLimit) {
    write(".ssh/config", "Include conf.d/*\nHost after\n");
    constexpr std::size_t fileSize = 7 * 1024 * 1024;  // five of them pass the limit, four do not
    for (int index = 0; index < 5; ++index)
        write(".ssh/conf.d/" + std::to_string(index), hostFileOfSize("h" + std::to_string(index), fileSize));
    const auto result = SSHConfigHosts::load(homePath);
    const std::string inc = homePath + "/.ssh/conf.d/";
    EXPECT_EQ(result.warnings, std::vector<std::string>{"Configuration size limit (32 MiB) reached at " + inc + "4"});
    EXPECT_EQ(result.files.size(), 5u);
    ASSERT_EQ(result.entries.size(), 5u);
    EXPECT_EQ(result.entries[3].alias, "h3");
    EXPECT_EQ(result.entries[4].alias, "after");
}

TEST_F(SSHConfigHostsTest, MissingOrUndecodableStartingFileGivesAnEmptyResult) {
    EXPECT_EQ(SSHConfigHosts::load(homePath), SSHConfigHosts::Result{});
    write(".ssh/config", "Host a\n\xC0\xAF\n");
    EXPECT_EQ(SSHConfigHosts::load(homePath), SSHConfigHosts::Result{});
}

TEST_F(SSHConfigHostsTest, AliasesDifferingOnlyInNormalisationAreOneHost) {
    write(".ssh/config", "Host caf\xC3\xA9\n  User first\nHost cafe\xCC\x81\n  User second\n");
    const auto result = SSHConfigHosts::load(homePath);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].user, "first");
    auto decomposed = result.entries[0];
    decomposed.alias = "cafe\xCC\x81";
    EXPECT_EQ(decomposed, result.entries[0]);
    EXPECT_EQ(std::hash<Entry>{}(decomposed), std::hash<Entry>{}(result.entries[0]));
    decomposed.user.reset();
    EXPECT_NE(decomposed, result.entries[0]);
}

TEST_F(SSHConfigHostsTest, UnicodeSpaceSeparatorsAreTrimmed) {
    // A no-break space and an ideographic space around the line.
    write(".ssh/config", "\xC2\xA0Host wide\xE3\x80\x80\n");
    EXPECT_EQ(SSHConfigHosts::load(homePath).entries, std::vector<Entry>{entry("wide", config, 1)});
}

// Junk handed over by a reader that does not check UTF-8, and very long lines: no crash, no hang.
TEST_F(SSHConfigHostsTest, HostileTextEndsInAResult) {
    std::mt19937 random(96);
    for (int round = 0; round < 200; ++round) {
        std::string junk(1 + random() % 4096, '\0');
        for (char& byte : junk) byte = static_cast<char>(random() % 4 == 0 ? "\"=# \t\r\nH"[random() % 9] : random());
        if (round % 2 == 0) junk = "Host x\nInclude " + junk;
        const auto result = SSHConfigHosts::load(
            std::string("start"), homePath, [&](const std::string& path) -> std::optional<std::string> {
                if (path == "start") return junk;
                return std::nullopt;
            });
        EXPECT_LE(result.files.size(), SSHConfigHosts::maximumFilesRead);
    }
    const std::string longLine = "Host " + std::string(4 * 1024 * 1024, 'h') + "\n  User u";
    write(".ssh/config", longLine);
    const auto result = SSHConfigHosts::load(homePath);
    ASSERT_EQ(result.entries.size(), 1u);
    EXPECT_EQ(result.entries[0].alias.size(), 4u * 1024 * 1024);
    EXPECT_EQ(result.entries[0].user, "u");
}

}  // namespace
