/*
 * Drives DirectoryHistory with times given by the tests instead of a clock. record() feeds two
 * things: the trail that back and forward steps move along, and the visit weights that recent()
 * ranks. A step takes three calls: destination() names the neighbour, beginNavigation() stages it
 * with a deadline, and the record() of the arrival completes it. A last test covers the character
 * check for numeric text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OmbryLibrary/history/DirectoryHistory.h"
#include "OmbryLibrary/history/NumericText.h"

namespace OmbryLibrary {
namespace {

using Direction = DirectoryHistory::Direction;
using Time = DirectoryHistory::Time;
using std::chrono::seconds;

// A fixed day, 20,000 days after the clock's epoch, from which the times below are counted, so
// results don't depend on when the tests run.
const Time start = Time(std::chrono::hours(24 * 20'000));

// Visits the paths one second apart: with three paths the last is recorded at start + 2 s and is
// the current folder.
DirectoryHistory recorded(const std::vector<std::string>& paths) {
    DirectoryHistory history;
    Time at = start;
    for (const auto& path : paths) {
        history.record(path, at);
        at += seconds(1);
    }
    return history;
}

std::vector<std::string> recentPaths(const DirectoryHistory& history, Time at, int limit) {
    std::vector<std::string> paths;
    for (const auto& found : history.recent(at, limit)) paths.push_back(found.path);
    return paths;
}

TEST(DirectoryHistoryTest, stagedStepsAndArrivals) {
    struct Case {
        const char* name;
        Direction direction;
        const char* arrival;
        seconds arrivalAfterStaging;
        std::vector<std::string> trail;
        std::size_t index;
    };
    // The index counts from zero. An arrival at 29 s meets the 30 s deadline and only moves the
    // index to 1, leaving /c ahead. At 31 s, or at another folder, the report is an ordinary
    // visit: it is appended after /c and the index moves to 3.
    const std::vector<Case> cases = {
        {"back, arriving in time", Direction::back, "/b", seconds(29), {"/a", "/b", "/c"}, 1},
        {"back, arriving after the deadline",
         Direction::back,
         "/b",
         seconds(31),
         {"/a", "/b", "/c", "/b"},
         3},
        {"back, arriving elsewhere",
         Direction::back,
         "/d",
         seconds(1),
         {"/a", "/b", "/c", "/d"},
         3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto history = recorded({"/a", "/b", "/c"});
        const Time staged = start + seconds(100);
        const auto target = history.destination(test.direction);
        ASSERT_EQ(target, "/b");
        // Staging alone doesn't move the index; the current folder stays /c until the arrival is
        // recorded.
        history.beginNavigation(test.direction, *target, staged + seconds(30));
        EXPECT_TRUE(history.hasPendingNavigation());
        history.record(test.arrival, staged + test.arrivalAfterStaging);
        EXPECT_EQ(history.trail(), test.trail);
        EXPECT_EQ(history.index(), test.index);
        EXPECT_FALSE(history.hasPendingNavigation());
    }
    auto history = recorded({"/a", "/b", "/c"});
    history.beginNavigation(Direction::back, "/b", start + seconds(60));
    history.record("/b", start + seconds(10));
    EXPECT_EQ(history.destination(Direction::forward), "/c");
    // A new folder visited after a step back replaces what lay ahead: with the index on /b, /c is
    // dropped and /d takes its place.
    history.record("/d", start + seconds(11));
    EXPECT_EQ(history.trail(), (std::vector<std::string>{"/a", "/b", "/d"}));
    EXPECT_EQ(history.current(), "/d");
}

// The path must be the direct neighbour in the given direction. From /c, /a is two steps back and
// nothing lies ahead, so neither call stages anything.
TEST(DirectoryHistoryTest, navigationIsMarkedOnlyForTheEntryInThatDirection) {
    auto history = recorded({"/a", "/b", "/c"});
    history.beginNavigation(Direction::back, "/a", start + seconds(60));
    EXPECT_FALSE(history.hasPendingNavigation());
    history.beginNavigation(Direction::forward, "/b", start + seconds(60));
    EXPECT_FALSE(history.hasPendingNavigation());
    const auto one = recorded({"/a"});
    EXPECT_FALSE(one.destination(Direction::back));
    EXPECT_FALSE(one.destination(Direction::forward));
    EXPECT_FALSE(DirectoryHistory().destination(Direction::back));
    EXPECT_FALSE(DirectoryHistory().current());
}

TEST(DirectoryHistoryTest, recordingTheCurrentFolderChangesNothing) {
    auto history = recorded({"/a", "/b", "/c"});
    history.beginNavigation(Direction::back, "/b", start + seconds(60));
    // Taken for the same moment as the list it is compared with, because scores depend on the time
    // asked for.
    const auto before = history.recent(start + seconds(5), 10);
    history.record("/c", start + seconds(5));
    EXPECT_EQ(history.recent(start + seconds(5), 10), before);
    // A repeated report of the folder being left doesn't cancel the staged step, so the arrival at
    // /b can still complete it.
    EXPECT_TRUE(history.hasPendingNavigation());
    EXPECT_EQ(history.trail().size(), 3U);
    // A canonically equivalent spelling is the same folder.
    auto accented = recorded({"/caf\xC3\xA9"});
    // Here the accent is a separate combining character after a plain e, so the bytes differ from
    // the first spelling and a byte comparison would add a second entry.
    accented.record("/cafe\xCC\x81", start + seconds(5));
    EXPECT_EQ(accented.trail().size(), 1U);
}

TEST(DirectoryHistoryTest, unsafeOrMalformedReportsAreIgnored) {
    // The "too long" path is one byte over the limit, since the slash comes on top of the filling.
    // The Ctrl-U literal is split because a following b would be read as another digit of the hex
    // escape.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"relative", "relative/path"},
        {"empty", ""},
        {"too long", "/" + std::string(DirectoryHistory::maximumPathBytes, 'a')},
        {"tab", "/a\tb"},
        {"Ctrl-U",
         "/a\x15"
         "b"},
        {"delete", "/a\x7f"},
        {"C1 control", "/a\xC2\x9B"},
        {"right-to-left mark", "/a\xE2\x80\x8F"},
        {"line separator", "/a\xE2\x80\xA8"},
        {"paragraph separator", "/a\xE2\x80\xA9"},
        {"zero-width space", "/a\xE2\x80\x8B"},
        {"isolate", "/a\xE2\x81\xA6"},
        {"byte-order mark", "/a\xEF\xBB\xBF"},
        {"invalid UTF-8", "/a\xFF"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        auto history = recorded({"/start"});
        history.record(path, start + seconds(5));
        EXPECT_EQ(history.trail(), std::vector<std::string>{"/start"});
        // The trail and the visits are checked separately: a refused path must enter neither.
        EXPECT_EQ(history.recent(start, 10).size(), 1U);
    }
    // The limit is inclusive: slash and filling together make exactly maximumPathBytes.
    const std::string longest = "/" + std::string(DirectoryHistory::maximumPathBytes - 1, 'a');
    EXPECT_EQ(recorded({longest}).current(), longest);
    EXPECT_EQ(recorded({"/d\xC3\xA9j\xC3\xA0 vu/ \xE6\x97\xA5"}).trail().size(), 1U);
}

TEST(DirectoryHistoryTest, trailKeepsTheLastEntries) {
    std::vector<std::string> paths;
    // The <= makes one path more than the trail holds, so /f0 falls out and /f1 becomes the first
    // entry.
    for (std::size_t i = 0; i <= DirectoryHistory::maximumTrailEntries; ++i)
        paths.push_back("/f" + std::to_string(i));
    const auto history = recorded(paths);
    ASSERT_EQ(history.trail().size(), DirectoryHistory::maximumTrailEntries);
    EXPECT_EQ(history.trail().front(), "/f1");
    EXPECT_EQ(history.current(), paths.back());
    EXPECT_EQ(history.index(), DirectoryHistory::maximumTrailEntries - 1);
}

// The first visit to /a weighs 1 and has halved to 0.5 when the second adds 1 after 14 days (14 ×
// 86,400 = 1,209,600 s), hence 1.5. The visit to /b in between is needed, because recording the
// current folder again would add nothing.
TEST(DirectoryHistoryTest, visitWeightsDecayWithAHalfLifeOfFourteenDays) {
    const auto fourteenDays = seconds(1'209'600);
    DirectoryHistory history;
    history.record("/a", start);
    history.record("/b", start + seconds(60));
    history.record("/a", start + fourteenDays);
    auto ranked = history.recent(start + fourteenDays, 10);
    ASSERT_EQ(ranked.size(), 2U);
    EXPECT_EQ(ranked[0].path, "/a");
    EXPECT_DOUBLE_EQ(ranked[0].score, 1.5);
    EXPECT_EQ(ranked[0].lastVisit, start + fourteenDays);
    // A moment before the last visit gives the full weight.
    EXPECT_DOUBLE_EQ(history.recent(start, 10)[0].score, 1.5);
    // A report older than the last visit keeps the later time and undecayed weight.
    history.record("/b", start + fourteenDays + seconds(1));
    // Goes back in time on purpose: the weight rises from 1.5 to 2.5 with no decay, and lastVisit
    // doesn't move back.
    history.record("/a", start);
    ranked = history.recent(start + fourteenDays, 10);
    EXPECT_EQ(ranked[0].path, "/a");
    EXPECT_DOUBLE_EQ(ranked[0].score, 2.5);
    EXPECT_EQ(ranked[0].lastVisit, start + fourteenDays);
}

// Higher weight comes first, then the later visit, then path order. In "limit cuts" the three
// weights are equal, so /c and /b are kept as the latest. A zero or negative limit gives an empty
// list.
TEST(DirectoryHistoryTest, recentOrderAndLimits) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> visits;  // path, seconds after start
        int limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"limit zero", {{"/a", 0}}, 0, {}},
        {"negative limit", {{"/a", 0}}, -3, {}},
        {"higher weight first", {{"/a", 0}, {"/b", 1}, {"/a", 2}}, 10, {"/a", "/b"}},
        {"equal weights and times: path order",
         {{"/a", 0}, {"/b", 0}, {"/c", 0}},
         10,
         {"/a", "/b", "/c"}},
        {"limit cuts", {{"/a", 0}, {"/b", 1}, {"/c", 2}}, 2, {"/c", "/b"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        DirectoryHistory history;
        for (const auto& [path, offset] : test.visits)
            history.record(path, start + seconds(offset));
        // Asked at start, which is no later than any of the visits, so no weight fades between the
        // last visit and the query.
        EXPECT_EQ(recentPaths(history, start, test.limit), test.expected);
    }
}

// Eviction goes by last visit, not by order of insertion: /f0 was entered first but is visited
// again, so /f1 has to make room for /new. The fixed offsets, and the limit of 10,000 in the
// query, need maximumVisits to stay below that number.
TEST(DirectoryHistoryTest, aFullVisitTableEvictsTheLeastRecentlyVisited) {
    DirectoryHistory history;
    for (std::size_t i = 0; i < DirectoryHistory::maximumVisits; ++i)
        history.record("/f" + std::to_string(i), start + seconds(static_cast<long>(i)));
    history.record("/f0", start + seconds(10'000));  // f1 is now the oldest
    history.record("/new", start + seconds(10'001));
    const auto all = recentPaths(history, start + seconds(10'001), 10'000);
    ASSERT_EQ(all.size(), DirectoryHistory::maximumVisits);
    EXPECT_EQ(std::count(all.begin(), all.end(), "/f1"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "/f0"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "/new"), 1);
}

TEST(DirectoryHistoryTest, clearEmptiesEverything) {
    auto history = recorded({"/a", "/b"});
    // Staged first, so that clear() has a pending step to drop besides the trail and the visits.
    history.beginNavigation(Direction::back, "/a", start + seconds(60));
    history.clear();
    EXPECT_TRUE(history.trail().empty());
    // An empty trail reports index 0, the same as a trail standing on its first entry, so the
    // index alone doesn't show that an entry exists.
    EXPECT_EQ(history.index(), 0U);
    EXPECT_FALSE(history.hasPendingNavigation());
    EXPECT_TRUE(history.recent(start, 10).empty());
}

// Looks at characters, not at syntax: "+.E-" and the empty string pass although neither is a
// number. Spaces, commas and the x of 0x1F are found, and so are the superscript two and the
// Arabic-Indic three, which Unicode counts as digits.
TEST(NumericTextTest, onlyNumberCharactersPass) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"12", false}, {"-3.5", false},     {"1e10", false},    {"+.E-", false},
        {"", false},   {"12px", true},      {" 12", true},      {"0x1F", true},
        {"1,5", true}, {"1\xC2\xB2", true}, {"\xD9\xA3", true},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(containsNonNumericCharacter(text), expected) << text;
}

}  // namespace
}  // namespace OmbryLibrary
