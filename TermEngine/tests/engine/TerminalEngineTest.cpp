/*
 * Feeds hand-written escape sequences to an engine with no shell behind it and checks what comes
 * out: replies, events, the visible rows and the fold state. Output goes in through feed(), and
 * its effects can be read as soon as the call returns, so nothing here waits. takeWritten() and
 * takeEvents() hand over what has gathered since the last take, which lets one test check several
 * steps in turn. Where durations matter, a test replaces the fold clock with a local variable.
 * Some tests also swap the engine's callbacks to see which path input and replies take.
 */
#include <gtest/gtest.h>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermEngine/tests/EngineFixture.h"

using namespace TermEngine::Testing;
using TermEngine::ProgressState;

namespace {

using Case = ProgressState::Case;

TEST(TerminalEngineCreation, ZeroColumnsOrRowsThrowsTheCoreCode) {
    // Each pair has a single zero, so columns and rows are checked separately. Reaching FAIL means
    // the constructor didn't throw.
    for (const auto& [columns, rows] : {std::pair<std::uint16_t, std::uint16_t>{0, 24}, {80, 0}}) {
        try {
            TerminalEngine engine(columns, rows, TerminalEngine::kPaneScrollbackBytes);
            FAIL() << "created an engine of " << columns << "x" << rows;
        } catch (const TerminalEngine::EngineError& error) {
            EXPECT_EQ(error.code(), TESSELT_INVALID_VALUE);
        }
    }
}

class TerminalEngineOutput : public EngineFixture {};

TEST_F(TerminalEngineOutput, AnswersDeviceAttributesAndStatusReportsThroughItsWritePath) {
    // Five letters leave the cursor in column 6 of row 1, counted from one, which is the 1;6 in
    // the cursor report below.
    feed("hello");
    feed("\x1b[c");
    const std::string attributes = takeWritten();
    EXPECT_TRUE(attributes.starts_with("\x1b[?")) << attributes;
    EXPECT_TRUE(attributes.ends_with("c")) << attributes;
    feed("\x1b[6n");
    EXPECT_EQ(takeWritten(), "\x1b[1;6R");
    feed("\x1b[5n");
    EXPECT_EQ(takeWritten(), "\x1b[0n");
}

TEST_F(TerminalEngineOutput, EmptyFeedChangesNothing) {
    // The whole fold state is compared, so a counter that moved on an empty chunk would show up
    // too.
    const TermEngine::FoldState before = engine_->folds().foldStateSnapshot();
    engine_->feedOutput({});
    feed("");
    EXPECT_EQ(engine_->folds().foldStateSnapshot(), before);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(TerminalEngineOutput, FeedingAdvancesTheGridRevision) {
    const auto before = engine_->exclusions().screenshotStateSnapshot().gridRevision;
    feed("x");
    // The revision goes up by exactly one for this one chunk.
    EXPECT_EQ(engine_->exclusions().screenshotStateSnapshot().gridRevision, before + 1);
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The expected events are compared in order and in full, so an extra event fails the
// case.
struct EventCase {
    const char* name;
    std::string output;
    std::vector<Event> expected;
};

class TerminalEngineEvents : public EngineFixture,
                             public ::testing::WithParamInterface<EventCase> {};

TEST_P(TerminalEngineEvents, ProgramOutputBecomesTheListedEvents) {
    feed(GetParam().output);
    EXPECT_EQ(takeEvents(), GetParam().expected);
}

// Sequences end in BEL except in the directory case, which uses ESC and a backslash. A command
// start with no prompt before it carries an empty text, and an end mark without a status gives
// nullopt, which is distinct from 0.
const EventCase kEventCases[] = {
    {"bell", "a\ab", {Event{Event::Bell{}}}},
    {"title", "\x1b]2;build log\x07", {Event{Event::TitleChanged{"build log"}}}},
    {"empty_title", "\x1b]2;\x07", {Event{Event::TitleChanged{""}}}},
    {"directory",
     "\x1b]7;file://host/home/user/src\x1b\\",
     {Event{Event::PwdChanged{"file://host/home/user/src"}}}},
    {"prompt_and_input_marks",
     "\x1b]133;A\x07$ \x1b]133;B\x07",
     {Event{Event::PromptStarted{}}, Event{Event::InputStarted{}}}},
    {"command_start_without_text", "\x1b]133;C\x07", {Event{Event::CommandStarted{""}}}},
    {"command_end_with_code",
     "\x1b]133;C\x07\x1b]133;D;3\x07",
     {Event{Event::CommandStarted{""}}, Event{Event::CommandFinished{3}}}},
    {"command_end_without_code", "\x1b]133;D\x07", {Event{Event::CommandFinished{std::nullopt}}}},
    {"notification",
     "\x1b]777;notify;Build;done in 3s\x07",
     {Event{Event::Notification{"Build", "done in 3s"}}}},
    {"progress_percent",
     "\x1b]9;4;1;45\x07",
     {Event{Event::Progress{ProgressState::percentDone(45)}}}},
    {"progress_error", "\x1b]9;4;2\x07", {Event{Event::Progress{ProgressState::of(Case::error)}}}},
    {"progress_indeterminate",
     "\x1b]9;4;3\x07",
     {Event{Event::Progress{ProgressState::of(Case::indeterminate)}}}},
    {"progress_paused",
     "\x1b]9;4;4\x07",
     {Event{Event::Progress{ProgressState::of(Case::paused)}}}},
    {"progress_removed", "\x1b]9;4;0\x07", {Event{Event::Progress{ProgressState::of(Case::none)}}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TerminalEngineEvents, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerminalEngineOutput, EventsAreDeliveredBeforeFeedReturnsAndDroppedWithoutAHandler) {
    feed("\a");
    EXPECT_EQ(takeEvents().size(), 1u);
    // Without a handler the events are lost, not kept for later, yet the title itself is still
    // stored.
    engine_->onEvent = nullptr;
    feed("\a\x1b]2;t\x07");
    EXPECT_TRUE(takeEvents().empty());
    EXPECT_EQ(engine_->currentTitle(), "t");
}

TEST_F(TerminalEngineOutput, TitleAndDirectoryReadBackAsSet) {
    EXPECT_EQ(engine_->currentTitle(), "");
    EXPECT_EQ(engine_->currentWorkingDirectory(), "");
    // The title holds a two-byte UTF-8 letter that must come back unchanged. The directory reads
    // back as the URL that was sent, not as a plain path.
    feed("\x1b]0;caf\xc3\xa9\x07\x1b]7;file:///tmp\x07");
    EXPECT_EQ(engine_->currentTitle(), "caf\xc3\xa9");
    EXPECT_EQ(engine_->currentWorkingDirectory(), "file:///tmp");
}

TEST_F(TerminalEngineOutput, MarksCountAsPromptEventsAndTrackTheRunningCommand) {
    // The clock returns this variable by reference, so time moves only when the test assigns to
    // it: start 100, end 102.5, duration 2.5.
    double now = 100;
    engine_->folds().setAutoFoldClock([&] { return now; });
    feed("\x1b]133;A\x07$ \x1b]133;B\x07ls\r\n\x1b]133;C\x07");
    auto state = engine_->folds().foldStateSnapshot();
    // The marks A, B and C count as one each.
    EXPECT_EQ(state.promptEvents, 3);
    EXPECT_EQ(state.commandStarts, 1);
    ASSERT_TRUE(state.running.has_value());
    EXPECT_EQ(state.running->start, 100);
    now = 102.5;
    feed("out\r\n\x1b]133;D;1\x07");
    state = engine_->folds().foldStateSnapshot();
    EXPECT_FALSE(state.running.has_value());
    // The block is not closed by a later prompt yet: the outcome waits.
    ASSERT_EQ(state.finished.size(), 1u);
    EXPECT_EQ(state.finished[0].outcome.exitCode, 1);
    EXPECT_EQ(state.finished[0].outcome.duration, 2.5);
    // The second prompt closes the first block. The waiting outcome then leaves the finished list
    // and is found under the row of that block's prompt.
    feed("\x1b]133;A\x07$ \x1b]133;B\x07");
    const auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().finished.empty());
    const auto outcome = engine_->folds().outcome(blocks[0].promptRow);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->exitCode, 1);
    EXPECT_EQ(outcome->duration, 2.5);
    EXPECT_FALSE(outcome->usedAlternateScreen);
}

// While a query is answered the engine tells which command's output asked (0 outside any); a
// command ends with its end mark, or the next prompt or command where the shell marks no end.
TEST_F(TerminalEngineOutput, RepliesKnowTheCommandWhoseOutputAskedAndEndedCommandsAreCounted) {
    std::vector<std::uint64_t> askers;
    engine_->replyToPTY = [&](TermEngine::TerminalEngine::Bytes) {
        // Read inside the callback, because the number is meant to be right at the moment of the
        // reply and not only after the feed.
        askers.push_back(engine_->commandOutputNumber());
    };
    struct Step {
        const char* output;
        std::uint64_t asker;
        std::uint64_t endedThrough;
    };
    // Commands are numbered from 1 by their start marks. In the fifth step a start mark arrives
    // while command 2 is still open, so 2 counts as ended and 3 begins; in the last step a new
    // prompt ends 3 in the same way.
    const std::vector<Step> steps{
        {"\x1b]133;A\x07$ \x1b]133;B\x07ls\r\n", 0, 0},
        {"\x1b]133;C\x07", 1, 0},
        {"\x1b]133;D;0\x07", 0, 1},
        {"\x1b]133;A\x07$ \x1b]133;B\x07\x1b]133;C\x07", 2, 1},
        {"\x1b]133;C\x07", 3, 2},
        {"\x1b]133;A\x07", 0, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::PrintToString(std::string(step.output)));
        askers.clear();
        // The status query shares a chunk with the marks before it, so the reply must already
        // reflect them.
        feed(std::string(step.output) + "\x1b[5n");
        EXPECT_EQ(askers, std::vector<std::uint64_t>{step.asker});
        EXPECT_EQ(engine_->commandsEndedThrough(), step.endedThrough);
    }
}

TEST_F(TerminalEngineOutput, EndWithoutStartHasNoDurationAndAClockGoingBackGivesZero) {
    double now = 50;
    engine_->folds().setAutoFoldClock([&] { return now; });
    // With no prompt on the screen an end mark has no block to wait for and is dropped.
    feed("\x1b]133;D;0\x07");
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().finished.empty());
    // A prompt gives the end mark a block to belong to, but no start mark came before it, so there
    // is no duration.
    feed("\x1b]133;A\x07$ \x1b]133;D;0\x07");
    auto state = engine_->folds().foldStateSnapshot();
    ASSERT_EQ(state.finished.size(), 1u);
    EXPECT_FALSE(state.finished[0].outcome.duration.has_value());
    feed("\x1b]133;C\x07");
    // The command started at 50 and ends at 10; the difference of -40 is reported as 0.
    now = 10;
    feed("\x1b]133;D;0\x07");
    state = engine_->folds().foldStateSnapshot();
    ASSERT_EQ(state.finished.size(), 2u);
    EXPECT_EQ(state.finished[1].outcome.duration, 0.0);
}

TEST_F(TerminalEngineOutput, AlternateScreenStillActiveAtTheEndOfAChunkFlagsTheCommand) {
    // Entering and leaving within one chunk goes unnoticed, since the flag depends on the screen
    // that is active once the chunk has been processed.
    feed("\x1b]133;C\x07\x1b[?1049hfull\x1b[?1049l");
    EXPECT_FALSE(engine_->folds().foldStateSnapshot().running->usedAlternateScreen);
    feed("\x1b[?1049h");
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().running->usedAlternateScreen);
}

TEST_F(TerminalEngineOutput, ClearSplitAcrossTwoChunksIsRecordedOnce) {
    // The chunk stops in the middle of the erase sequence, so nothing may be recorded until the 2J
    // arrives. Erasing doesn't move the cursor, so "after" lands on the second row and the first
    // stays blank.
    feed("line\r\n\x1b[");
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().clearRows.empty());
    feed("2Jafter");
    EXPECT_EQ(engine_->folds().foldStateSnapshot().clearRows, std::vector<std::int64_t>{0});
    EXPECT_EQ(engine_->viewportLines()[0], "");
}

