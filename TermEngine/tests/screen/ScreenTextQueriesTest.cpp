// Screen text queries on a real core: the alternate screen as text with its limits, the active
// area's lines and escape sequences with excluded output left out, the scroll to a matching row,
// and the scrollback row limit.
#include <gtest/gtest.h>

#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using Text = TermEngine::ScreenText::AlternateScreenText;

namespace {

class ScreenTextQueries : public EngineFixture {
  protected:
    void numberedLines(int count) {
        for (int i = 0; i < count; ++i) feed("line " + std::to_string(i) + "\r\n");
    }
    // The rows the viewport shows, as a frame draws them.
    std::vector<std::string> viewportRows() {
        RecordingVisitor frame;
        engine_->visitFrame(frame, true);
        return frame.textRows();
    }
    std::string topLine() { return viewportRows().front(); }
    // Each test row of `rows` rows and `columns` columns filled with one letter per row.
    static std::string filledScreen(int rows, int columns) {
        std::string text = "\x1b[?1049h\x1b[H";
        for (int r = 0; r < rows; ++r) {
            text += "\x1b[" + std::to_string(r + 1) + ";1H" +
                    std::string(static_cast<std::size_t>(columns), char('a' + r % 26));
        }
        return text;
    }
    static std::shared_ptr<TerminalEngine> sized(std::uint16_t columns, std::uint16_t rows) {
        return std::make_shared<TerminalEngine>(columns, rows,
                                                TerminalEngine::kPaneScrollbackBytes);
    }
};

TEST_F(ScreenTextQueries, AlternateScreenTextReadsFramesAsSpaces) {
    feed("shell prompt");
    EXPECT_EQ(engine_->screenText().alternateScreenText(), std::nullopt);
    // A program drawing a box with a title and a shaded bar.
    feed(
        "\x1b[?1049h\x1b["
        "H\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90\r\n\xe2\x94\x82hi\xe2\x94\x82 "
        "\xe2\x96\x91\xe2\x96\x88ok\r\n"
        "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98\r\n\xe4\xb8\xad\xe6\x96\x87!");
    const auto text = engine_->screenText().alternateScreenText();
    ASSERT_TRUE(text.has_value());
    std::string expected = "    \n hi    ok\n    \n\xe4\xb8\xad\xe6\x96\x87!";
    for (int row = 4; row < 24; ++row) expected += "\n";
    EXPECT_EQ(*text, (Text{expected, false}));
}

TEST_F(ScreenTextQueries, AlternateScreenTextKeepsToItsLimits) {
    struct Case {
        std::uint16_t columns;
        std::uint16_t rows;
        std::size_t lines;
        std::size_t width;
        bool truncated;
    };
    for (const Case c : {Case{300, 50, 50, 300, false}, Case{600, 50, 50, 512, true},
                         Case{100, 230, 220, 100, true},
                         // 513 bytes a row: the budget of 65536 bytes holds 127 rows.
                         Case{512, 220, 127, 512, true}}) {
        const auto engine = sized(c.columns, c.rows);
        engine->feedOutputText(filledScreen(c.rows, c.columns));
        const auto text = engine->screenText().alternateScreenText();
        ASSERT_TRUE(text.has_value());
        std::vector<std::string> lines;
        for (std::size_t start = 0;;) {
            const std::size_t end = text->text.find('\n', start);
            lines.push_back(text->text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        EXPECT_EQ(lines.size(), c.lines) << c.columns << "x" << c.rows;
        EXPECT_EQ(lines.back(), std::string(c.width, char('a' + (c.lines - 1) % 26)))
            << c.columns << "x" << c.rows;
        EXPECT_EQ(text->truncated, c.truncated) << c.columns << "x" << c.rows;
        EXPECT_LE(text->text.size(), 65'536u);
    }
}

TEST_F(ScreenTextQueries, ViewportLinesAndVTDataLeaveExcludedOutputOut) {
    feed(command("cat creds", "secret one\r\nsecret two\r\n", 0) + kPrompt);
    const auto clean = engine_->screenText().viewportVTData();
    ASSERT_TRUE(clean.has_value());
    // The escape-sequence text rebuilds the active area.
    TerminalEngine fresh(80, 24, TerminalEngine::kPaneScrollbackBytes);
    fresh.feedOutput(*clean);
    EXPECT_EQ(fresh.viewportLines(), engine_->viewportLines());

    engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                            "cat creds");
    const std::vector<std::string> lines = engine_->viewportLines();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"$ cat creds", "", "", "$"}));
    EXPECT_EQ(engine_->screenText().viewportVTData(), std::nullopt);
    // Once the output has scrolled out of the active area the rest is offered again.
    numberedLines(30);
    EXPECT_TRUE(engine_->screenText().viewportVTData().has_value());
    // An exclusion that cannot be resolved hides everything.
    engine_->screenshot().excludeLastOutput(0, "other");
    for (const std::string& line : engine_->viewportLines()) EXPECT_EQ(line, "");
    EXPECT_EQ(engine_->screenText().viewportVTData(), std::nullopt);
}

