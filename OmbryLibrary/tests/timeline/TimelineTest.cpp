/*
 * Builds timelines from short hand-written rows and checks their sorted items, lanes, range
 * queries, hit tests and filters. Rows are written as Made values, entries() turns them into
 * history entries in the same order, and the Timeline constructor takes those with a filter and
 * the local host name. Results are compared by command text or lane id. Each test makes its own
 * timelines, so no state passes between tests, and expectInvariants checks the rules that hold
 * whatever the rows are.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OmbryLibrary/timeline/Timeline.h"

namespace OmbryLibrary {
namespace {

constexpr std::string_view localHost = "here";

// The constructor lets a row stop after any field from the start time on, with {} for an absent
// one in between: {"r10", 1, {}, "host10", "s"} has no duration, folder or exit code.
struct Made {
    Made(std::string command, double start, std::optional<double> duration = {},
         std::optional<std::string> host = {}, std::optional<std::string> session = {},
         std::optional<std::string> cwd = {}, std::optional<std::int32_t> exitCode = {})
        : command(std::move(command)),
          start(start),
          duration(duration),
          host(std::move(host)),
          session(std::move(session)),
          cwd(std::move(cwd)),
          exitCode(exitCode) {}
    std::string command;
    double start = 0;
    std::optional<double> duration;
    std::optional<std::string> host;
    std::optional<std::string> session;
    std::optional<std::string> cwd;
    std::optional<std::int32_t> exitCode;
};

// Absent fields stay absent here, so giving a row without a host the local name is left to the
// Timeline under test.
HistoryEntry entry(const Made& made) {
    HistoryEntry entry;
    entry.command = made.command;
    entry.startedAt = made.start;
    entry.duration = made.duration;
    entry.host = made.host;
    entry.session = made.session;
    entry.cwd = made.cwd;
    entry.exitCode = made.exitCode;
    return entry;
}

// Keeps the order of the list, so a test can hand over unsorted rows and ties and see how the
// timeline orders them.
std::vector<HistoryEntry> entries(std::initializer_list<Made> made) {
    std::vector<HistoryEntry> all;
    for (const Made& one : made) all.push_back(entry(one));
    return all;
}

// Starts from a default filter, so a case sets just the fields it is about. The parameter is a
// plain function pointer, to which a capturing lambda does not convert.
HistoryFilter filterWith(void (*change)(HistoryFilter&)) {
    HistoryFilter filter;
    change(filter);
    return filter;
}

// The command stands for the whole row in comparisons, so rows of one test need distinct commands.
std::vector<std::string> commandsOf(const std::vector<Timeline::Item>& items) {
    std::vector<std::string> commands;
    for (const auto& item : items) commands.push_back(item.entry.command);
    return commands;
}

std::vector<std::string> laneIds(const Timeline& timeline) {
    std::vector<std::string> ids;
    for (const auto& lane : timeline.lanes()) ids.push_back(lane.id());
    return ids;
}

// Every invariant a built timeline promises.
void expectInvariants(const Timeline& timeline) {
    const auto& items = timeline.items();
    for (std::size_t at = 0; at < items.size(); ++at) {
        // Ids are positions in start order, counted from 0 without gaps.
        EXPECT_EQ(items[at].id, at);
        // Stops before an out-of-range lane number is used as an index. A failed ASSERT returns
        // from this helper only; the calling test goes on.
        ASSERT_LT(items[at].lane, timeline.lanes().size());
        const auto& lane = timeline.lanes()[items[at].lane];
        EXPECT_EQ(lane.host, items[at].entry.host.value_or(""));
        // An absent and an empty session compare equal because both belong to the same lane, whose
        // own session may be either.
        EXPECT_EQ(lane.session.value_or(""), items[at].entry.session.value_or(""));
        if (at > 0) {
            EXPECT_LE(items[at - 1].start(), items[at].start());
        }
        // The raw duration may be absent, negative or NaN, so the comparison takes the counted
        // one.
        EXPECT_GE(timeline.longest(), Timeline::countedDuration(items[at].entry));
        EXPECT_GE(*timeline.lastEnd(), items[at].end());
        EXPECT_GE(items[at].end(), items[at].start());
    }
    EXPECT_GE(timeline.longest(), 0);
    EXPECT_EQ(timeline.lastEnd().has_value(), !items.empty());
}

// Three ways to hold nothing: default construction, no rows, and a filter that turns away the only
// row.
TEST(TimelineTest, emptyTimelineAnswersNothing) {
    for (const auto& built :
         {Timeline(), Timeline({}, {}, localHost),
          Timeline(entries({{"ls", 5}}), filterWith([](HistoryFilter& f) { f.text = "zzz"; }),
                   localHost)}) {
        EXPECT_TRUE(built.lanes().empty());
        EXPECT_TRUE(built.items().empty());
        EXPECT_EQ(built.longest(), 0);
        EXPECT_FALSE(built.lastEnd());
        EXPECT_FALSE(built.span());
        EXPECT_EQ(built.firstIndex(0), 0u);
        EXPECT_TRUE(built.items({-1e9, 1e9}).empty());
        EXPECT_TRUE(built.visibleItems({-1e9, 1e9}).empty());
        EXPECT_FALSE(built.item(5, 0, 100));
        EXPECT_TRUE(built.laneHosts().empty());
    }
}

TEST(TimelineTest, lanesPerHostAndSessionInDisplayOrder) {
    const Timeline timeline(entries({
                                {"r10", 1, {}, "host10", "s"},
                                {"r2", 2, {}, "Host2", "s"},
                                {"imported", 3, {}, std::nullopt, std::nullopt},
                                {"local-a", 4, {}, "here", "a"},
                                {"empty-session", 5, {}, "here", ""},
                                {"r2-other", 6, {}, "Host2", "t"},
                                {"local-b", 0.5, {}, "here", "b"},
                            }),
                            {}, localHost);
    expectInvariants(timeline);
    // A lane id is host, separator, session. Without a session the separator is still there, hence
    // "here" + us.
    const std::string us(1, Timeline::laneKeySeparator);
    // Local first, in order of first command (the absent and empty sessions share one lane whose
    // session is its earliest entry's); then hosts in numeric, case-blind order.
    EXPECT_EQ(laneIds(timeline), (std::vector<std::string>{
                                     "here" + us + "b", "here" + us, "here" + us + "a",
                                     "Host2" + us + "s", "Host2" + us + "t", "host10" + us + "s"}));
    // Absent rather than empty: "imported" at 3 comes before "empty-session" at 5 and so decides
    // the lane's session.
    EXPECT_FALSE(timeline.lanes()[1].session);
    EXPECT_TRUE(timeline.lanes()[0].isLocal && timeline.lanes()[2].isLocal);
    EXPECT_FALSE(timeline.lanes()[3].isLocal);
    EXPECT_EQ(timeline.laneHosts(), (std::vector<std::string>{"here", "Host2", "host10"}));
    // The imported entry carries the local name.
    const auto& imported = timeline.items()[3];
    // The starts sort to 0.5, 1, 2, 3, 4, 5, 6, which puts the row starting at 3 at index 3.
    EXPECT_EQ(imported.entry.command, "imported");
    EXPECT_EQ(imported.entry.host, "here");
    EXPECT_EQ(timeline.items()[5].lane, 1u);  // "empty-session" joined the same lane
}

// Lanes of one host follow the time of their first command: the one without a session starts at 3
// and precedes "s" at 9, against the input order.
TEST(TimelineTest, sameHostWithAndWithoutSessionEarliestFirst) {
    const Timeline timeline(entries({{"with", 9, {}, "far", "s"}, {"without", 3, {}, "far", {}}}),
                            {}, localHost);
    ASSERT_EQ(timeline.lanes().size(), 2u);
    EXPECT_FALSE(timeline.lanes()[0].session);
    EXPECT_EQ(timeline.lanes()[1].session, "s");
}

TEST(TimelineTest, filtersAsATable) {
    // The rows carry the edge cases: "/srcfoo" begins like "/src" but is not below it, "nocwd" has
    // no folder, the duration of "foo" is NaN, and "app" has no exit code. Rows without a host
    // count as local.
    const auto all = entries({
        {"root", 1, 1.0, {}, {}, "/", 0},
        {"src", 2, 5.0, {}, {}, "/src", 1},
        {"app", 3, 10.0, {}, {}, "/src/app", {}},
        {"foo", 4, std::nan(""), "far", {}, "/srcfoo", 0},
        {"nocwd", 5, {}, "far", {}, std::nullopt, 2},
        {"git status", 6, 2.0, {}, {}, "/src", 0},
    });
    struct Case {
        const char* name;
        HistoryFilter filter;
        std::vector<std::string> commands;
    };
    // A trailing slash in the folder makes no difference, and a row without a folder matches no
    // folder, not even "/". A missing exit code is neither success nor failure, so "app" is in
    // neither list. The minimum duration is inclusive: 2.0 keeps "git status" at 2.0, while NaN
    // and absent durations drop out. Text that is blank once trimmed filters nothing, and "g s"
    // finds "git status" without being a substring of it.
    const Case cases[] = {
        {"none", HistoryFilter{}, {"root", "src", "app", "foo", "nocwd", "git status"}},
        {"folder only",
         filterWith([](HistoryFilter& f) {
             f.folder = "/src/";
             f.includeSubfolders = false;
         }),
         {"src", "git status"}},
        {"folder and subfolders",
         filterWith([](HistoryFilter& f) { f.folder = "/src/"; }),
         {"src", "app", "git status"}},
        {"root only",
         filterWith([](HistoryFilter& f) {
             f.folder = "/";
             f.includeSubfolders = false;
         }),
         {"root"}},
        {"root and below",
         filterWith([](HistoryFilter& f) { f.folder = "/"; }),
         {"root", "src", "app", "foo", "git status"}},
        {"succeeded",
         filterWith([](HistoryFilter& f) { f.status = HistoryFilter::Status::succeeded; }),
         {"root", "foo", "git status"}},
        {"failed",
         filterWith([](HistoryFilter& f) { f.status = HistoryFilter::Status::failed; }),
         {"src", "nocwd"}},
        {"min duration",
         filterWith([](HistoryFilter& f) { f.minDuration = 2.0; }),
         {"src", "app", "git status"}},
        {"host resolved",
         filterWith([](HistoryFilter& f) { f.host = std::string(localHost); }),
         {"root", "src", "app", "git status"}},
        {"remote host", filterWith([](HistoryFilter& f) { f.host = "far"; }), {"foo", "nocwd"}},
        {"blank text",
         filterWith([](HistoryFilter& f) { f.text = " \t "; }),
         {"root", "src", "app", "foo", "nocwd", "git status"}},
        {"fuzzy text trimmed",
         filterWith([](HistoryFilter& f) { f.text = "  g s "; }),
         {"git status"}},
    };
    for (const Case& test : cases) {
        // Names the case in failures, those raised inside expectInvariants included.
        SCOPED_TRACE(test.name);
        const Timeline timeline(all, test.filter, localHost);
        expectInvariants(timeline);
        EXPECT_EQ(commandsOf(timeline.items()), test.commands);
    }
}

// The three rows starting at 5 must keep their input order, while "b", given first, moves behind
// them because it starts at 10.
TEST(TimelineTest, stableOrderLongestAndLastEnd) {
    const Timeline timeline(entries({
                                {"b", 10, -5.0},
                                {"a1", 5, 2.0},
                                {"a2", 5, std::numeric_limits<double>::quiet_NaN()},
                                {"a3", 5, 3.0},
                            }),
                            {}, localHost);
    expectInvariants(timeline);
    EXPECT_EQ(commandsOf(timeline.items()), (std::vector<std::string>{"a1", "a2", "a3", "b"}));
    // Comes from "a3"; the NaN of "a2" and the -5 of "b" must not disturb the maximum.
    EXPECT_EQ(timeline.longest(), 3.0);
    EXPECT_EQ(timeline.lastEnd(), 10.0);  // the negative duration is a point
    EXPECT_EQ(timeline.items()[3].end(), 10.0);
    // From the first start to the last end: "a3" ends at 8, so the point at 10 closes the span.
    EXPECT_EQ(timeline.span(), (TimeRange{5, 10}));
}

TEST(TimelineTest, rangeQueries) {
    const Timeline timeline(entries({
                                {"long", 0, 100.0},
                                {"at10", 10, 1.0},
                                {"at10b", 10.0000005, 0.0},
                                {"at20", 20, 1.0},
                                {"at50", 50, 1.0},
                            }),
                            {}, localHost);
    // The first item starting at or after the given time: 10 skips only "long". A time after the
    // last start gives the item count, as 51 does with 5.
    EXPECT_EQ(timeline.firstIndex(10), 1u);
    EXPECT_EQ(timeline.firstIndex(10.1), 3u);
    EXPECT_EQ(timeline.firstIndex(51), 5u);
    // "at10b" starts half a microsecond after the end of the range and still counts, so the bounds
    // have a small tolerance.
    EXPECT_EQ(commandsOf(timeline.items({10, 10})), (std::vector<std::string>{"at10", "at10b"}));
    EXPECT_EQ(commandsOf(timeline.items({10, 20})),
              (std::vector<std::string>{"at10", "at10b", "at20"}));
    EXPECT_TRUE(timeline.items({30, 20}).empty());
    // The long bar reaches into every window up to 100 s; at10 ended at 11.
    EXPECT_EQ(commandsOf(timeline.visibleItems({30, 40})), (std::vector<std::string>{"long"}));
    // Touching is enough at both ends: "at10" ends exactly at 11 and "at20" starts exactly at 20.
    // "at10b" is a point near 10 and stays out.
    EXPECT_EQ(commandsOf(timeline.visibleItems({11, 20})),
              (std::vector<std::string>{"long", "at10", "at20"}));
    EXPECT_TRUE(timeline.visibleItems({101, 200}).empty());
}

// The local lane is number 0 and the "far" lane number 1, so the same time can hit different bars
// depending on the lane.
TEST(TimelineTest, hitTesting) {
    const Timeline timeline(entries({
                                {"outer", 0, 30.0, "here", "s"},
                                {"inner", 10, 5.0, "here", "s"},
                                {"left", 40, 1.0, "here", "s"},
                                {"right", 45, 1.0, "here", "s"},
                                {"twinA", 60, 0.0, "here", "s"},
                                {"twinB", 60, 0.0, "here", "s"},
                                {"other", 12, 1.0, "far", "s"},
                            }),
                            {}, localHost);
    struct Case {
        double at;
        std::size_t lane;
        double tolerance;
        std::optional<std::string> command;
    };
    // Distance is measured in seconds to the nearest edge of a bar. At 42.9 "left", ending at 41,
    // is 1.9 away and "right", starting at 45, is 2.1 away. At 52 the nearest edge is 46, 6 s off
    // and beyond the tolerance of 2.
    const Case cases[] = {
        {12, 0, 1, "inner"},   // inside two bars: the later start
        {20, 0, 1, "outer"},   // inside the outer bar only
        {43, 0, 3, "right"},   // between two bars, 2 s from each: the later start
        {42.9, 0, 3, "left"},  // between two bars: the nearer one
        {60, 0, 0, "twinA"},   // equal start and distance: the first stays
        {52, 0, 2, std::nullopt},   {12, 1, 0.5, "other"},
        {12, 7, 100, std::nullopt},  // no such lane
        {20, 0, -3, "outer"},        // a negative tolerance counts as 0
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.at);
        const auto found = timeline.item(test.at, test.lane, test.tolerance);
        if (!test.command) {
            EXPECT_FALSE(found);
            continue;
        }
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(found);
        EXPECT_EQ(found->entry.command, *test.command);
    }
}

TEST(TimelineTest, hostileRowsKeepTheInvariants) {
    // 1,048,576 characters, to have one very large command among the rows.
    const std::string huge(1 << 20, 'x');
    const Timeline timeline(
        entries({
            {"\x1b[2J\r\n", -1e12, 1e300, "host\nrm -rf /", "\x1f"},
            {huge, 1e15, -1e300, "\x1f", ""},
            {"x", std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity()},
            {"y", 0, {}, "", {}},
        }),
        {}, localHost);
    expectInvariants(timeline);
    EXPECT_EQ(timeline.items().size(), 4u);
    // A miss passes as well; what must not happen is a hit from another lane than the one asked
    // for.
    EXPECT_FALSE(timeline.item(0, 0, 1).has_value() && timeline.item(0, 0, 1)->lane != 0);
}

}  // namespace
}  // namespace OmbryLibrary