TEST_F(TerminalEngineOutput, RelaunchResetLeavesTheAlternateScreenAndStartsOnAnEmptyLastRow) {
    // Leaves several things for the reset to undo: the alternate screen, bracketed paste, cursor
    // key mode, a colour and a half-finished escape sequence. If that last one survived, the "$ "
    // fed below would be swallowed as part of it instead of printed.
    feed("old prompt$ \x1b[?1049h\x1b[?2004h\x1b[?1h\x1b[31mvim screen\x1b[");
    engine_->resetForRelaunch();
    EXPECT_FALSE(engine_->isAlternateScreenActive());
    EXPECT_TRUE(takeEvents().empty());
    const auto lines = engine_->viewportLines();
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2], "");
    // Bracketed paste went off: a paste with a line break is refused again.
    EXPECT_FALSE(engine_->paste("a\nb", false));
    feed("$ ");
    EXPECT_EQ(engine_->viewportLines().back(), "$");
}

TEST_F(TerminalEngineOutput, RelaunchResetOnThePrimaryScreenKeepsItsContent) {
    feed("first\r\nkeep me\r\n");
    engine_->resetForRelaunch();
    const auto lines = engine_->viewportLines();
    // Everything moved up by one line; the content survives.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "keep me"), lines.end());
    EXPECT_EQ(lines.back(), "");
}

