#include <gtest/gtest.h>

#include <cmath>

#include "OmbryLibrary/prediction/PredictionRanker.h"

namespace OmbryLibrary {
namespace {

constexpr double now = 1'800'000'000;  // seconds since 1970

HistoryEntry entry(std::string command, std::optional<std::int32_t> exitCode = 0,
                   double ageSeconds = 60, std::optional<std::string> session = "s") {
    HistoryEntry made;
    made.command = std::move(command);
    made.exitCode = exitCode;
    made.startedAt = HistoryEntry::fromUnix(now - ageSeconds);
    made.session = std::move(session);
    return made;
}

PredictionContext at(std::optional<std::string> cwd = std::nullopt) {
    PredictionContext context;
    context.cwd = std::move(cwd);
    context.now = now;
    return context;
}

std::vector<std::string> commandsOf(const std::vector<Prediction>& predictions) {
    std::vector<std::string> out;
    for (const auto& each : predictions) out.push_back(each.command);
    return out;
}

TEST(PredictionRankerTest, RequestsThatCannotProduceAnythingAreEmpty) {
    PredictionRanker ranker({entry("ls -la"), entry("git status")});
    struct Case {
        const char* prefix;
        int limit;
    };
    for (const Case& each : {Case{"ls", 0}, Case{"ls", -1}, Case{"", 4}, Case{" ls", 4},
                             Case{"\tls", 4}, Case{"Git", 4}, Case{"ls -la", 4}, Case{"zz", 4}}) {
        SCOPED_TRACE(each.prefix);
        EXPECT_TRUE(ranker.predictions(each.prefix, at(), each.limit).empty());
    }
    const auto found = ranker.predictions("git st", at(), 4);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].command, "git status");
    EXPECT_EQ(found[0].suffix, "atus");
}

TEST(PredictionRankerTest, ExitCodesDriveTheRunOfFailures) {
    PredictionRanker ranker;
    const auto proposed = [&] { return !ranker.predictions("mak", at(), 4).empty(); };
    ranker.record(entry("make test", 2));
    ranker.record(entry("make test", 2));
    EXPECT_TRUE(proposed());
    ranker.record(entry("make test", 1));
    EXPECT_FALSE(proposed());  // three failures in a row
    ranker.record(entry("make test", 130));
    ranker.record(entry("make test", 141));
    ranker.record(entry("make test", std::nullopt));
    EXPECT_FALSE(proposed());  // interrupted, broken pipe and unknown change nothing
    ranker.record(entry("make test", 0));
    EXPECT_TRUE(proposed());
}

TEST(PredictionRankerTest, DestructivePartsAreNeverAdded) {
    PredictionRanker ranker({entry("rm -rf build"), entry("rm -rf build && make"),
                             entry("git push --force"), entry("git push origin main")});
    EXPECT_EQ(commandsOf(ranker.predictions("rm", at(), 4)), std::vector<std::string>{});
    EXPECT_TRUE(ranker.predictions("rm -rf buil", at(), 4).empty());
    const auto after = ranker.predictions("rm -rf build", at(), 4);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].suffix, " && make");
    EXPECT_EQ(commandsOf(ranker.predictions("git push", at(), 4)),
              std::vector<std::string>{"git push origin main"});
}

TEST(PredictionRankerTest, DestructiveSegmentsFollowTheRules) {
    struct Case {
        const char* command;
        std::optional<std::int32_t> end;
    };
    const Case cases[] = {
        {"rm -rf build", 12},
        {"rm -rf build && make", 12},
        {"make; rm -r x ;", 13},
        {"sudo -u root rm -rf /tmp/x", std::nullopt},
        {"FOO=1 /bin/rm -f x", 18},
        {"rm --recursive x", 16},
        {"rm x", std::nullopt},
        {"git push origin +main", 21},
        {"git push --force-with-lease", 27},
        {"git push -uf origin", 19},
        {"git push origin +", std::nullopt},
        {"git branch -d topic", std::nullopt},
        {"git branch -d --force topic", 27},
        {"git branch -D topic", 19},
        {"git reset --hard", 16},
        {"git reset --soft", std::nullopt},
        {"git clean -xfd", 14},
        {"git checkout .", 14},
        {"git filter-repo", 15},
        {"git", std::nullopt},
        {"diskutil eraseDisk APFS X disk4", 31},
        {"diskutil list", std::nullopt},
        {"chmod -R 700 x", 14},
        {"chmod 700 x", std::nullopt},
        {"sudo mkfs.ext4 /dev/sdb1", 24},
        {"env dd if=/dev/zero of=x", 24},
        {"echo 'a;rm -rf /'", 17},  // quoting is not interpreted
        {"ls\t\t|  rm -f x  \t", 14},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.command);
        EXPECT_EQ(PredictionRanker::destructiveEnd(each.command), each.end);
    }
}

