/*
 * Pins the risk value that merging builds up and the string checks that classify a command's
 * paths, names and text. Small assessments are combined, escalated, summarised and sent through
 * JSON, then compared as whole values, so a change in level order, flag order or reason order
 * shows up here. The levels run from 0, the default, to 3, destructive. The path, name and
 * fingerprint checks are static calls without shared state, and the last is measured against the
 * sha256sum program, which must be on the PATH.
 */
#include "OmbryLibrary/safety/RiskAssessment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ai-core/base/AIDecodingError.h"
#include "OmbryLibrary/safety/CommandRisk.h"

namespace {

using OmbryLibrary::CommandRisk;
using OmbryLibrary::RiskAssessment;
using OmbryLibrary::RiskFlag;
using OmbryLibrary::RiskFlags;
using OmbryLibrary::RiskLevel;
using VarekAICore::AIDecodingError;

// The second merge brings the lower level safe, so write stays, and the flags become the union of
// both sets. Of the reasons b and a, only b is new, which gives a, b rather than a, b, a.
TEST(RiskAssessmentTest, MergeKeepsTheHighestLevelAndFirstOrderOfReasons) {
    RiskAssessment assessment;
    assessment.merge(RiskLevel::write, {RiskFlag::network}, "a");
    assessment.merge(RiskLevel::safe, {RiskFlag::opaque}, std::vector<std::string>{"b", "a"});
    EXPECT_EQ(assessment.level(), RiskLevel::write);
    EXPECT_EQ(assessment.flags(), (RiskFlags{RiskFlag::network, RiskFlag::opaque}));
    EXPECT_EQ(assessment.reasons(), (std::vector<std::string>{"a", "b"}));
}

// Past the hash index threshold, repeats are still found, in first order.
TEST(RiskAssessmentTest, ManyDistinctReasonsStayUniqueInOrder) {
    RiskAssessment assessment;
    std::vector<std::string> expected;
    // The second round offers the same 100 reasons again, so 200 merges must leave 100 entries in
    // the order of round 0.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i) {
            assessment.merge(RiskLevel::readOnly, {}, "reason " + std::to_string(i));
            if (round == 0) expected.push_back("reason " + std::to_string(i));
        }
    }
    EXPECT_EQ(assessment.reasons(), expected);
}

TEST(RiskAssessmentTest, ProductionEscalatesOneStepAndAlwaysAppendsTheReason) {
    // A default assessment climbs from the lowest level to safe, while one that starts at safe
    // climbs to write, as the last check shows.
    const auto empty = RiskAssessment().escalatedForProduction();
    EXPECT_EQ(empty, RiskAssessment(RiskLevel::safe, {}, "production target"));
    // It already holds the reason that escalation adds. Merging would drop the repeat, but
    // escalation appends it regardless, so the text appears twice, and destructive stays because
    // there is no higher level.
    const RiskAssessment destructive(RiskLevel::destructive, {RiskFlag::privileged},
                                     "production target");
    const auto twice = destructive.escalatedForProduction();
    EXPECT_EQ(twice.level(), RiskLevel::destructive);
    EXPECT_EQ(twice.flags(), RiskFlags{RiskFlag::privileged});
    EXPECT_EQ(twice.reasons(),
              (std::vector<std::string>{"production target", "production target"}));
    EXPECT_EQ(RiskAssessment(RiskLevel::safe, {}, "x").escalatedForProduction().level(),
              RiskLevel::write);
}

TEST(RiskAssessmentTest, SummaryListsLabelsInSortedFlagOrder) {
    EXPECT_EQ(RiskAssessment().summary(), "Read only");
    // The flags go in as network, interpreter and come out with the interpreter label first: the
    // order comes from the flag values, not from the caller. The reason x does not appear in the
    // summary.
    EXPECT_EQ(RiskAssessment(RiskLevel::write, {RiskFlag::network, RiskFlag::interpreter}, "x")
                  .summary(),
              "Writes \u00B7 Runs code from text \u00B7 Network");
    EXPECT_EQ(RiskAssessment(RiskLevel::destructive,
                             {RiskFlag::sensitiveRead, RiskFlag::privileged, RiskFlag::opaque},
                             "x")
                  .summary(),
              "Destructive \u00B7 Cannot be checked \u00B7 Administrator \u00B7 Reads secrets");
    // Routine needs both a low level and no flags; a single flag on a safe command, or the level
    // write without flags, is enough to lose it.
    EXPECT_TRUE(RiskAssessment(RiskLevel::safe, {}, "x").isRoutine());
    EXPECT_FALSE(RiskAssessment(RiskLevel::safe, {RiskFlag::network}, "x").isRoutine());
    EXPECT_FALSE(RiskAssessment(RiskLevel::write, {}, "x").isRoutine());
}

