/*
 * Drives TimelineState through injected dependencies: a replaceable history reader, fake panes, a
 * hand-moved clock and a string as clipboard. Loads finish through a test main queue, so a test
 * calls reload and then drains the queue until loading ends; setEntries skips the reader and the
 * queue. From there the tests follow the entries into lanes, zoom, filter and selection, and on to
 * the actions that use the selection: copy, save and jump. Two tests use real storage, to cover
 * the size limit and a store that breaks while open.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "OmbryLibrary/history/HistoryFeed.h"
#include "OmbryLibrary/tests/history/HistoryStoreFixture.h"
#include "OmbryLibrary/tests/support/ChildProcess.h"
#include "OmbryLibrary/tests/support/TestMainQueue.h"
#include "OmbryLibrary/timeline/TimelineDates.h"
#include "OmbryLibrary/timeline/TimelineState.h"

namespace OmbryLibrary {
namespace {

// In the scale of HistoryEntry::startedAt, which is not Unix time: fromUnix converts to it. The
// fake clock starts at this moment too.
constexpr double created = 800'000'000;

// Panes as the live index reports them, keyed by command text.
struct FakePanes final : TimelinePanes {
    std::map<std::string, Hit> hits;
    std::set<std::string> cleared;
    std::vector<std::string> shown;
    // Looks only at the command text, so entries with the same command share a hit whatever their
    // session. A command without a hit stands for a pane the index doesn't know.
    std::optional<Hit> hit(const HistoryEntry& entry) const override {
        const auto found = hits.find(entry.command);
        if (found == hits.end()) return std::nullopt;
        return found->second;
    }
    // Records the command before it answers, so shown also lists the requests that were refused.
    bool showCommand(const HistoryEntry& entry) override {
        shown.push_back(entry.command);
        return !cleared.contains(entry.command);
    }
};

// The defaults matter to the expected values: a duration of 1 second puts the end of an entry at
// start + 1, the shared session "s" keeps entries in one lane, and "/src" is the folder in the
// copied script.
HistoryEntry entry(std::string command, double start, std::optional<std::string> session = "s",
                   std::optional<std::string> host = {}) {
    HistoryEntry made;
    made.command = std::move(command);
    made.startedAt = start;
    made.duration = 1;
    made.exitCode = 0;
    made.session = std::move(session);
    made.host = std::move(host);
    made.cwd = "/src";
    return made;
}

class TimelineStateTest : public Testing::HistoryStoreFixture {
  protected:
    // The lambdas capture the fixture and read its members when they are called, so a test may
    // change history, readFails or clock after the state is made. The fixture must outlive the
    // state for the same reason.
    std::shared_ptr<TimelineState> makeState() {
        TimelineState::Dependencies dependencies;
        dependencies.readHistory = [this](std::int64_t limit) {
            if (readFails) throw std::runtime_error("unreadable");
            return history(limit);
        };
        dependencies.localHost = "here";
        dependencies.mainQueue = mainQueue.poster();
        dependencies.openPanes = [this] { return panes; };
        dependencies.copyText = [this](const std::string& text) { clipboard = text; };
        dependencies.home = "/home/me";
        dependencies.now = [this] { return clock; };
        // A fixed text keeps the saved command's details independent of time zone and locale.
        dependencies.formatDate = [](double) { return std::string("Jan 1, 2026 at 9:41"); };
        dependencies.libraryShortcut = "Ctrl+Shift+P";
        return TimelineState::make(std::move(dependencies));
    }
    // The limit only guards against a hang.
    void reloadAndWait(TimelineState& state,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        state.reload();
        // An ASSERT in a helper ends only the helper, so after a timeout the calling test still
        // runs on, already marked as failed.
        ASSERT_TRUE(mainQueue.drainUntil([&] { return !state.loading(); }, limit));
    }

    Testing::TestMainQueue mainQueue;
    std::function<std::vector<HistoryEntry>(std::int64_t)> history = [](std::int64_t) {
        return std::vector<HistoryEntry>{};
    };
    bool readFails = false;
    // Shared with the state, so hits and cleared can be changed through this pointer at any time.
    std::shared_ptr<FakePanes> panes = std::make_shared<FakePanes>();
    // Empty means that nothing was copied, which differs from an empty text having been copied.
    std::optional<std::string> clipboard;
    double clock = created;
};

TEST_F(TimelineStateTest, loadsTheNewestHundredThousandFromARealStore) {
    auto store = openEncrypted();
    std::vector<HistoryEntry> rows;
    constexpr int total = 100'050;
    for (int at = 0; at < total; ++at) {
        // Every fourth row has a host: at % 12 is then 0, 4 or 8, which gives host2, host10 and
        // host18. Each of these always meets the same at % 3, hence one session and one lane per
        // host. Sorted as plain text, host10 would come before host2.
        rows.push_back(
            entry("cmd " + std::to_string(at), created + at * 0.5, "s" + std::to_string(at % 3),
                  at % 4 == 0 ? std::optional<std::string>("host" + std::to_string(at % 12 * 2 + 2))
                              : std::nullopt));
        // Row 40 is both a failure and on host10 (40 % 5 is 0 and 40 % 12 is 4), so the filter at
        // the end of the test has something to find.
        rows.back().exitCode = at % 5 == 0 ? 1 : 0;
    }
    ASSERT_EQ(store->append(rows), rows.size());
    // Captures the store by reference, so it must stay alive until the load has finished.
    history = [&store](std::int64_t limit) { return store->recent(limit); };
    const auto state = makeState();
    // A hundred thousand rows decrypted and decoded take minutes under the thread sanitizer.
    reloadAndWait(*state, std::chrono::minutes(5));
    ASSERT_EQ(state->entries().size(), 100'000u);
    // Of 100,050 rows the limit drops the oldest 50, cmd 0 to cmd 49, and the rest arrive oldest
    // first.
    EXPECT_EQ(state->entries().front().command, "cmd 50");
    const Timeline& timeline = state->timeline();
    EXPECT_EQ(timeline.items().size(), 100'000u);
    std::vector<std::string> hosts;
    for (const auto& lane : timeline.lanes()) hosts.push_back(lane.host);
    // Local lanes first (three sessions), then the hosts in numeric order.
    EXPECT_EQ(hosts,
              (std::vector<std::string>{"here", "here", "here", "host2", "host10", "host18"}));
    EXPECT_EQ(state->laneTitles().size(), timeline.lanes().size());
    EXPECT_EQ(state->hosts().front(), "here");
    // Spanning about 14 hours: the last hour shows.
    EXPECT_DOUBLE_EQ(state->secondsPerPoint(), 3'600 * 1.05 / 700);
    // The start is exactly one hour before the last end. The 5 percent margin is only in the
    // scale, 3,780 s over 700 points or 5.4 s per point, so it falls after the newest entry.
    EXPECT_DOUBLE_EQ(state->visibleStart(), *timeline.lastEnd() - 3'600);

    HistoryFilter failed;
    failed.status = HistoryFilter::Status::failed;
    failed.host = "host10";
    state->setFilter(failed);
    EXPECT_FALSE(state->timeline().items().empty());
    for (const auto& item : state->timeline().items()) {
        EXPECT_NE(item.entry.exitCode, 0);
        EXPECT_EQ(item.entry.host, "host10");
    }
}

TEST_F(TimelineStateTest, unreadableHistoryLeavesTheStateWorking) {
    readFails = true;
    const auto state = makeState();
    // Also shows that a throwing reader ends the loading state: otherwise the wait would run into
    // its limit.
    reloadAndWait(*state);
    EXPECT_TRUE(state->entries().empty());
    EXPECT_TRUE(state->timeline().items().empty());
}

TEST_F(TimelineStateTest, anUnreadableStoreGivesItsMessageAndTheMemoryEntries) {
    HistoryFeed::Dependencies feedNeeds;
    feedNeeds.storeURL = file;
    feedNeeds.settings = [] { return HistoryFeedSettings{}; };
    feedNeeds.fixtureKey.emplace(key.key.bytes());
    feedNeeds.home = folder.path / "home";
    feedNeeds.now = [this] { return clock; };
    feedNeeds.isSecret = [](std::string_view) { return false; };
    feedNeeds.host = "here";
    const auto feed = HistoryFeed::make(std::move(feedNeeds));
    ASSERT_TRUE(feed->waitForStorage(std::chrono::seconds(60)));
    feed->record({"stored", "/src", clock - 10, clock - 9, 0}, "S", {});
    // The first record must be written before the table goes, or it could stay in memory and the
    // test would prove nothing.
    feed->waitForPendingRecords();
    // The file loses its table behind the open store: reads and writes fail from now on.
    Testing::rawQuery(file, "DROP TABLE secure_commands");
    feed->record({"in memory", "/src", clock - 5, clock - 4, 0}, "S", {});
    feed->waitForPendingRecords();

    // Captures the feed by value, so the shared pointer keeps it alive as long as the reader.
    history = [feed](std::int64_t limit) { return feed->entriesOrMemory(limit); };
    const auto state = makeState();
    reloadAndWait(*state);
    EXPECT_EQ(feed->statusMessage(), HistoryFeed::Texts::readFailed);
    // "stored" went into the lost table and can't be read back, so only the record whose write
    // failed is shown.
    EXPECT_EQ(Testing::commandsOf(state->entries()), std::vector<std::string>{"in memory"});
    EXPECT_EQ(state->timeline().items().size(), 1u);
}

TEST_F(TimelineStateTest, refreshIfStaleLoadsOnlyWhenStaleAndIdle) {
    int reads = 0;
    history = [&reads](std::int64_t) {
        ++reads;
        return std::vector<HistoryEntry>{entry("ls", created)};
    };
    const auto state = makeState();
    state->refreshIfStale();  // first time: always
    ASSERT_TRUE(mainQueue.drainUntil([&] { return !state->loading(); }));
    EXPECT_EQ(reads, 1);
    clock += 3;
    state->refreshIfStale();  // not more than 3 seconds
    EXPECT_FALSE(state->loading());
    clock += 0.5;
    state->refreshIfStale();
    // Loading is already true when refreshIfStale returns, before the queue is drained.
    EXPECT_TRUE(state->loading());
    // Ten more seconds would be stale again, so only the load still in flight holds back a third
    // read.
    clock += 10;
    state->refreshIfStale();  // in flight: nothing more
    ASSERT_TRUE(mainQueue.drainUntil([&] { return !state->loading(); }));
    EXPECT_EQ(reads, 2);
}

TEST_F(TimelineStateTest, zoomToRecentFitAndZoomClamp) {
    const auto state = makeState();
    const auto revision = state->revision();
    state->fit(700);  // no items: nothing
    EXPECT_EQ(state->revision(), revision);

    state->setEntries({entry("a", created), entry("b", created + 29)});  // 30 s up to its end
    state->zoomToRecent(700);
    // 30 s of history is shown as at least 60 s: 60 * 1.05 / 700 = 0.09.
    EXPECT_DOUBLE_EQ(state->secondsPerPoint(), 0.09);
    EXPECT_DOUBLE_EQ(state->visibleStart(), created + 30 - 60);

    state->setEntries({entry("one", created)});
    // A single entry of no duration has a span of zero, which fit can't divide over a width as it
    // is.
    state->setEntries({[] {
        auto point = entry("point", created);
        point.duration = 0;
        return point;
    }()});
    state->fit(50);
    // The empty span counts as 10 s, plus 2 percent on each side, which gives 10.4 s and a start
    // 0.2 s early. The width of 50 is raised to 100.
    EXPECT_DOUBLE_EQ(state->secondsPerPoint(), 10.4 / 100);
    EXPECT_DOUBLE_EQ(state->visibleStart(), created - 0.2);

    // Zooming in from 0.003 s per point stops at 0.002 and keeps the anchor in place.
    state->fit(10 * 1.04 / 0.003);
    const double coarse = state->secondsPerPoint();
    EXPECT_NEAR(coarse, 0.003, 1e-12);
    const double before = state->visibleStart();
    const double anchor = created + 5;
    // A factor of 2 would give 0.0015 s per point, so the limit of 0.002 applies. The start must
    // follow the clamped scale, not the factor: the anchor lies 5.2 s after the start, and 5.2 *
    // 0.002 / 0.003 leaves about 3.47 s.
    state->zoom(2, anchor);
    EXPECT_DOUBLE_EQ(state->secondsPerPoint(), TimelineState::zoomFinest);
    EXPECT_DOUBLE_EQ(state->visibleStart(), anchor - (anchor - before) * 0.002 / coarse);
    const double clamped = state->visibleStart();
    const auto revisionBefore = state->revision();
    state->zoom(2, anchor);
    EXPECT_DOUBLE_EQ(state->secondsPerPoint(), TimelineState::zoomFinest);
    EXPECT_DOUBLE_EQ(state->visibleStart(), clamped);
    // At the limit the view stays the same, yet the revision still goes up by one.
    EXPECT_EQ(state->revision(), revisionBefore + 1);
}

TEST_F(TimelineStateTest, filterRebuildsAndSelectionSurvivesOnlyWhenKept) {
    const auto state = makeState();
    state->setEntries({entry("make", created), entry("ls", created + 5)});
    state->setSelectedItem(state->timeline().items()[0]);
    const auto revision = state->revision();
    state->setFilter(HistoryFilter{});  // equal: no rebuild
    EXPECT_EQ(state->revision(), revision);
    HistoryFilter text;
    // The match is not a plain substring search: "mk" finds "make", so the selected item stays in
    // the timeline and stays selected.
    text.text = "mk";
    state->setFilter(text);
    EXPECT_TRUE(state->selectedItem());
    text.text = "ls";
    state->setFilter(text);
    EXPECT_FALSE(state->selectedItem());
    // Range and item exclude each other.
    state->setSelectedItem(state->timeline().items()[0]);
    state->setSelectedRange(TimeRange{created, created + 10});
    EXPECT_FALSE(state->selectedItem());
    state->setSelectedItem(state->timeline().items()[0]);
    EXPECT_FALSE(state->selectedRange());
    // A negative scroll is held at 0.
    state->setLaneScroll(-5);
    EXPECT_EQ(state->laneScroll(), 0);
}

TEST_F(TimelineStateTest, copyAsScriptPutsTheScriptOnTheClipboard) {
    const auto state = makeState();
    state->setEntries({entry("make", created), entry("make test", created + 5)});
    state->copyAsScript();  // nothing selected
    EXPECT_FALSE(clipboard);
    EXPECT_FALSE(state->status());
    // The second command starts exactly at the end of the range and still counts.
    state->setSelectedRange(TimeRange{created, created + 5});
    state->copyAsScript();
    EXPECT_EQ(clipboard,
              "#!/bin/sh\n# Replayed from Ombry's command timeline.\ncd /src || exit "
              "1\nmake\nmake test\n");
    EXPECT_EQ(state->status(), "Copied 2 commands as a script.");
    // Selecting an item drops the range, so just this one command is copied and the status uses
    // the singular.
    state->setSelectedItem(state->timeline().items()[1]);
    state->copyAsScript();
    EXPECT_EQ(state->status(), "Copied the command as a script.");
}

TEST_F(TimelineStateTest, saveToLibraryWritesTheOneLinerToTheLibraryFile) {
    CommandStore library(folder.path / "library" / "commands.json", false);
    const auto state = makeState();
    const std::string longCommand(50, 'x');
    state->setEntries({entry(longCommand, created), entry("  make  ", created + 1),
                       entry("echo a\necho b", created + 2), entry("multi\nline", created + 10)});
    // A range of no length at the start of the last entry selects that entry alone.
    state->setSelectedRange(TimeRange{created + 10, created + 10});
    state->saveToLibrary(library);
    EXPECT_EQ(state->status(), "Multi-line commands can't be saved as one command.");
    EXPECT_TRUE(library.commands().empty());

    state->setSelectedRange(TimeRange{created, created + 2});
    state->saveToLibrary(library);
    // The first command is cut to 36 characters. The "+2" counts the other entries selected,
    // including the multi-line one that the saved command leaves out.
    const std::string title = std::string(36, 'x') + " (+2)";
    EXPECT_EQ(state->status(), "Saved \u201c" + title + "\u201d to the Library (Ctrl+Shift+P).");
    // A second store on the same file shows that the command reached the disk and not only the
    // first store's memory.
    CommandStore reread(folder.path / "library" / "commands.json", false);
    ASSERT_EQ(reread.commands().size(), 1u);
    const SavedCommand saved = reread.commands().front();
    EXPECT_EQ(saved.title, title);
    EXPECT_EQ(saved.commandTemplate, longCommand + " && make");
    EXPECT_EQ(saved.details, "From the command timeline, Jan 1, 2026 at 9:41.");
    EXPECT_FALSE(saved.isStarter || saved.isFavorite);
}

TEST_F(TimelineStateTest, jumpAndLaneTitlesFollowTheLivePanes) {
    panes->hits["open"] = {"Window A", true};
    panes->hits["cleared"] = {"Window A", true};
    panes->hits["gone"] = {std::nullopt, false};
    panes->cleared.insert("cleared");
    // Each entry has its own session, so each gets its own lane, in the order of the entries. The
    // one without a session is titled "Shell history", and one the panes don't know is titled like
    // a closed one.
    history = [](std::int64_t) {
        return std::vector<HistoryEntry>{
            entry("imported", created, std::nullopt), entry("open", created + 1, "a"),
            entry("cleared", created + 2, "b"), entry("gone", created + 3, "c"),
            entry("unknown", created + 4, "d")};
    };
    const auto state = makeState();
    reloadAndWait(*state);
    ASSERT_EQ(state->laneTitles(),
              (std::vector<std::string>{"Shell history", "Window A", "Window A", "Closed pane",
                                        "Closed pane"}));
    EXPECT_FALSE(state->isLaneLive(0));
    EXPECT_TRUE(state->isLaneLive(1));
    EXPECT_FALSE(state->isLaneLive(3));
    // An index past the last lane answers false.
    EXPECT_FALSE(state->isLaneLive(99));

    const auto& items = state->timeline().items();
    state->setSelectedRange(TimeRange{created, created + 4});
    // Without a live pane the jump ends before showCommand is called, which is why "unknown" is
    // missing from shown. The item is selected all the same, and that clears the range.
    state->jump(items[4]);
    EXPECT_EQ(state->status(), TimelineState::Texts::paneClosed);
    EXPECT_EQ(state->selectedItem(), items[4]);
    EXPECT_FALSE(state->selectedRange());
    // Here the pane is live but showCommand returns false, which gives a different status.
    state->jump(items[2]);
    EXPECT_EQ(state->status(), TimelineState::Texts::blockCleared);
    state->jump(items[1]);
    // A jump that works removes the status left by the failed one.
    EXPECT_FALSE(state->status());
    EXPECT_EQ(panes->shown, (std::vector<std::string>{"cleared", "open"}));
}

TEST(TimelineDatesTest, abbreviatedDateAndShortTimeInTheLocalZone) {
    // 2026-12-18 06:41 UTC: the same year in every zone, and a time.
    const std::string text =
        TimelineDates::abbreviatedDateTime(HistoryEntry::fromUnix(1'797'576'060));
    // Only the year and a colon are checked, since day, hour and their order depend on the local
    // zone and format.
    EXPECT_NE(text.find("2026"), std::string::npos) << text;
    EXPECT_NE(text.find(":"), std::string::npos) << text;
    // A time that is not a number must still give some text.
    EXPECT_FALSE(TimelineDates::abbreviatedDateTime(std::nan("")).empty());
}

}  // namespace
}  // namespace OmbryLibrary
