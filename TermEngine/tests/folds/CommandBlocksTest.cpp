/*
 * Checks how shell prompt marks in terminal output become command blocks, each with a prompt row
 * and a range of output rows, and how outcomes and folds stay attached to them. Tests feed text to
 * an engine and then call commandBlocks, which scans what has changed; several call it midway on
 * purpose, so that later results depend on state kept from an earlier scan. Rows count from the
 * top of the retained scrollback, so trimming shifts them and a resize starts the block state
 * over. The snapshot shows the shared state behind this: outcomes, folds, clears and the running
 * command.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"

using namespace TermEngine::Testing;

namespace {

class CommandBlocks : public EngineFixture {};

TEST_F(CommandBlocks, PromptsBecomeBlocksAndTheNewestHasNoOutput) {
    // The prompt takes row 0 and the two output lines rows 1 and 2. The end row is inclusive, so
    // the open prompt at the end has an end one below its start, which means no output.
    feed(command("make", "compiling\r\nlinking\r\n", 2) + kPrompt);
    const auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].promptRow, 0);
    EXPECT_EQ(blocks[0].outputStart, 1);
    EXPECT_EQ(blocks[0].outputEnd, 2);
    EXPECT_TRUE(blocks[0].foldable());
    EXPECT_FALSE(blocks[1].foldable());
    EXPECT_EQ(engine_->folds().outcome(0)->exitCode, 2);
}

// Rows above the active area are read from the scrollback, rows in it from the active area's
// top: blocks on both sides of that border, and across it, keep their exact rows.
TEST_F(CommandBlocks, BlocksInTheScrollbackAndTheActiveAreaKeepTheirRows) {
    // Rows 0 to 99 are filler, the "ls" prompt is row 100 and its 30 lines fill 101 to 130. "pwd"
    // takes 131 and 132, and the open prompt 133. With a 24-row screen the active area starts at
    // row 110, inside the output of "ls".
    feed(filler(100) + command("ls", filler(30, "out"), 0) + command("pwd", "x\r\n", 0) +
         kPrompt);
    const struct {
        std::int64_t prompt, start, end;
    } expected[] = {{100, 101, 130}, {131, 132, 132}, {133, 134, 133}};
    // Used before and after typing, because typed text adds no row and must not move a block. A
    // failed ASSERT leaves only this lambda, not the test.
    const auto check = [&] {
        const auto blocks = engine_->folds().commandBlocks();
        ASSERT_EQ(blocks.size(), std::size(expected));
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].promptRow, expected[i].prompt) << "block " << i;
            EXPECT_EQ(blocks[i].outputStart, expected[i].start) << "block " << i;
            EXPECT_EQ(blocks[i].outputEnd, expected[i].end) << "block " << i;
        }
    };
    check();
    // Typed at the newest prompt: only the active area is scanned again.
    feed("ls -l");
    check();
}

// A scan that walks many rows of scrollback, over several pages (an 80-column page holds a few
// hundred rows), finds each block at its exact rows, read at once and after more output.
TEST_F(CommandBlocks, BlocksOverManyScrollbackPagesKeepTheirRows) {
    // Each command takes one prompt row plus its output: "a" has its prompt at 100 and 600 lines
    // up to 700, so "b" starts at 701 and its 577 lines end at 1278.
    feed(filler(100) + command("a", filler(600, "out"), 0) + command("b", filler(577, "out"), 0) +
         command("c", "x\r\n", 0) + command("d", filler(1200, "out"), 0) + kPrompt);
    struct Block {
        std::int64_t prompt, start, end;
    };
    // Not const, because the open prompt in the last entry becomes a finished command further
    // down.
    std::vector<Block> expected = {
        {100, 101, 700}, {701, 702, 1278}, {1279, 1280, 1280}, {1281, 1282, 2481}, {2482, 2483, 2482}};
    const auto check = [&](const char* when) {
        const auto blocks = engine_->folds().commandBlocks();
        ASSERT_EQ(blocks.size(), expected.size()) << when;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].promptRow, expected[i].prompt) << when << ", block " << i;
            EXPECT_EQ(blocks[i].outputStart, expected[i].start) << when << ", block " << i;
            EXPECT_EQ(blocks[i].outputEnd, expected[i].end) << when << ", block " << i;
        }
    };
    check("read at once");
    // The last command's output, a frame's scan in the middle of it, then the next prompt.
    feed("ls\r\n\x1b]133;C\x07" + filler(1500, "more"));
    // The result is ignored; the call is there so that the scan stops in the middle of running
    // output and the next one has to continue from it.
    engine_->folds().commandBlocks();
    feed(filler(1500, "more") + "\x1b]133;D;0\x07" + kPrompt);
    // "ls" was typed on the prompt row 2482, and the two halves of 1500 lines fill 2483 to 5482.
    // The next prompt follows at 5483, with its empty range.
    expected[4] = {2482, 2483, 5482};
    expected.push_back({5483, 5484, 5483});
    check("after the next prompt");
}

TEST_F(CommandBlocks, OutcomesFollowTheirBlockWhenScrollbackIsTrimmed) {
    // A small scrollback, trimmed from the top as output goes on.
    attach(std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes));
    feed(filler(4000) + command("false", "", 7) + kPrompt);
    auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // Kept to show that the same block later has a smaller row number, as trimming removes rows
    // above it.
    const std::int64_t before = blocks[0].promptRow;
    ASSERT_EQ(engine_->folds().outcome(before)->exitCode, 7);
    feed(filler(200));
    blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_LT(blocks[0].promptRow, before);
    ASSERT_TRUE(engine_->folds().outcome(blocks[0].promptRow).has_value());
    EXPECT_EQ(engine_->folds().outcome(blocks[0].promptRow)->exitCode, 7);
    // Outcomes are looked up by prompt row, so the entry has to move with its block. One left at
    // the old row could be taken for the outcome of another command.
    EXPECT_FALSE(engine_->folds().outcome(before).has_value());
    // Trimmed away entirely: the block and its outcome are gone.
    feed(filler(20000));
    blocks = engine_->folds().commandBlocks();
    EXPECT_TRUE(blocks.empty());
    // Entries for trimmed rows have to go too, or they would pile up for as long as the terminal
    // runs.
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().outcomes.empty());
}

// Output that trims every row scanned so far (a flood through a full scrollback between two
// frames) leaves the blocks that scanning everything at once finds, with or without prompts in
// it, and nothing of the blocks it trimmed.
TEST_F(CommandBlocks, BlocksAfterAFloodThatTrimmedEveryScannedRowMatchAScanAtTheEnd) {
    // Long enough to push out all rows kept so far in an engine with this small scrollback.
    const std::string flood = filler(20000);
    const struct {
        const char* name;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a flood, then a prompt", {command("cat", "", 0), flood + kPrompt}},
        {"a flood without prompts", {command("cat", "", 0), flood}},
        {"a command inside the flood",
         {command("cat", "", 0), flood + command("ls", filler(5, "out"), 0) + filler(40)}},
        {"floods and commands by turns",
         {command("cat", "", 0), flood, command("ls", "a\r\n", 0) + kPrompt, flood,
          command("pwd", "/\r\n", 1) + kPrompt}},
    };
    // Reduces blocks to plain arrays of row numbers, which can be compared as a whole and printed
    // on a mismatch.
    const auto rows = [](const std::vector<TermEngine::CommandBlock>& blocks) {
        std::vector<std::array<std::int64_t, 3>> found;
        for (const auto& block : blocks)
            found.push_back({block.promptRow, block.outputStart, block.outputEnd});
        return found;
    };
    for (const auto& c : cases) {
        // Both engines receive the same text in the same pieces. Only this one is scanned after
        // each piece, so a difference can come only from the state it keeps between scans.
        auto scannedEachPiece =
            std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes);
        auto scannedAtTheEnd =
            std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes);
        for (const std::string& piece : c.pieces) {
            scannedEachPiece->feedOutputText(piece);
            scannedEachPiece->folds().commandBlocks();
            scannedAtTheEnd->feedOutputText(piece);
        }
        EXPECT_EQ(rows(scannedEachPiece->folds().commandBlocks()),
                  rows(scannedAtTheEnd->folds().commandBlocks()))
            << c.name;
    }
}

TEST_F(CommandBlocks, ResizeStartsTheBlockStateOverKeepingTheRunningCommand) {
    // "ls" is finished, while "sleep" has a mark for the start of its output but none for its end,
    // so it counts as running.
    feed(command("ls", "a b\r\n", 0) + kPrompt + "sleep 9\r\n\x1b]133;C\x07");
    // Scans before the resize, so that there are blocks and an outcome to drop.
    engine_->folds().commandBlocks();
    engine_->resize(100, 30, 8, 16);
    const auto state = engine_->folds().foldStateSnapshot();
    EXPECT_TRUE(state.blocks.empty());
    EXPECT_TRUE(state.outcomes.empty());
    ASSERT_TRUE(state.running.has_value());
    // The running command survives, but its row does not: a new width can wrap lines differently,
    // so old row numbers no longer hold.
    EXPECT_FALSE(state.running->row.has_value());
    // The prompts are still in the terminal, so the next scan finds both blocks again.
    EXPECT_EQ(engine_->folds().commandBlocks().size(), 2u);
}

TEST_F(CommandBlocks, ClearsAreRecordedAtTheActiveAreaTopAndTheSixtyFifthDropsTheOldest) {
    std::vector<std::int64_t> expected;
    for (int i = 0; i < 65; ++i) {
        feed(filler(30) + "\x1b[2J");
        // After n rounds the cursor is on row 30n, so there are 30n + 1 rows and the last 24 are
        // active. The first clear is therefore at 30 - 24 + 1 = 7.
        expected.push_back(30 * (i + 1) - 24 + 1);
    }
    const auto rows = engine_->folds().foldStateSnapshot().clearRows;
    ASSERT_EQ(rows.size(), 64u);
    // The first of the 65 expected rows is missing and the rest keep their order.
    EXPECT_EQ(rows, std::vector<std::int64_t>(expected.begin() + 1, expected.end()));
    // A clear at the same top row again replaces the entry instead of adding one.
    feed("\x1b[2J");
    EXPECT_EQ(engine_->folds().foldStateSnapshot().clearRows, rows);
}

TEST_F(CommandBlocks, LongOutputIsFoldedAutomaticallyWhenTheNextPromptClosesIt) {
    using TermEngine::AutoFoldPolicy;
    // Folds from 3 lines, so the outputs can stay short: four lines qualify and one does not.
    engine_->folds().setAutoFoldOverride(
        AutoFoldPolicy(true, AutoFoldPolicy::Timing::nextPrompt, 3, false, {"less"}, {}));
    feed(command("make all", "1\r\n2\r\n3\r\n4\r\n", 0) + kPrompt);
    auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    // An automatic fold shows in two places, the flag on the outcome and the set of folded prompt
    // rows.
    EXPECT_TRUE(engine_->folds().outcome(blocks[0].promptRow)->autoFolded);
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().folded.contains(blocks[0].promptRow));
    EXPECT_EQ(engine_->folds().foldStateSnapshot().commandText.at(blocks[0].promptRow), "make all");
    // Short output and a never-listed command stay unfolded.
    // (The prompt left open above becomes a block without a command.)
    feed(command("ls", "a\r\n", 0) + command("less x", "1\r\n2\r\n3\r\n4\r\n", 0) + kPrompt);
    blocks = engine_->folds().commandBlocks();
    // The indexes are 0 for "make all", 1 for the prompt left open, 2 for "ls", 3 for "less x" and
    // 4 for the newest prompt.
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_FALSE(engine_->folds().outcome(blocks[2].promptRow)->autoFolded);
    // Four lines would be enough to fold; the never list prevents it.
    EXPECT_FALSE(engine_->folds().outcome(blocks[3].promptRow)->autoFolded);
    EXPECT_FALSE(engine_->folds().foldStateSnapshot().folded.contains(blocks[3].promptRow));
}

TEST_F(CommandBlocks, WithNextCommandTimingTheFoldWaitsForTheNextCommandStart) {
    using TermEngine::AutoFoldPolicy;
    engine_->folds().setAutoFoldOverride(
        AutoFoldPolicy(true, AutoFoldPolicy::Timing::nextCommand, 3, false, {}, {}));
    feed(command("make", "1\r\n2\r\n3\r\n4\r\n", 0) + kPrompt);
    const auto blocks = engine_->folds().commandBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_FALSE(engine_->folds().outcome(blocks[0].promptRow)->autoFolded);
    // The decision is already made when the prompt closes the block, but it is held here until the
    // next command starts.
    EXPECT_TRUE(engine_->folds().foldStateSnapshot().pendingAutoFold.has_value());
    // The mark for the start of output applies the held fold at once; no scan is asked for in
    // between.
    feed("ls\r\n\x1b]133;C\x07");
    EXPECT_TRUE(engine_->folds().outcome(blocks[0].promptRow)->autoFolded);
    EXPECT_FALSE(engine_->folds().foldStateSnapshot().pendingAutoFold.has_value());
}

TEST_F(CommandBlocks, MalformedAndOutOfOrderMarksKeepTheBlockListConsistent) {
    // Mixes valid marks with unknown letters, an exit code that is not a number and one too large
    // for 32 bits, screen switches, clears and cursor moves. One piece leaves its sequence open,
    // so whatever is fed next may land inside it.
    const char* pieces[] = {"\x1b]133;A\x07",
                            "\x1b]133;B\x07",
                            "\x1b]133;C\x07",
                            "\x1b]133;D;1\x07",
                            "\x1b]133;D\x07",
                            "\x1b]133;D;abc\x07",
                            "\x1b]133;Z\x07",
                            "\x1b]133;\x07",
                            "\x1b]133;A;k=v;\xff\x07",
                            "\x1b]133;D;99999999999\x07",
                            "\x1b]133",
                            "\x07",
                            "text",
                            "\r\n",
                            "\x1b[2J",
                            "\x1b[?1049h",
                            "\x1b[?1049l",
                            "\x1b]133;P;k=s\x07",
                            "\x1b]133;A\x1b\\",
                            "\x1b[5A",
                            "\x1b[H"};
    // A fixed seed gives the same pieces in each run, so a failure can be repeated. Unsigned
    // overflow wraps by definition, and the shift drops the low bits, which repeat after short
    // cycles in this kind of generator.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 4000; ++round) {
        feed(pieces[next() % std::size(pieces)]);
        // Scans only every 50th round, so that many marks pile up between two scans.
        if (round % 50 != 0) continue;
        const auto blocks = engine_->folds().commandBlocks();
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto& block = blocks[i];
            ASSERT_GT(block.outputStart, block.promptRow);
            // An end of start - 1 is the one allowed form of an empty range.
            ASSERT_GE(block.outputEnd, block.outputStart - 1);
            if (i + 1 < blocks.size()) {
                ASSERT_LT(block.promptRow, blocks[i + 1].promptRow);
                // Blocks come in ascending order and do not overlap: output ends before the next
                // prompt row.
                ASSERT_LT(block.outputEnd, blocks[i + 1].promptRow);
            } else {
                // The last block has no output range, whatever order the marks came in.
                ASSERT_EQ(block.outputEnd, block.outputStart - 1);
            }
        }
        const auto state = engine_->folds().foldStateSnapshot();
        ASSERT_LE(state.finished.size(), TermEngine::FoldState::kFinishedLimit);
        // Looks for outcomes left behind by a block that is no longer listed.
        for (const auto& [row, outcome] : state.outcomes) {
            ASSERT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                                    [row = row](const auto& b) { return b.promptRow == row; }));
        }
    }
}

TEST(CommandBlocksTeardown, AnEngineWithAnAnchorPinAndMarksTearsDownOnce) {
    // The rescan places a tracked pin; the engine frees it exactly once, before the terminal.
    for (int round = 0; round < 3; ++round) {
        auto engine =
            std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kTmuxPaneScrollbackBytes);
        // Runs past the small scrollback so that trimming takes place, and ends with a clear so
        // that this state exists at teardown too.
        engine->feedOutputText(filler(3000) + command("ls", "x\r\n", 0) + kPrompt + "\x1b[2J");
        EXPECT_EQ(engine->folds().commandBlocks().size(), 2u);
        // Resizing after a scan drops the block state while the engine lives on; the scan below
        // then builds it again before the engine is destroyed at the end of the round.
        engine->resize(60, 20, 8, 16);
        engine->feedOutputText(kPrompt);
        EXPECT_FALSE(engine->folds().commandBlocks().empty());
    }
}

}  // namespace