TEST(RiskAssessmentTest, JSONRoundTripsAndRefusesUnknownValues) {
    const RiskAssessment assessment(RiskLevel::destructive,
                                    {RiskFlag::network, RiskFlag::sensitiveRead},
                                    std::vector<std::string>{"one", "two"});
    // Going through dump and parse checks the text form too, not just the object in memory.
    EXPECT_EQ(RiskAssessment::fromJSON(nlohmann::json::parse(assessment.toJSON().dump())),
              assessment);
    // The level is stored as a number, so renumbering the levels would change the meaning of saved
    // JSON.
    EXPECT_EQ(assessment.toJSON()["level"], 3);

    // Each text below is well-formed JSON, so parse succeeds and the exception has to come from
    // fromJSON.
    const auto read = [](const char* text) {
        return RiskAssessment::fromJSON(nlohmann::json::parse(text));
    };
    // 4 and -1 lie just outside the range 0 to 3. Flag names must match exactly, capitals
    // included, a missing key is not filled with a default, and the string "1" is not converted to
    // a number.
    EXPECT_THROW(read(R"({"level":4,"flags":[],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"level":-1,"flags":[],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"level":1,"flags":["root"],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"level":1,"flags":["Network"],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"level":1,"flags":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"flags":[],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"({"level":"1","flags":[],"reasons":[]})"), AIDecodingError);
    EXPECT_THROW(read(R"([1])"), AIDecodingError);
    EXPECT_EQ(read(R"({"level":0,"flags":[],"reasons":[]})"), RiskAssessment());
}

TEST(RiskAssessmentTest, SensitivePaths) {
    // Letter case, a trailing slash and one pair of surrounding quotes make no difference to the
    // match.
    for (const char* path : {"~/.aws/credentials", "~/.ssh/config", "id_ed25519", ".env",
                             ".env.local", "server.pem", "'~/.ssh/id_rsa'", "\"~/.kube/config\"",
                             "/home/a/.netrc", "~/.ssh", "x/.gnupg", "~/.AWS/Credentials",
                             "secrets.yaml", "~/.config/gcloud/x", "/etc/shadow", "a/b.kdbx", "~/.ssh/"}) {
        EXPECT_TRUE(CommandRisk::isSensitivePath(path)) << path;
    }
    // Near misses: a public key beside a private one, an example environment file, a bare .ssh
    // without a parent folder, and quotes with nothing inside.
    for (const char* path : {"~/.ssh/id_rsa.pub", ".env.example", ".ssh", "", "''", "README.md",
                             "src/main.cpp"}) {
        EXPECT_FALSE(CommandRisk::isSensitivePath(path)) << path;
    }
}

TEST(RiskAssessmentTest, CredentialNames) {
    for (const char* name : {"GITHUB_TOKEN", "my_api_key", "DB_PASSWORD", "aws_secret", "Passwd"}) {
        EXPECT_TRUE(CommandRisk::isCredentialName(name)) << name;
    }
    // KEY alone is not enough, although my_api_key counts.
    for (const char* name : {"PATH", "HOME", "KEY", ""}) {
        EXPECT_FALSE(CommandRisk::isCredentialName(name)) << name;
    }
}

// The fingerprint is sha256sum's digest of the same bytes.
TEST(RiskAssessmentTest, FingerprintEqualsSha256sum) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const auto folder = std::filesystem::path(testing::TempDir()) /
                        ("fingerprint-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The third line has a line break, a byte that is not valid UTF-8 and a two-byte letter, so
    // hashing repaired or re-encoded text would give another digest. The space after \xff ends the
    // hex escape, which would otherwise take in the letters c, a and f.
    for (const std::string& line : {std::string("abc"), std::string(""),
                                   std::string("git push --force\n\xff caf\u00e9")}) {
        const auto file = folder / "line";
        // The unnamed stream is destroyed at the end of this statement, which flushes the bytes
        // before sha256sum opens the file.
        std::ofstream(file, std::ios::binary) << line;
        const std::string command = "sha256sum '" + file.string() + "'";
        // Handing pclose to the pointer closes the pipe even when an assertion below returns
        // early.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        ASSERT_NE(pipe, nullptr);
        char digest[65] = {};
        // SHA-256 has 32 bytes, printed as 64 hex digits; the file name that follows them is left
        // unread.
        ASSERT_EQ(std::fread(digest, 1, 64, pipe.get()), 64U);
        EXPECT_EQ(CommandRisk::fingerprint(line), std::string(digest, 64));
    }
    EXPECT_EQ(CommandRisk::fingerprint("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::filesystem::remove_all(folder);
}

}  // namespace
