/*
 * Feeds start, finish and directory events to a CommandLog and checks which of them turn into
 * entries. A start opens a running command, and the finish that follows returns the completed
 * entry; a directory report sets the directory that later entries carry. The cases cover finishes
 * with no start, texts over the size limits, eviction at both bounds, recording switched off and a
 * reset. The last test follows lastCommand(), which answers nothing after a command the log could
 * not keep, although older entries are still stored.
 */
#include <gtest/gtest.h>

#include "TermSession/session/CommandLog.h"

namespace TermSession {
namespace {

using Event = CommandLog::Event;

Event started(std::string command) { return CommandLog::CommandStarted{std::move(command)}; }
// The code may be empty: such a finish still completes the running command, and the entry's
// exitCode stays empty.
Event finished(std::optional<std::int32_t> code) { return CommandLog::CommandFinished{code}; }
Event directory(std::string report) { return CommandLog::WorkingDirectoryChanged{std::move(report)}; }

TEST(CommandLogTest, CommandsAreLoggedWithTheirDirectoryAndExitCode) {
    CommandLog log;
    // The scheme and host are dropped and %20 is decoded, which leaves /home/ann/my dir.
    EXPECT_EQ(log.record(directory("file://host/home/ann/my%20dir")), std::nullopt);
    EXPECT_EQ(log.currentDirectory(), "/home/ann/my dir");
    EXPECT_EQ(log.record(started("make")), std::nullopt);
    // Taken between the start and the finish, so it is a lower bound for the finish time only; the
    // start time is compared with the finish instead.
    const auto before = CommandLog::Clock::now();
    const auto done = log.record(finished(2));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->command, "make");
    EXPECT_EQ(done->directory, "/home/ann/my dir");
    EXPECT_EQ(done->exitCode, 2);
    ASSERT_TRUE(done->finished);
    EXPECT_GE(*done->finished, before);
    EXPECT_LE(done->started, *done->finished);
    EXPECT_EQ(log.entries(), std::vector<CommandLog::Entry>{*done});
    // The cost is the text kept: 4 bytes for make and 16 for /home/ann/my dir.
    EXPECT_EQ(log.byteCount(), 4 + 16);
    EXPECT_EQ(log.record(Event{}), std::nullopt);  // other events change nothing
    EXPECT_EQ(log.entries().size(), 1u);
}

TEST(CommandLogTest, FinishesCompleteOnlyTheCommandNowRunning) {
    CommandLog log;
    EXPECT_EQ(log.record(finished(0)), std::nullopt);  // no start
    log.record(started("ls"));
    EXPECT_TRUE(log.record(finished(std::nullopt)));
    EXPECT_EQ(log.entries().back().exitCode, std::nullopt);
    EXPECT_EQ(log.record(finished(0)), std::nullopt);  // second finish

    log.record(started(""));  // an empty command is not logged and completes nothing
    EXPECT_EQ(log.record(finished(0)), std::nullopt);

    log.record(started("sleep 9"));
    log.setRecording(false);  // drops the running command
    EXPECT_EQ(log.entries().size(), 1u);
    // The two bytes are ls, logged with no directory; the dropped sleep 9 adds nothing to the
    // count.
    EXPECT_EQ(log.byteCount(), 2);
    EXPECT_EQ(log.record(finished(0)), std::nullopt);
    log.record(started("secret"));
    EXPECT_EQ(log.record(finished(0)), std::nullopt);
    log.setRecording(true);
    EXPECT_EQ(log.record(finished(0)), std::nullopt);  // still the unrecorded command
    log.record(started("pwd"));
    EXPECT_TRUE(log.record(finished(0)));
    EXPECT_TRUE(log.isRecording());
}

TEST(CommandLogTest, OversizedCommandsAndDirectoriesAreNotKept) {
    CommandLog log;
    // The limit is inclusive: exactly maxCommandBytes is logged, one byte more is not.
    log.record(started(std::string(CommandLog::maxCommandBytes, 'a')));
    EXPECT_TRUE(log.record(finished(0)));
    log.record(started(std::string(CommandLog::maxCommandBytes + 1, 'a')));
    EXPECT_EQ(log.record(finished(0)), std::nullopt);
    EXPECT_EQ(log.entries().size(), 1u);

    // The slash counts too, so 1 + (maxDirectoryBytes - 1) bytes is exactly the limit.
    const std::string exact = "/" + std::string(CommandLog::maxDirectoryBytes - 1, 'd');
    log.record(directory(exact));
    EXPECT_EQ(log.currentDirectory(), exact);
    // One byte over clears the directory instead of leaving the previous one, so the next entry
    // carries no directory rather than a stale one.
    log.record(directory(exact + "d"));
    EXPECT_EQ(log.currentDirectory(), std::nullopt);
    log.record(started("ls"));
    EXPECT_EQ(log.record(finished(0))->directory, std::nullopt);
    log.record(directory("relative"));
    EXPECT_EQ(log.currentDirectory(), std::nullopt);
}

TEST(CommandLogTest, TheOldestEntriesGoWhenEitherBoundIsPassed) {
    CommandLog log;
    // Runs maxEntries + 1 times, starting at c0. The last round pushes out c0, which leaves c1 in
    // front.
    for (std::size_t i = 0; i <= CommandLog::maxEntries; ++i) {
        log.record(started("c" + std::to_string(i)));
        log.record(finished(0));
    }
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), CommandLog::maxEntries);
    EXPECT_EQ(entries.front().command, "c1");

    CommandLog big;
    const std::string chunk(60000, 'x');
    std::int64_t total = 0;
    // Fills the log until one more chunk would pass maxBytes. No directory is set, so an entry
    // costs just its command and total must equal byteCount(). The count is the bound under test
    // only while a chunk fits maxCommandBytes and the rounds stay within maxEntries.
    while (total + 60000 <= CommandLog::maxBytes) {
        big.record(started(chunk));
        big.record(finished(0));
        total += 60000;
    }
    EXPECT_EQ(big.byteCount(), total);
    const std::size_t count = big.entries().size();
    // Less than 60000 bytes are free, so 60001 more pass the bound. Dropping one old entry brings
    // the count to total + 1, which fits as long as the fill ended below maxBytes.
    big.record(started(chunk + "y"));
    EXPECT_LE(big.byteCount(), CommandLog::maxBytes);
    EXPECT_EQ(big.entries().size(), count);  // one old entry made room
    EXPECT_EQ(big.entries().back().command, chunk + "y");
    std::int64_t sum = 0;
    // Adds up the costs afresh, so a byte count that drifted during eviction would show here.
    for (const auto& entry : big.entries()) sum += CommandLog::entryCost(entry);
    EXPECT_EQ(sum, big.byteCount());
}