TEST_F(ScreenTextQueries, ScrollToMatchingRowMovesTheViewportToIt) {
    numberedLines(100);
    auto is = [](std::string wanted) {
        return [wanted](std::string_view text) { return text == wanted; };
    };
    // At the bottom the viewport's top row is screen row 77 ("line 77").
    EXPECT_EQ(topLine(), "line 77");
    EXPECT_TRUE(engine_->screenText().scrollToMatchingRow(true, 80, 100, is("line 10")));
    EXPECT_EQ(topLine(), "line 10");
    EXPECT_TRUE(engine_->screenText().scrollToMatchingRow(
        false, 80, 100, [](std::string_view text) { return text.ends_with("5"); }));
    EXPECT_EQ(topLine(), "line 15");
    // The row it starts from is not tested; steps run out; the edge is reached.
    EXPECT_FALSE(engine_->screenText().scrollToMatchingRow(true, 80, 100, is("line 15")));
    EXPECT_FALSE(engine_->screenText().scrollToMatchingRow(true, 80, 4, is("line 10")));
    EXPECT_FALSE(engine_->screenText().scrollToMatchingRow(false, 80, 0, is("line 16")));
    EXPECT_FALSE(engine_->screenText().scrollToMatchingRow(true, 80, 1000, is("nowhere")));
    EXPECT_EQ(topLine(), "line 15");
    // Only the columns asked for are read (at least one).
    EXPECT_TRUE(engine_->screenText().scrollToMatchingRow(true, 0, 100, is("l")));
    EXPECT_EQ(topLine(), "line 14");
}

TEST_F(ScreenTextQueries, ScrollToMatchingRowSkipsExcludedOutputAndTheFoldView) {
    // "needle" above a command whose output, also "needle", is excluded.
    feed("needle\r\n" + command("cat creds", "needle\r\n", 0) + kPrompt);
    engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                            "cat creds");
    feed("\r\n");
    numberedLines(40);
    auto needle = [](std::string_view text) { return text == "needle"; };
    EXPECT_TRUE(engine_->screenText().scrollToMatchingRow(true, 80, 1000, needle));
    // The excluded row is drawn empty.
    const std::vector<std::string> lines = viewportRows();
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"needle", "$ cat creds", ""}));
    // In the fold view rows are not the core's: no search.
    engine_->scrollToBottom();
    engine_->folds().toggleFoldAtPromptRow(1);
    ASSERT_TRUE(engine_->folds().canFold());
    EXPECT_FALSE(engine_->screenText().scrollToMatchingRow(true, 80, 1000, needle));
}

TEST_F(ScreenTextQueries, ScrollbackRowLimitTrimsAtOnceAndCanBeLifted) {
    // The core trims whole pages and keeps at least one page of scrollback, so the rows kept are
    // checked against what was there, not against the count.
    numberedLines(3000);
    auto oldestLine = [&] {
        engine_->scroll(-100'000);
        const std::string top = topLine();
        engine_->scrollToBottom();
        return top;
    };
    ASSERT_EQ(oldestLine(), "line 0");
    const std::uint64_t revision = engine_->screenshot().screenshotGridRevision();
    engine_->setScrollbackRowLimit(10);
    EXPECT_EQ(engine_->screenshot().screenshotGridRevision(), revision + 1);
    const std::string trimmed = oldestLine();
    ASSERT_TRUE(trimmed.starts_with("line "));
    const int first = std::stoi(trimmed.substr(5));
    EXPECT_GT(first, 1500);
    // A negative count keeps no more than a limit of 10 does.
    engine_->setScrollbackRowLimit(-5);
    EXPECT_GE(std::stoi(oldestLine().substr(5)), first);
    // Without a limit nothing more is trimmed.
    engine_->setScrollbackRowLimit(std::nullopt);
    const std::string kept = oldestLine();
    numberedLines(3000);
    EXPECT_EQ(oldestLine(), kept);
}

}  // namespace
