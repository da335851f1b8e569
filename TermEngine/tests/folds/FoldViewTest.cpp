// Folding with a real core: view rows, anchoring while scrolled up, prompt jumps, the sticky
// header, the fold peek and the frame walk through the fold view.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::CellFlags;
using TermEngine::RGB;
using TermEngine::TerminalEngineTestAccess;
using TermEngine::ViewRow;

namespace {

class FoldView : public EngineFixture {
  protected:
    // Draws a frame and returns the text of each view row (cells joined, gaps as spaces).
    std::vector<std::string> frameLines() {
        last_ = RecordingVisitor{};
        engine_->visitFrame(last_, true);
        return last_.textRows();
    }
    std::int64_t scrollFromBottom() const {
        return engine_->folds().foldStateSnapshot().scrollFromBottom;
    }
    std::int64_t promptOf(std::size_t block) {
        return engine_->folds().commandBlocks().at(block).promptRow;
    }

    RecordingVisitor last_;
};

TEST_F(FoldView, WithoutFoldsViewRowsAreViewportRows) {
    feed(command("ls", "a\r\nb\r\n", 0) + kPrompt);
    EXPECT_FALSE(engine_->folds().canFold());
    const auto lines = frameLines();
    EXPECT_EQ(lines.at(0), "$ ls");
    EXPECT_EQ(lines.at(1), "a");
    for (int row = 0; row < 24; ++row) EXPECT_FALSE(engine_->folds().isFoldSummary(row)) << row;
    // A single prompt's block cannot be folded.
    EXPECT_FALSE(engine_->folds().toggleFold(3));
    EXPECT_EQ(engine_->folds().isFolded(3), std::nullopt);
    // Any row of a closed block toggles it.
    EXPECT_EQ(engine_->folds().isFolded(1), false);
    EXPECT_TRUE(engine_->folds().toggleFold(2));
    EXPECT_TRUE(engine_->folds().canFold());
}

TEST_F(FoldView, AFoldedBlockIsOneSummaryRowAndTheViewportShowsTheLastViewRows) {
    engine_->folds().setAutoFoldClock([] { return 7.0; });
    feed(filler(30) + command("make", filler(50, "out"), 2) + command("ls", "x\r\n", 0) + kPrompt);
    const std::int64_t make = promptOf(0);
    engine_->folds().toggleFoldAtPromptRow(make);
    ASSERT_TRUE(engine_->folds().canFold());
    const auto lines = frameLines();
    // 30 filler rows, the prompt, the summary, the ls block and the open prompt: 35 view rows,
    // of which the viewport shows the last 24.
    const auto all = TerminalEngineTestAccess::allViewRows(*engine_);
    ASSERT_EQ(all.size(), 35u);
    EXPECT_EQ(all[31], ViewRow::summary(make, 50));
    EXPECT_EQ(lines.at(0), "filler 11");
    EXPECT_EQ(lines.at(19), "$ make");
    EXPECT_EQ(lines.at(20), "  ▸ 50 lines · exit 2 · 0.0 s");
    EXPECT_EQ(lines.at(21), "$ ls");
    EXPECT_TRUE(engine_->folds().isFoldSummary(20));
    EXPECT_FALSE(engine_->folds().isFoldSummary(19));
    EXPECT_EQ(last_.markers, (std::vector<std::uint16_t>{19, 21}));
    // The summary's exit part is bold in the failure colour, the rest italic and faint.
    for (const auto& cell : last_.cellsOfRow(20)) {
        const bool exitPart = cell.column >= 2 + 13 && cell.column < 2 + 19;
        EXPECT_EQ(cell.foreground, exitPart ? (RGB{242, 109, 109}) : (RGB{159, 180, 214}))
            << cell.column;
        EXPECT_EQ(cell.flags.rawValue,
                  exitPart ? CellFlags::bold : (CellFlags::italic | CellFlags::faint));
    }
    // The cursor sits on the open prompt, the last view row.
    ASSERT_FALSE(last_.headers.empty());
    EXPECT_TRUE(last_.headers.front().cursor.inViewport);
    EXPECT_EQ(last_.headers.front().cursor.row, 23);
    EXPECT_EQ(last_.headers.front().cursor.col, 2);
    // Cells of folded-away rows cannot be reached; a summary row has no cell.
    EXPECT_EQ(engine_->folds().isFolded(20), true);
    EXPECT_TRUE(engine_->folds().toggleFold(20));
    EXPECT_FALSE(engine_->folds().canFold());
}

TEST_F(FoldView, TheCursorOnAFoldedRowIsOutOfTheViewport) {
    feed(command("a", "1\r\n2\r\n", 0) + kPrompt + "\x1b[2;1H");
    engine_->folds().toggleFoldAtPromptRow(0);
    frameLines();
    EXPECT_FALSE(last_.headers.front().cursor.inViewport);
}

TEST_F(FoldView, FoldingWhileScrolledUpKeepsTheTopRowAndUnfoldingScrollsTheCoreThere) {
    feed(filler(200) + command("build", filler(80, "build"), 0) +
         command("test", filler(80, "test"), 1) + kPrompt);
    engine_->scroll(-100);
    const std::string top = frameLines().at(0);
    ASSERT_EQ(top.rfind("build", 0), 0u) << top;
    // Folding the block below the viewport leaves the top row in place.
    engine_->folds().toggleFoldAtPromptRow(promptOf(1));
    EXPECT_EQ(frameLines().at(0), top);
    // Folding the block the top row belongs to puts its summary at the anchor's place... the
    // anchored row itself is folded away, so the view keeps the rows above it where they were.
    engine_->folds().foldAll();
    const auto folded = frameLines();
    EXPECT_TRUE(std::find(folded.begin(), folded.end(), "$ build") != folded.end());
    // Folded at the bottom of the view: unfolding everything leaves the core at the bottom too.
    engine_->folds().unfoldAll();
    EXPECT_FALSE(engine_->folds().canFold());
    EXPECT_EQ(rowsBelowViewport(), 0);
    // Scrolled up inside the fold view, unfolding scrolls the core's own viewport to the row
    // that was at the top.
    engine_->scroll(-100);
    engine_->folds().toggleFoldAtPromptRow(promptOf(1));
    engine_->scroll(-7);
    const std::string anchored = frameLines().at(0);
    ASSERT_EQ(anchored.rfind("build", 0), 0u) << anchored;
    engine_->folds().unfoldAll();
    EXPECT_FALSE(engine_->folds().canFold());
    EXPECT_EQ(frameLines().at(0), anchored);
    // At the bottom the view stays at the bottom.
    engine_->scrollToBottom();
    engine_->folds().toggleFoldAtPromptRow(promptOf(0));
    EXPECT_EQ(scrollFromBottom(), 0);
    EXPECT_EQ(frameLines().at(23), "$ ");
}

TEST_F(FoldView, PromptJumpsMatchTheWholeViewComputation) {
    std::string text = filler(40);
    for (int i = 0; i < 12; ++i)
        text += command("cmd" + std::to_string(i), filler(5 + i * 3, "o"), i % 2);
    feed(text + kPrompt);
    engine_->folds().toggleFoldAtPromptRow(promptOf(3));
    engine_->folds().toggleFoldAtPromptRow(promptOf(7));
    const auto all = TerminalEngineTestAccess::allViewRows(*engine_);
    const auto blocks = engine_->folds().commandBlocks();
    std::vector<std::int64_t> prompts;  // indices of prompt rows in the whole view
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const auto& block : blocks) {
            if (all[i] == ViewRow::screen(block.promptRow))
                prompts.push_back(static_cast<std::int64_t>(i));
        }
    }
    const auto n = static_cast<std::int64_t>(all.size());
    const std::int64_t r = 24;
    // The jump as the whole list of view rows defines it.
    auto expected = [&](std::int64_t from, std::int64_t delta) {
        const std::int64_t top = std::max<std::int64_t>(0, n - r - from);
        std::int64_t target = 0;
        if (delta < 0) {
            auto it = std::lower_bound(prompts.begin(), prompts.end(), top);
            target = it == prompts.begin() ? prompts.front() : *(it - 1);
        } else {
            auto it = std::upper_bound(prompts.begin(), prompts.end(), top);
            target = it == prompts.end() ? prompts.back() : *it;
        }
        return std::max<std::int64_t>(0, n - r - target);
    };
    for (std::int64_t from = 0; from <= n + 5; ++from) {
        for (const std::int64_t delta : {-5, -1, 1, 3}) {
            TerminalEngineTestAccess::setScrollFromBottom(*engine_, from);
            engine_->folds().jumpToPrompt(delta);
            EXPECT_EQ(scrollFromBottom(), expected(from, delta))
                << "from " << from << " delta " << delta;
        }
    }
    // From above every prompt -1 goes to the first prompt; from the bottom +1 to the last.
    TerminalEngineTestAccess::setScrollFromBottom(*engine_, n);
    engine_->folds().jumpToPrompt(-1);
    EXPECT_EQ(frameLines().at(0), "$ cmd0");
    TerminalEngineTestAccess::setScrollFromBottom(*engine_, 0);
    engine_->folds().jumpToPrompt(1);
    EXPECT_EQ(scrollFromBottom(), 0);
}

