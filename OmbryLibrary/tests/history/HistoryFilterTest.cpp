/*
 * Checks HistoryFilter on plain entry lists, without a store or a feed. Small helpers build
 * entries with just the fields a case needs and reduce results to their command texts. The first
 * tests cover single conditions through matches(); later ones cover results(), which applies the
 * conditions, orders by score or age, drops repeated commands and limits the count. Input lists
 * run from oldest to newest, while results put the newest first. Text comparison by canonical
 * equivalence recurs in folders, hosts and filter equality.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OmbryLibrary/history/HistoryFilter.h"

namespace OmbryLibrary {
namespace {

// Fields that are left out stay nullopt, which is different from a zero or an empty text: an entry
// without an exit code has neither failed nor succeeded.
HistoryEntry entry(std::string command, std::optional<std::string> cwd = std::nullopt,
                   std::optional<std::int32_t> exitCode = std::nullopt,
                   std::optional<double> duration = std::nullopt,
                   std::optional<std::string> host = std::nullopt) {
    HistoryEntry made;
    made.command = std::move(command);
    made.cwd = std::move(cwd);
    made.exitCode = exitCode;
    made.duration = duration;
    made.host = std::move(host);
    return made;
}

std::vector<std::string> commandsOf(const std::vector<HistoryEntry>& entries) {
    std::vector<std::string> commands;
    for (const auto& found : entries) commands.push_back(found.command);
    return commands;
}

TEST(HistoryFilterTest, neutralFilterAndStatusRawValues) {
    const auto neutral = HistoryFilter::neutral();
    EXPECT_EQ(neutral.text, "");
    EXPECT_FALSE(neutral.folder);
    // Has no effect until a folder is set, as the neutral filter has none.
    EXPECT_TRUE(neutral.includeSubfolders);
    EXPECT_EQ(neutral.status, HistoryFilter::Status::any);
    EXPECT_FALSE(neutral.minDuration);
    EXPECT_FALSE(neutral.host);
    EXPECT_EQ(historyFilterStatus("failed"), HistoryFilter::Status::failed);
    EXPECT_EQ(historyFilterStatus("succeeded"), HistoryFilter::Status::succeeded);
    EXPECT_EQ(historyFilterStatus("any"), HistoryFilter::Status::any);
    // Names are matched exactly, including case. An unknown name gives nullopt and not "any", so
    // the caller can tell a bad value from a real choice.
    EXPECT_FALSE(historyFilterStatus("Failed"));
    EXPECT_FALSE(historyFilterStatus(""));
    EXPECT_STREQ(rawValue(HistoryFilter::Status::succeeded), "succeeded");
}

// Each row pairs one filter with one entry, and everything the row does not mention stays neutral,
// so a wrong result points to a single condition.
TEST(HistoryFilterTest, entryConditions) {
    struct Case {
        const char* name;
        HistoryFilter filter;
        HistoryEntry entry;
        bool matches;
    };
    const auto folder = [](std::string path, bool subfolders) {
        HistoryFilter filter;
        filter.folder = std::move(path);
        filter.includeSubfolders = subfolders;
        return filter;
    };
    const auto status = [](HistoryFilter::Status value) {
        HistoryFilter filter;
        filter.status = value;
        return filter;
    };
    HistoryFilter minimum;
    minimum.minDuration = 5;
    HistoryFilter nanMinimum;
    // Comparisons with NaN are false, so a NaN minimum matches no entry at all. A check written as
    // "not shorter than the minimum" would let such entries through.
    nanMinimum.minDuration = std::nan("");
    HistoryFilter onHost;
    // Here the accented letter is one code point; the entries spell it as "e" plus a combining
    // accent. The bytes differ, but both must count as the same text.
    onHost.host = "caf\u00e9";
    // The filter's folder loses one trailing slash, the entry's cwd none: "/work//" becomes
    // "/work/" and equals that cwd. With subfolders, the cwd must equal the folder or continue it
    // with a slash, so "/work/a" passes and "/workshop" does not. The root needs its own care,
    // since dropping its slash would leave an empty path.
    const Case cases[] = {
        {"root exact only", folder("/", false), entry("x", "/"), true},
        {"root exact refuses a child", folder("/", false), entry("x", "/tmp"), false},
        {"root with subfolders", folder("/", true), entry("x", "/tmp/a"), true},
        {"no cwd fails a folder", folder("/", true), entry("x"), false},
        {"trailing slash dropped", folder("/work/", false), entry("x", "/work"), true},
        {"cwd with slash is not equal", folder("/work", false), entry("x", "/work/"), false},
        {"cwd with slash is under", folder("/work", true), entry("x", "/work/"), true},
        {"subfolder", folder("/work", true), entry("x", "/work/a"), true},
        {"sibling with the same start", folder("/work", true), entry("x", "/workshop"), false},
        {"two slashes lose one", folder("/work//", false), entry("x", "/work/"), true},
        {"canonically equal folder", folder("/caf\u00e9", false), entry("x", "/cafe\u0301"), true},
        {"canonically equal prefix", folder("/caf\u00e9", true), entry("x", "/cafe\u0301/a"), true},
        {"any without exit code", status(HistoryFilter::Status::any), entry("x"), true},
        {"succeeded without exit code", status(HistoryFilter::Status::succeeded), entry("x"),
         false},
        {"failed without exit code", status(HistoryFilter::Status::failed), entry("x"), false},
        {"failed refuses 0", status(HistoryFilter::Status::failed), entry("x", {}, 0), false},
        {"failed takes 2", status(HistoryFilter::Status::failed), entry("x", {}, 2), true},
        {"succeeded takes 0", status(HistoryFilter::Status::succeeded), entry("x", {}, 0), true},
        {"duration exactly the minimum", minimum, entry("x", {}, {}, 5.0), true},
        {"duration below", minimum, entry("x", {}, {}, 4.999), false},
        {"no duration", minimum, entry("x"), false},
        {"NaN duration", minimum, entry("x", {}, {}, std::nan("")), false},
        {"NaN minimum", nanMinimum, entry("x", {}, {}, 9.0), false},
        {"host canonically equal", onHost, entry("x", {}, {}, {}, "cafe\u0301"), true},
        {"other host", onHost, entry("x", {}, {}, {}, "cafe"), false},
        {"no host", onHost, entry("x"), false},
    };
    // The row's name is printed on failure, as the two booleans would not tell which case broke.
    for (const auto& test : cases)
        EXPECT_EQ(test.filter.matches(test.entry), test.matches) << test.name;
}

TEST(HistoryFilterTest, resultsNewestFirstWithoutQuery) {
    std::vector<HistoryEntry> entries;
    // Oldest first, with "ls" at positions 0, 5 minus 1, and 9: ten entries, eight different
    // commands.
    for (const char* command : {"ls", "a", "b", "c", "ls", "d", "e", "f", "g", "ls"})
        entries.push_back(entry(command));
    HistoryFilter filter;
    filter.text = " \t\u00a0 ";  // blanks only: no text condition
    // "ls" takes the place of its newest use, so it leads the list, and its two older uses
    // disappear.
    EXPECT_EQ(commandsOf(filter.results(entries, true, 100)),
              (std::vector<std::string>{"ls", "g", "f", "e", "d", "c", "b", "a"}));
    const auto all = filter.results(entries, false, 100);
    EXPECT_EQ(all.size(), 10u);
    const auto allCommands = commandsOf(all);
    EXPECT_EQ(allCommands,
              (std::vector<std::string>{"ls", "g", "f", "e", "d", "ls", "c", "b", "a", "ls"}));
    EXPECT_EQ(commandsOf(filter.results(entries, false, 2)), (std::vector<std::string>{"ls", "g"}));
    EXPECT_TRUE(filter.results(entries, false, 0).empty());
    // A negative limit counts as zero; converted to an unsigned size it would become a huge one.
    EXPECT_TRUE(filter.results(entries, false, -5).empty());
}

// The exit codes serve as labels that tell apart entries with the same command.
TEST(HistoryFilterTest, uniqueCommandsKeepTheNewestPassingEntry) {
    // ls at positions 0, 4 and 9; only the one at 9 remains, and it carries its own exit code.
    std::vector<HistoryEntry> entries(10, entry("pwd"));
    entries[0] = entry("ls", {}, 1);
    entries[4] = entry("ls", {}, 2);
    entries[9] = entry("ls", {}, 3);
    HistoryFilter filter;
    filter.text = "ls";
    const auto unique = filter.results(entries, true, 10);
    ASSERT_EQ(unique.size(), 1u);
    EXPECT_EQ(unique[0].exitCode, 3);
    const auto every = filter.results(entries, false, 10);
    ASSERT_EQ(every.size(), 3u);
    // Equal commands have equal scores, so age decides: positions 9, 4 and 0 give 3, 2 and 1.
    EXPECT_EQ(every[0].exitCode, 3);
    EXPECT_EQ(every[1].exitCode, 2);
    EXPECT_EQ(every[2].exitCode, 1);
    // The failed filter skips the newest ls, so the newest failed one remains.
    filter.status = HistoryFilter::Status::failed;
    // The newest "ls" now succeeded. Repeats must be dropped after the conditions are applied; the
    // other way round, position 9 would displace the older ones and then fail the filter, leaving
    // nothing.
    entries[9].exitCode = 0;
    const auto failed = filter.results(entries, true, 10);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].exitCode, 2);
}

TEST(HistoryFilterTest, queryOrdersByScoreThenNewest) {
    // Scores for "gs": "git status" 1990 (both letters start words), "grep -rn TODO src" 1983,
    // "gs" 1598 (the s follows the g without starting a word).
    std::vector<HistoryEntry> entries = {entry("git status", {}, 0), entry("grep -rn TODO src"),
                                         entry("git status", {}, 2), entry("make"), entry("gs")};
    HistoryFilter filter;
    // The blanks around the query are trimmed before matching; the result is that of plain "gs".
    filter.text = "  gs\t";
    const auto found = filter.results(entries, false, 10);
    // Score comes before age: "gs" is the newest entry and an exact match, yet it is last because
    // its score is the lowest.
    ASSERT_EQ(commandsOf(found),
              (std::vector<std::string>{"git status", "git status", "grep -rn TODO src", "gs"}));
    EXPECT_EQ(found[0].exitCode, 2);  // the newer of the equal scores first
    EXPECT_EQ(found[1].exitCode, 0);
    const auto unique = filter.results(entries, true, 10);
    EXPECT_EQ(commandsOf(unique),
              (std::vector<std::string>{"git status", "grep -rn TODO src", "gs"}));
    EXPECT_EQ(unique[0].exitCode, 2);
    // The limit applies after the ordering. Cutting the list to the newest entry first would leave
    // "gs" instead.
    EXPECT_EQ(commandsOf(filter.results(entries, false, 1)),
              std::vector<std::string>{"git status"});
    filter.text = "zz";
    // With a query set, an entry that does not match is left out, not merely ranked last.
    EXPECT_TRUE(filter.results(entries, false, 10).empty());
}

TEST(HistoryFilterTest, equalScoresComeNewestFirst) {
    std::vector<HistoryEntry> entries = {entry("make a"), entry("make b"), entry("make c")};
    // Numbers the entries by position, so the expected order 2, 1, 0 reads directly as newest to
    // oldest.
    for (std::size_t index = 0; index < entries.size(); ++index)
        entries[index].exitCode = static_cast<std::int32_t>(index);
    HistoryFilter filter;
    filter.text = "make";
    const auto found = filter.results(entries, false, 10);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].exitCode, 2);
    EXPECT_EQ(found[1].exitCode, 1);
    EXPECT_EQ(found[2].exitCode, 0);
}

TEST(HistoryFilterTest, frequencyLists) {
    std::vector<HistoryEntry> entries;
    for (const char* host : {"b", "a", "b", "a", "c"})
        entries.push_back(entry("x", {}, {}, {}, host));
    entries.push_back(entry("x"));
    // "a" and "b" occur twice each and "c" once. The tie is settled by the text and not by which
    // came first, as "b" did. The entry without a host adds nothing.
    EXPECT_EQ(HistoryFilter::hosts(entries), (std::vector<std::string>{"a", "b", "c"}));
    // Canonically equal spellings count as one host.
    entries.push_back(entry("x", {}, {}, {}, "caf\u00e9"));
    entries.push_back(entry("x", {}, {}, {}, "cafe\u0301"));
    entries.push_back(entry("x", {}, {}, {}, "caf\u00e9"));
    // Both spellings add up to 3, ahead of the 2 for "a" and "b". Counted separately, the
    // decomposed one would appear as a host of its own.
    EXPECT_EQ(HistoryFilter::hosts(entries),
              (std::vector<std::string>{"caf\u00e9", "a", "b", "c"}));

    std::vector<HistoryEntry> folders;
    for (const char* cwd : {"/z", "/y", "/y", "/x", "/w", "/z", "/v"})
        folders.push_back(entry("x", cwd));
    folders.push_back(entry("x"));
    // "/y" and "/z" both count 2 and go by text, although "/z" was used more recently. Among the
    // folders used once, "/v" sorts first and takes the third place.
    EXPECT_EQ(HistoryFilter::folders(folders, 3), (std::vector<std::string>{"/y", "/z", "/v"}));
    // The limit is a maximum: eight entries hold five different folders, and the one without a cwd
    // is not counted.
    EXPECT_EQ(HistoryFilter::folders(folders, 30).size(), 5u);
    EXPECT_TRUE(HistoryFilter::folders(folders, 0).empty());
}

// Changes one field at a time and makes the two filters equal again before most of the next steps,
// so each inequality has one cause.
TEST(HistoryFilterTest, equality) {
    HistoryFilter left;
    HistoryFilter right;
    EXPECT_EQ(left, right);
    left.folder = "/caf\u00e9";
    right.folder = "/cafe\u0301";
    EXPECT_EQ(left, right);
    right.includeSubfolders = false;
    EXPECT_NE(left, right);
    right.includeSubfolders = true;
    left.minDuration = std::nan("");
    right.minDuration = std::nan("");
    // NaN is not equal to itself, so two filters with a NaN minimum differ even when every other
    // field agrees.
    EXPECT_NE(left, right);
    left.minDuration = right.minDuration = 2;
    EXPECT_EQ(left, right);
    right.host = "h";
    EXPECT_NE(left, right);
    // Evens out the hosts first, so that the status is the only difference left for the last
    // check.
    left.host = "h";
    left.status = HistoryFilter::Status::failed;
    EXPECT_NE(left, right);
}

}  // namespace
}  // namespace OmbryLibrary
