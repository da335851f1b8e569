// Mouse selection on a real core: click counting with the controller's thresholds, drags
// (plain and rectangular), what a press clears, presses on rows without cells, and the engine's
// select-all and selection text across wide characters, wrapped lines, folds and exclusions.
#include <gtest/gtest.h>

#include "TermEngine/selection/SelectionController.h"
#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::SelectionController;
using Phase = SelectionController::Phase;

namespace {

constexpr std::uint32_t kCellWidth = 10;
constexpr std::uint64_t kMs = 1'000'000;

class Selection : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        controller_ = engine_->makeSelectionController();
    }
    // Pointer x near the left (or right) edge of a cell, so a drag includes that cell.
    static double leftOf(std::int64_t column) { return double(column * kCellWidth + 1); }
    static double rightOf(std::int64_t column) { return double(column * kCellWidth + 9); }

    void event(Phase phase, std::int64_t column, std::int64_t row, double x, std::uint64_t time,
               bool rectangle = false) {
        const SelectionController::Geometry geometry{80, kCellWidth, 0, 24 * 20};
        controller_->handle(phase, column, row, x, double(row * 20 + 10), time, geometry,
                            rectangle);
    }
    void click(std::int64_t column, std::int64_t row, std::uint64_t time, double x = -1) {
        if (x < 0) x = leftOf(column);
        event(Phase::press, column, row, x, time);
        event(Phase::release, column, row, x, time + kMs);
    }
    // Two quick clicks on a cell, well after any earlier press (a third may follow at time_ + 200
    // ms).
    void doubleClick(std::int64_t column, std::int64_t row) {
        time_ += 10'000 * kMs;
        click(column, row, time_);
        click(column, row, time_ + 100 * kMs);
    }
    // From the outer edge of the first cell to the outer edge of the last, in either direction.
    void drag(std::int64_t fromColumn, std::int64_t fromRow, std::int64_t toColumn,
              std::int64_t toRow, bool rectangle = false) {
        const bool backwards = std::pair(toRow, toColumn) < std::pair(fromRow, fromColumn);
        const double pressX = backwards ? rightOf(fromColumn) : leftOf(fromColumn);
        const double dragX = backwards ? leftOf(toColumn) : rightOf(toColumn);
        event(Phase::press, fromColumn, fromRow, pressX, time_);
        event(Phase::drag, toColumn, toRow, dragX, time_ + 10 * kMs, rectangle);
        event(Phase::release, toColumn, toRow, dragX, time_ + 20 * kMs);
        time_ += 10'000 * kMs;
    }

    std::unique_ptr<SelectionController> controller_;
    std::uint64_t time_ = 1'000 * kMs;
};