TEST_F(FoldView, StickyHeaderNamesTheCommandWhoseOutputIsAtTheTop) {
    feed(filler(10) + command("  seq 1 100  ", filler(100, "n"), 0) +
         command("clear-ish", filler(40, "c"), 0) + kPrompt);
    // At the bottom the top row is inside clear-ish's output.
    auto sticky = engine_->folds().stickyCommand();
    ASSERT_TRUE(sticky.has_value());
    EXPECT_EQ(sticky->command, "clear-ish");
    EXPECT_EQ(sticky->lines, 40);
    EXPECT_FALSE(sticky->folded);
    engine_->scroll(-60);
    sticky = engine_->folds().stickyCommand();
    ASSERT_TRUE(sticky.has_value());
    EXPECT_EQ(sticky->command, "seq 1 100");
    EXPECT_EQ(sticky->lines, 100);
    // The top row on a prompt row: nothing.
    const auto blocks = engine_->folds().commandBlocks();
    engine_->scrollToBottom();
    engine_->scroll(-(blocks.back().promptRow + 1 - 24 - blocks[1].promptRow));
    EXPECT_EQ(frameLines().at(0), "$ clear-ish");
    EXPECT_FALSE(engine_->folds().stickyCommand().has_value());
    // A folded block's summary at the top of the view.
    engine_->scrollToBottom();
    engine_->folds().toggleFoldAtPromptRow(blocks[0].promptRow);
    // 10 filler rows, the prompt, the summary, 42 rows of the second block and the open prompt.
    TerminalEngineTestAccess::setScrollFromBottom(*engine_, 54 - 24 - 11);
    const auto lines = frameLines();
    ASSERT_EQ(lines.at(0).rfind("  ▸ 100 lines", 0), 0u) << lines.at(0);
    sticky = engine_->folds().stickyCommand();
    ASSERT_TRUE(sticky.has_value());
    EXPECT_EQ(sticky->promptRow, blocks[0].promptRow);
    EXPECT_TRUE(sticky->folded);
    // Screenshot-free, primary screen only.
    feed("\x1b[?1049h");
    EXPECT_FALSE(engine_->folds().stickyCommand().has_value());
}

