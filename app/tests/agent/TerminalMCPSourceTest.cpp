// The public output record: which finished command may leave the pane, under which stamps; and
// the secure keyboard entry stamp it is taken with.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "app/session/TerminalMCPSource.h"
#include "platform/defaults/UserDefaults.h"

namespace Ombry {
namespace {

using Source = TerminalMCPSource;
using Entry = Source::Entry;
using namespace std::chrono_literals;
using TimePoint = decltype(Entry::started);

// A fixed time instead of the current one: entries built separately by the helpers below get the
// same start and compare as the same run.
const TimePoint t0{std::chrono::hours(1)};

// The two empty optionals are the finish time and the exit code; their absence is what makes the
// entry a running one.
Entry running(std::string command, TimePoint started = t0) {
    return {std::move(command), "/tmp", started, std::nullopt, std::nullopt};
}
// Works on its own copy and derives the finish from the start, so finished(running("ls")) gives
// the same entry at each call.
Entry finished(Entry entry) {
    entry.finished = entry.started + 1s;
    entry.exitCode = 0;
    return entry;
}
// Without arguments this is the public state with both generations at 0. Mind the order inside the
// pairs: generation then flag for privacy, but flag then generation for secure entry.
Source::Stamp stamp(std::uint64_t privacyGeneration = 0, bool isPrivate = false,
                    bool secure = false, std::int64_t secureGeneration = 0) {
    return {{privacyGeneration, isPrivate}, {secure, secureGeneration}};
}

// Runs one command from start to finish under the two stamps; answers whether it became the
// candidate.
bool promoted(const Source::Stamp& atStart, const Source::Stamp& atFinish, bool eligible = true,
              std::optional<Entry> reportedFinish = finished(running("ls"))) {
    // The start is always "ls" at t0, whatever finish the caller reports, so a different
    // reportedFinish stands for a completion that does not belong to the start.
    Source source;
    source.recordStart(running("ls"), atStart, eligible);
    source.recordCompletion(reportedFinish, atFinish, eligible);
    // Asks with the finish stamp, the one a reader would hold right after the command ended. An
    // empty finish is never dereferenced and counts as not promoted.
    return reportedFinish && source.accepts(*reportedFinish, atFinish);
}

TEST(TerminalMCPSource, PromotesOnlyACommandThatFinishedUnderItsStartStamps) {
    // The flags at both ends are not enough. In "private toggled twice" the command starts and
    // ends public, and only the generation, 0 against 2, shows that a private period lay between;
    // "secure entry on and off" does the same with the other pair.
    const struct {
        const char* why;
        Source::Stamp atStart;
        Source::Stamp atFinish;
        bool eligible;
        bool expected;
    } cases[] = {
        {"public throughout", stamp(), stamp(), true, true},
        {"started private", stamp(1, true), stamp(2, false), true, false},
        {"private toggled twice", stamp(0), stamp(2), true, false},
        {"started with secure entry", stamp(0, false, true, 1), stamp(0, false, false, 2), true,
         false},
        {"secure entry on and off", stamp(0, false, false, 0), stamp(0, false, false, 2), true,
         false},
        {"not eligible (ssh inside, hidden input)", stamp(), stamp(), false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(promoted(c.atStart, c.atFinish, c.eligible), c.expected) << c.why;
    // The finish must match the recorded start as well as the stamps: each of these three differs
    // in one respect under stamps that would otherwise allow promotion.
    EXPECT_FALSE(promoted(stamp(), stamp(), true, running("ls"))) << "no finish time";
    EXPECT_FALSE(promoted(stamp(), stamp(), true, finished(running("pwd")))) << "other command";
    EXPECT_FALSE(promoted(stamp(), stamp(), true, finished(running("ls", t0 + 5s))))
        << "other start";
}

TEST(TerminalMCPSource, AStartWithoutItsLogEntryRecordsNothing) {
    Source source;
    source.recordStart(std::nullopt, stamp(), true);
    EXPECT_FALSE(source.hasPendingStart());
    source.recordStart(finished(running("ls")), stamp(), true);  // not running
    EXPECT_FALSE(source.hasPendingStart());
}

TEST(TerminalMCPSource, TheNextStartWithdrawsTheOutput) {
    Source source;
    source.recordStart(running("ls"), stamp(), true);
    source.recordCompletion(finished(running("ls")), stamp(), true);
    ASSERT_TRUE(source.accepts(finished(running("ls")), stamp()));
    // Starting is enough to withdraw the earlier output; no completion of this second command is
    // ever recorded.
    source.recordStart(running("sleep 100", t0 + 10s), stamp(), true);
    EXPECT_FALSE(source.accepts(finished(running("ls")), stamp()));
}

TEST(TerminalMCPSource, ExclusionWithdrawsUntilTheCommandRunsAgain) {
    Source source;
    const Entry done = finished(running("ls"));
    source.recordStart(running("ls"), stamp(), true);
    source.recordCompletion(done, stamp(), true);
    // Each stamp differs from the candidate's in a single field. A refused exclusion must leave
    // the candidate as it was, which the check after the loop confirms.
    for (const auto& other :
         {stamp(1), stamp(0, true), stamp(0, false, true), stamp(0, false, false, 1)})
        EXPECT_FALSE(source.exclude(done, other));
    ASSERT_TRUE(source.accepts(done, stamp()));
    EXPECT_TRUE(source.exclude(done, stamp()));
    EXPECT_FALSE(source.accepts(done, stamp()));
    EXPECT_TRUE(source.isExcluded(done));
    // A second exclusion of the same entry reports false, since it is no longer a candidate.
    EXPECT_FALSE(source.exclude(done, stamp()));

    // The same command text with a later start is another run, so the earlier exclusion does not
    // cover it.
    const Entry again = finished(running("ls", t0 + 20s));
    source.recordStart(running("ls", t0 + 20s), stamp(), true);
    source.recordCompletion(again, stamp(), true);
    EXPECT_TRUE(source.accepts(again, stamp()));
    EXPECT_FALSE(source.isExcluded(again));
}

TEST(TerminalMCPSource, DroppingThePendingStartBlocksPromotion) {
    Source source;
    source.recordStart(running("sudo ls"), stamp(), true);
    EXPECT_TRUE(source.hasPendingStart());
    source.dropPendingStart();
    source.recordCompletion(finished(running("sudo ls")), stamp(), true);
    EXPECT_FALSE(source.accepts(finished(running("sudo ls")), stamp()));
    // Nothing is stored as completed at all, which says more than accepts() refusing the entry.
    EXPECT_FALSE(source.state().completed);
}

TEST(TerminalMCPSecureState, OnlyAFlipMovesTheGeneration) {
    TerminalMCPSecureState state;
    const auto before = state.current();
    // Repeating the present value is no flip, so flag and generation both stay.
    state.update(before.enabled);
    EXPECT_EQ(state.current(), before);
    // Two flips bring the flag back but move the generation by 2, so a reader comparing whole
    // stamps still notices the change between.
    state.update(!before.enabled);
    state.update(before.enabled);
    EXPECT_EQ(state.current().generation, before.generation + 2);
    EXPECT_EQ(state.current().enabled, before.enabled);
}

TEST(TerminalMCPSecureState, SeededFromTheUserDefault) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    OmbryDefaults::UserDefaults defaults(folder.filePath("defaults.json").toStdString());
    EXPECT_EQ(TerminalMCPSecureState::seededFrom(defaults)->current(),
              (TerminalMCPSecureState::Stamp{false, 0}));
    // The seed sets the flag without counting as a flip: the generation is 0 for true as well. The
    // link between odd generations and an enabled flag therefore holds only for a state that began
    // disabled.
    defaults.set("secureKeyboardEntry", true);
    EXPECT_EQ(TerminalMCPSecureState::seededFrom(defaults)->current(),
              (TerminalMCPSecureState::Stamp{true, 0}));
}

// Readers on other threads see every stamp whole: the flag of an odd generation is the flipped
// one, and the generation never goes back.
TEST(TerminalMCPSecureState, ReadersOnOtherThreadsSeeWholeStamps) {
    constexpr int flips = 20000;
    TerminalMCPSecureState state;
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 3; ++reader)
        readers.emplace_back([&] {
            // Kept by each reader for itself, since the order of generations can be compared only
            // within one thread's own reads.
            std::int64_t last = 0;
            while (!done) {
                const auto stamp = state.current();
                // Starting disabled, true belongs to generations 1, 3, 5 and so on. A pair such as
                // true with 2 would mix two stamps.
                if (stamp.enabled != (stamp.generation % 2 == 1) || stamp.generation < last) ++torn;
                last = stamp.generation;
            }
        });
    // Flip 0 enables and gives generation 1; flip 19999 is odd, so it disables and gives 20000.
    // Every call changes the flag, which makes the final generation equal to the number of flips.
    for (int flip = 0; flip < flips; ++flip) state.update(flip % 2 == 0);
    done = true;
    // The readers use this function's locals by reference, so they must end before it returns, and
    // before their count is read.
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(state.current(), (TerminalMCPSecureState::Stamp{false, flips}));
}

}  // namespace
}  // namespace Ombry