TEST_F(Selection, RepeatedClicksWithinTheThresholdsSelectWordsAndLines) {
    feed("alpha beta gamma delta\r\nnext line");
    const struct {
        const char* name;
        std::vector<std::pair<std::uint64_t, double>> presses;  // time since the first, x offset
        std::optional<std::string> text;
    } cases[] = {
        {"single click", {{0, 0}}, std::nullopt},
        {"double click", {{0, 0}, {500 * kMs, 0}}, "beta"},
        {"double click at the distance limit", {{0, 0}, {200 * kMs, 8.0}}, "beta"},
        {"too slow", {{0, 0}, {501 * kMs, 0}}, std::nullopt},
        {"too far", {{0, 0}, {200 * kMs, 8.5}}, std::nullopt},
        {"triple click", {{0, 0}, {200 * kMs, 0}, {400 * kMs, 0}}, "alpha beta gamma delta"},
        {"slow third click starts over", {{0, 0}, {200 * kMs, 0}, {1'000 * kMs, 0}}, std::nullopt},
    };
    for (const auto& c : cases) {
        engine_->clearSelection();
        time_ += 10'000 * kMs;
        for (const auto& [after, dx] : c.presses) click(7, 0, time_ + after, leftOf(7) + dx);
        EXPECT_EQ(engine_->selectionText(), c.text) << c.name;
        EXPECT_EQ(engine_->hasSelection(), c.text.has_value()) << c.name;
    }
    // The thresholds are the controller's own and apply from the next press.
    controller_->repeatIntervalNanos = 2'000 * kMs;
    controller_->repeatDistance = 30.0;
    time_ += 10'000 * kMs;
    click(7, 0, time_);
    click(7, 0, time_ + 1'500 * kMs, leftOf(7) + 25);
    EXPECT_EQ(engine_->selectionText(), "beta");
}

TEST_F(Selection, APlainClickClearsTheSelectionARepeatedOneReplacesIt) {
    feed("one two three");
    engine_->selectAll();
    ASSERT_EQ(engine_->selectionText(), "one two three");
    click(4, 0, time_);
    EXPECT_FALSE(engine_->hasSelection());

    drag(0, 0, 2, 0);
    ASSERT_EQ(engine_->selectionText(), "one");
    doubleClick(9, 0);
    EXPECT_EQ(engine_->selectionText(), "three");
}

TEST_F(Selection, DragsSelectLinearlyOrAsARectangle) {
    feed("0123456789\r\nabcdefghij\r\nABCDEFGHIJ");
    drag(2, 0, 4, 2);
    EXPECT_EQ(engine_->selectionText(), "23456789\nabcdefghij\nABCDE");
    drag(2, 0, 4, 2, true);
    EXPECT_EQ(engine_->selectionText(), "234\ncde\nCDE");
    // Dragging backwards selects the same cells.
    drag(4, 2, 2, 0, true);
    EXPECT_EQ(engine_->selectionText(), "234\ncde\nCDE");
}

TEST_F(Selection, WideCharactersAndWrappedLines) {
    // Each wide character takes two columns: 日 0-1, 本 2-3, 語 4-5, then a space.
    feed("日本語 text\r\n");
    drag(2, 0, 5, 0);
    EXPECT_EQ(engine_->selectionText(), "本語");
    doubleClick(8, 0);
    EXPECT_EQ(engine_->selectionText(), "text");

    // One 100-character word soft-wrapped over rows 1 and 2: a word and a line follow the wrap,
    // and the text is not broken where the row ends.
    const std::string word(100, 'w');
    feed(word + "\r\n");
    doubleClick(5, 2);
    EXPECT_EQ(engine_->selectionText(), word);
    click(5, 2, time_ + 200 * kMs);
    EXPECT_EQ(engine_->selectionText(), word);
    drag(78, 1, 1, 2);
    EXPECT_EQ(engine_->selectionText(), "wwww");
}

TEST_F(Selection, SelectAllCoversScrollbackAndLeavesABlankScreenAlone) {
    feed("keep me");
    drag(0, 0, 3, 0);
    engine_->resetForRelaunch();
    feed("\x1b[2J\x1b[3J");
    const bool before = engine_->hasSelection();
    engine_->selectAll();
    EXPECT_EQ(engine_->hasSelection(), before);

    SetUp();
    feed(filler(40) + "last");
    engine_->selectAll();
    const auto text = engine_->selectionText();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->substr(0, 8), "filler 0");
    EXPECT_EQ(text->substr(text->size() - 4), "last");
    engine_->clearSelection();
    EXPECT_FALSE(engine_->hasSelection());
    EXPECT_EQ(engine_->selectionText(), std::nullopt);
}

TEST_F(Selection, FoldedBlocksMapViewRowsToTheirScreenRows) {
    // Screen rows: 0 prompt "one", 1-3 output, 4 prompt "two", 5 output, 6 prompt.
    feed(command("one", filler(3, "hidden"), 0) + command("two", "shown\r\n", 0) + kPrompt);
    engine_->folds().toggleFoldAtPromptRow(0);
    ASSERT_TRUE(engine_->folds().canFold());
    // View rows (those of the last frame): 0 prompt, 1 summary, 2 prompt "two", 3 "shown".
    RecordingVisitor frame;
    engine_->visitFrame(frame, true);
    drag(0, 3, 4, 3);
    EXPECT_EQ(engine_->selectionText(), "shown");
    // A press on the summary row has no cell: it starts no selection and clears the old one.
    doubleClick(3, 1);
    EXPECT_FALSE(engine_->hasSelection());
}

TEST_F(Selection, ExcludedOutputIsNeitherPressedOnNorHandedOut) {
    // Rows: 0 prompt "ls", 1 "visible", 2 prompt "cat creds", 3 "secret line", 4 prompt.
    feed(command("ls", "visible\r\n", 0) + command("cat creds", "secret line\r\n", 0) + kPrompt);
    drag(0, 1, 10, 3);
    ASSERT_EQ(engine_->selectionText(), "visible\n$ cat creds\nsecret line");
    engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                            "cat creds");
    ASSERT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    // The request drops the old selection; presses on the excluded row have no cell.
    EXPECT_FALSE(engine_->hasSelection());
    drag(0, 1, 6, 1);
    ASSERT_TRUE(engine_->hasSelection());
    doubleClick(2, 3);
    EXPECT_FALSE(engine_->hasSelection());
    // A selection reaching into the excluded row is refused as text; one beside it is not.
    engine_->selectAll();
    EXPECT_TRUE(engine_->hasSelection());
    EXPECT_EQ(engine_->selectionText(), std::nullopt);
    drag(0, 1, 6, 1);
    EXPECT_EQ(engine_->selectionText(), "visible");
}

TEST(SelectionLifetime, ControllersOutliveNothingTheyNeed) {
    auto engine = std::make_shared<TermEngine::TerminalEngine>(
        20, 5, TermEngine::TerminalEngine::kTmuxPaneScrollbackBytes);
    engine->feedOutputText("word");
    auto controller = engine->makeSelectionController();
    const SelectionController::Geometry geometry{20, 10, 0, 100};
    controller->handle(Phase::press, 1, 0, 11, 5, 1, geometry, false);
    controller->handle(Phase::press, 1, 0, 11, 5, 2, geometry, false);
    EXPECT_EQ(engine->selectionText(), "word");
    // The engine reference is dropped first; the controller keeps the terminal alive.
    engine.reset();
    controller.reset();
}

}  // namespace