TEST(PredictionRankerTest, RecencyWeightsUseStrictBounds) {
    struct Case {
        double age;
        double weight;
    };
    for (const Case& each : {Case{-5, 4}, Case{0, 4}, Case{3599, 4}, Case{3600, 2}, Case{86'399, 2},
                             Case{86'400, 0.5}, Case{604'799, 0.5}, Case{604'800, 0.25}}) {
        EXPECT_EQ(PredictionRanker::recencyWeight(each.age), each.weight) << each.age;
    }
}

TEST(PredictionRankerTest, ContextRaisesCommandsOfTheFolderAndWhatFollows) {
    auto inFolder = entry("git commit -m wip");
    inFolder.cwd = "/src/app";
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 3; ++i) entries.push_back(entry("git checkout main"));
    entries.push_back(inFolder);
    PredictionRanker ranker(entries);
    EXPECT_EQ(ranker.predictions("git c", at(), 4)[0].command, "git checkout main");
    EXPECT_EQ(ranker.predictions("git c", at("/src/app"), 4)[0].command, "git commit -m wip");

    // cd app then make in one session counts; the same pair across sessions does not.
    PredictionRanker follows;
    follows.record(entry("cd app", 0, 60, "one"));
    follows.record(entry("make", 0, 50, "one"));
    follows.record(entry("cd app", 0, 40, "two"));
    follows.record(entry("make", 0, 30, "three"));
    for (int i = 0; i < 3; ++i) follows.record(entry("make install", 0, 20, "x"));
    auto context = at();
    EXPECT_EQ(follows.predictions("ma", context, 1)[0].command, "make install");
    context.previousCommand = "cd app";
    const auto withPrevious = follows.predictions("ma", context, 2);
    EXPECT_EQ(commandsOf(withPrevious), (std::vector<std::string>{"make", "make install"}));
    // log2(c*w+1) + follow-on log2(1+1)+2.5 - 0.01*4
    EXPECT_DOUBLE_EQ(withPrevious[0].score, std::log2(2 * 4 + 1) + 1 + 2.5 - 0.04);
}

TEST(PredictionRankerTest, EqualScoresPutTheLaterUseFirst) {
    PredictionRanker ranker({entry("echo aa", 0, 100), entry("echo bb", 0, 50)});
    EXPECT_EQ(commandsOf(ranker.predictions("echo", at(), 4)),
              (std::vector<std::string>{"echo bb", "echo aa"}));
}

TEST(PredictionRankerTest, ForgetHidesUntilRecordedAgain) {
    PredictionRanker ranker({entry("ssh host")});
    ranker.forget("ssh host");
    ranker.forget("never seen");
    EXPECT_TRUE(ranker.predictions("ss", at(), 4).empty());
    ranker.record(entry("ssh host"));
    EXPECT_EQ(ranker.predictions("ss", at(), 4).size(), 1u);
    ranker.rebuild({});
    EXPECT_EQ(ranker.commandCount(), 0u);
    EXPECT_TRUE(ranker.predictions("ss", at(), 4).empty());
}

TEST(PredictionRankerTest, CanonicallyEquivalentCommandsAreOneCommand) {
    PredictionRanker ranker({entry("echo caf\xC3\xA9"), entry("echo cafe\xCC\x81")});
    EXPECT_EQ(ranker.commandCount(), 1u);
    // The form seen first is stored and matched by its bytes.
    EXPECT_EQ(ranker.predictions("echo caf\xC3", at(), 4).size(), 1u);
    EXPECT_TRUE(ranker.predictions("echo cafe", at(), 4).empty());
}

TEST(PredictionRankerTest, LongRangesTakeSixtyFourFromTheGlobalOrderPlusContext) {
    std::vector<HistoryEntry> entries;
    for (int i = 0; i < 300; ++i)
        entries.push_back(entry("g" + std::to_string(i), 0, 100.0 + i, "b"));
    auto rare = entry("g-rare-in-folder", 0, 5'000'000, "c");
    rare.cwd = "/here";
    entries.push_back(rare);
    PredictionRanker ranker(entries);
    const auto many = ranker.predictions("g", at(), 300);
    EXPECT_EQ(many.size(), 64u);
    const auto inFolder = ranker.predictions("g", at("/here"), 300);
    EXPECT_EQ(inFolder.size(), 65u);
    EXPECT_EQ(inFolder[0].command, "g-rare-in-folder");
}

TEST(PredictionRankerTest, SingleRecordsKeepThePrefixIndexExact) {
    PredictionRanker ranker;
    for (const char* command : {"b", "a b", "a a", "c", "a c"}) ranker.record(entry(command));
    EXPECT_EQ(ranker.predictions("a ", at(), 4).size(), 3u);
    EXPECT_EQ(ranker.predictions("c", at(), 4).size(), 0u);
    ranker.record(entry(" hidden"));
    ranker.record(entry(""));
    EXPECT_EQ(ranker.commandCount(), 5u);
}

}  // namespace
}  // namespace OmbryLibrary