TEST_F(FoldView, StickyHeaderIsWithheldBelowAClearTheCommandMade) {
    feed(command("top", filler(30, "before") + "\x1b[H\x1b[2J" + filler(40, "after"), 0) + kPrompt);
    const auto state = engine_->folds().foldStateSnapshot();
    ASSERT_EQ(state.clearRows.size(), 1u);
    // At the bottom the top row is below the clear: no header.
    EXPECT_FALSE(engine_->folds().stickyCommand().has_value());
    // Scrolled up into the output above the clear (rows 1 to 7 keep "before" lines): the header.
    const std::int64_t total = engine_->folds().commandBlocks().back().promptRow + 1;
    engine_->scroll(-(total - 24 - 3));
    ASSERT_EQ(frameLines().at(0), "before 2");
    const auto sticky = engine_->folds().stickyCommand();
    ASSERT_TRUE(sticky.has_value());
    EXPECT_EQ(sticky->command, "top");
}

TEST_F(FoldView, PeekShowsHeadTailAndHiddenLines) {
    feed(command("five", filler(5, "l"), 1) + command("one", "only\r\n", 0) +
         command("many", filler(20, "m"), 0) + kPrompt);
    const auto blocks = engine_->folds().commandBlocks();
    // Nothing folded: no peek.
    frameLines();
    EXPECT_FALSE(engine_->folds().foldPeek(1, 0, 3).has_value());
    for (std::size_t i = 0; i < 3; ++i) engine_->folds().toggleFoldAtPromptRow(blocks[i].promptRow);
    const auto lines = frameLines();
    ASSERT_EQ(lines.at(1).rfind("  ▸ 5 lines", 0), 0u);
    auto peek = engine_->folds().foldPeek(1, 10, 3);
    ASSERT_TRUE(peek.has_value());
    EXPECT_EQ(peek->command, "five");
    EXPECT_EQ(peek->head, (std::vector<std::string>{"l 0", "l 1", "l 2"}));
    EXPECT_EQ(peek->tail, (std::vector<std::string>{"l 3", "l 4"}));
    EXPECT_EQ(peek->hiddenLines, 0);
    EXPECT_EQ(peek->totalLines, 5);
    ASSERT_TRUE(peek->outcome.has_value());
    EXPECT_EQ(peek->outcome->exitCode, 1);
    peek = engine_->folds().foldPeek(3, 5, 3);
    ASSERT_TRUE(peek.has_value());
    EXPECT_EQ(peek->head, std::vector<std::string>{"only"});
    EXPECT_TRUE(peek->tail.empty());
    peek = engine_->folds().foldPeek(5, 0, 2);
    ASSERT_TRUE(peek.has_value());
    EXPECT_EQ(peek->tail, (std::vector<std::string>{"m 18", "m 19"}));
    EXPECT_EQ(peek->hiddenLines, 16);
    // The folded prompt row itself in the gutter, but not in the text.
    EXPECT_TRUE(engine_->folds().foldPeek(0, 0, 3).has_value());
    EXPECT_FALSE(engine_->folds().foldPeek(0, 1, 3).has_value());
    EXPECT_FALSE(engine_->folds().foldPeek(99, 0, 3).has_value());
    // A program that reports the mouse: no peek.
    feed("\x1b[?1000h");
    EXPECT_FALSE(engine_->folds().foldPeek(1, 10, 3).has_value());
}