TEST(CommandLogTest, ResetForgetsTheDirectoryAndTheRunningCommandOnly) {
    CommandLog log;
    log.record(directory("/srv"));
    log.record(started("make"));
    log.record(finished(0));
    log.record(started("serve"));
    log.reset();
    EXPECT_EQ(log.currentDirectory(), std::nullopt);
    EXPECT_EQ(log.entries().size(), 1u);
    // 4 bytes for make and 4 for /srv: the finished entry keeps its directory after the log has
    // forgotten the current one.
    EXPECT_EQ(log.byteCount(), 4 + 4);
    EXPECT_EQ(log.record(finished(0)), std::nullopt);
    EXPECT_TRUE(log.isRecording());
}

// A command the log could not keep (the shell sent no text for it; its start mark was lost, as
// for a line longer than the mark carries; one too long; one run while not recording; a restart) leaves an older
// failure as the log's last entry: that entry is not the last command, so nothing offers to fix
// or share it in its place. The next logged command is the last again.
TEST(CommandLogTest, ACommandLeftUnloggedHidesTheOlderLastEntry) {
    // failedTooLong: the unlogged command is known as a failure whose line was too long to keep.
    const struct {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing and work on the log
        // they are handed.
        void (*unlogged)(CommandLog&);
        bool failedTooLong;
    } cases[] = {
        {"no text", [](CommandLog& log) {
             log.record(started(""));
             log.record(finished(127));
         }, false},
        {"too long", [](CommandLog& log) {
             log.record(started(std::string(CommandLog::maxCommandBytes + 1, 'g')));
             log.record(finished(127));
         }, true},
        {"too long and succeeded", [](CommandLog& log) {
             log.record(started(std::string(CommandLog::maxCommandBytes + 1, 'g')));
             log.record(finished(0));
         }, false},
        {"too long and still running", [](CommandLog& log) {
             // Without a finish it is not yet known whether the command failed, so the flag stays
             // false.
             log.record(started(std::string(CommandLog::maxCommandBytes + 1, 'g')));
         }, false},
        {"not recording", [](CommandLog& log) {
             // Recording is on again before the checks, yet the command run meanwhile still hides
             // the older entry. Its 127 does not set the flag, since its length was not the reason
             // it went unlogged.
             log.setRecording(false);
             log.record(started("gti push"));
             log.record(finished(127));
             log.setRecording(true);
         }, false},
        {"still running without text", [](CommandLog& log) { log.record(started("")); }, false},
        {"an end without its start", [](CommandLog& log) { log.record(finished(1)); }, true},
        {"an end without its start that succeeded",
         [](CommandLog& log) { log.record(finished(0)); }, false},
        {"an end without its start, then a restart", [](CommandLog& log) {
             // The finish alone would set the flag, as in the case above; the reset clears it, and
             // the older entry stays hidden.
             log.record(finished(1));
             log.reset();
         }, false},
        {"restarted", [](CommandLog& log) { log.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLog log;
        EXPECT_EQ(log.lastCommand(), std::nullopt);
        log.record(started("gti log"));
        log.record(finished(127));
        ASSERT_TRUE(log.lastCommand());
        EXPECT_EQ(log.lastCommand()->command, "gti log");
        EXPECT_FALSE(log.lastCommandFailedTooLongToKeep());
        c.unlogged(log);
        EXPECT_EQ(log.entries().back().command, "gti log");
        EXPECT_EQ(log.lastCommand(), std::nullopt);
        EXPECT_EQ(log.lastCommandFailedTooLongToKeep(), c.failedTooLong);
        // A new start is the last command at once, before it finishes, and it clears the flag as
        // well.
        log.record(started("ls"));
        ASSERT_TRUE(log.lastCommand());
        EXPECT_EQ(log.lastCommand()->command, "ls");
        EXPECT_FALSE(log.lastCommand()->finished);
        EXPECT_FALSE(log.lastCommandFailedTooLongToKeep());
        log.record(finished(0));
        EXPECT_EQ(log.lastCommand(), log.entries().back());
    }
}

}  // namespace
}  // namespace TermSession