TEST_F(TerminalEngineOutput, ACaptureKeepsUpToItsLimitAndThenOverflows) {
    using Access = TermEngine::TerminalEngineTestAccess;
    const std::size_t limit = TerminalEngine::kInputCaptureLimit;
    // The listed sizes add up to exactly the limit, which still fits. In the second call one more
    // byte overflows, and what was kept stays at the limit.
    auto full = Access::capture(*engine_, {limit - 10, 10});
    EXPECT_FALSE(full.overflowed);
    EXPECT_EQ(full.bytes.size(), limit);
    auto over = Access::capture(*engine_, {limit - 10, 10, 1, 5});
    EXPECT_TRUE(over.overflowed);
    EXPECT_EQ(over.bytes.size(), limit);
    // Nothing captured reached the program.
    EXPECT_EQ(writes_, 0);
}

TEST_F(TerminalEngineOutput, AdmissionPrefersTheTransportAndFallsBackToWriting) {
    int attempts = 0;
    engine_->onInputAttempt = [&] { ++attempts; };
    const std::uint8_t bytes[] = {'l', 's'};
    EXPECT_TRUE(engine_->admitInput(bytes));
    EXPECT_EQ(takeWritten(), "ls");
    // A refusal from this callback is final: the bytes are not passed on to writeToPTY, which is
    // used only when the callback is unset. With both unset, the input is refused as well.
    engine_->admitInputToPTY = [](TerminalEngine::Bytes) { return false; };
    EXPECT_FALSE(engine_->admitInput(bytes));
    EXPECT_EQ(takeWritten(), "");
    engine_->admitInputToPTY = nullptr;
    engine_->writeToPTY = nullptr;
    EXPECT_FALSE(engine_->admitInput(bytes));
    // Refused input counts as an attempt too: one accepted and two refused.
    EXPECT_EQ(attempts, 3);
}

}  // namespace