TEST_F(FoldView, FoldOperationsWaitOutTheAlternateScreenAndMouseReporting) {
    feed(command("a", "1\r\n", 0) + kPrompt);
    feed("\x1b[?1049h");
    EXPECT_FALSE(engine_->folds().toggleLastCommandFold());
    EXPECT_EQ(engine_->folds().isLastCommandFolded(), std::nullopt);
    feed("\x1b[?1049l\x1b[?1000h");
    EXPECT_FALSE(engine_->folds().toggleLastCommandFold());
    EXPECT_EQ(engine_->folds().commandBlocks().size(), 2u);
    feed("\x1b[?1000l");
    EXPECT_TRUE(engine_->folds().toggleLastCommandFold());
    EXPECT_EQ(engine_->folds().isLastCommandFolded(), true);
    // Resizing forgets every fold.
    engine_->resize(70, 20, 8, 16);
    EXPECT_FALSE(engine_->folds().canFold());
}

TEST_F(FoldView, WideCharactersAndColoursInTheFoldViewWalk) {
    feed(command("a", "1\r\n", 0) + kPrompt + "\x1b[31m中x\x1b[0m\x1b[44m \x1b[0m");
    engine_->folds().toggleFoldAtPromptRow(0);
    frameLines();
    auto cells = last_.cellsOfRow(2);
    ASSERT_EQ(cells.size(), 5u);  // "$ ", then 中, x and the blue blank (the spacer is skipped)
    cells.erase(cells.begin());
    EXPECT_EQ(cells[1].text, U"中");
    EXPECT_EQ(cells[1].column, 2);
    EXPECT_TRUE(cells[1].flags.contains(CellFlags::wide));
    EXPECT_EQ(cells[2].column, 4);
    EXPECT_EQ(cells[2].foreground, cells[1].foreground);
    EXPECT_NE(cells[2].foreground, last_.headers.front().foreground);
    EXPECT_EQ(cells[3].column, 5);
    EXPECT_TRUE(cells[3].background.has_value());
}

}  // namespace
