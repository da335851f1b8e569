// Scrollback search on a real core: counts, match order and wrap-around, centring, incremental
// ticks, highlight spans (wrapped, wide, cut, suppressed), and the filtering and unavailable
// state that excluded outputs bring.
#include <gtest/gtest.h>

#include "TermEngine/search/TerminalSearch.h"
#include "TermEngine/tests/EngineFixture.h"
#include "TermEngine/tests/folds/ShellMarks.h"
#include "TermEngine/tests/frame/RecordingVisitor.h"

using namespace TermEngine::Testing;
using TermEngine::TerminalSearch;
using Status = TerminalSearch::Status;
using Span = TermEngine::ViewportSpan;

namespace {

struct SpanVisitor : RecordingVisitor {
    std::vector<Span> spans;
    void setSearchSpans(std::span<const Span> given) override {
        spans.assign(given.begin(), given.end());
    }
};

class Search : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        search_ = engine_->makeSearch();
    }
    void use(std::uint16_t columns, std::uint16_t rows) {
        search_.reset();
        attach(
            std::make_shared<TerminalEngine>(columns, rows, TerminalEngine::kPaneScrollbackBytes));
        search_ = engine_->makeSearch();
    }
    // Viewport rows holding selected cells, from a full frame.
    std::vector<std::uint16_t> selectedRows() {
        RecordingVisitor frame;
        engine_->visitFrame(frame, true);
        std::vector<std::uint16_t> rows;
        for (const auto& cell : frame.cells) {
            if (cell.flags.contains(TermEngine::CellFlags::selected) &&
                (rows.empty() || rows.back() != cell.row.row)) {
                rows.push_back(cell.row.row);
            }
        }
        return rows;
    }
    // The screen row at the top of the viewport (the viewport is 24 rows).
    std::int64_t viewportTop(std::int64_t totalRows) {
        return totalRows - 24 - rowsBelowViewport();
    }
    void excludeLast(const std::string& commandText) {
        engine_->screenshot().excludeLastOutput(engine_->screenshot().screenshotGridRevision(),
                                                commandText);
    }

    std::unique_ptr<TerminalSearch> search_;
};

TEST_F(Search, CountsAndMovesThroughMatchesWrappingAround) {
    feed("match one\r\nother\r\nMatch two\r\nmatch three\r\n");
    EXPECT_EQ(search_->setQuery("mATCH"), (Status{std::nullopt, 3, true, false}));
    EXPECT_FALSE(engine_->hasSelection());
    // Older first: the newest match is number 1.
    const struct {
        bool backwards;
        std::int64_t selected;
        std::uint16_t row;
    } steps[] = {{true, 1, 3}, {true, 2, 2},  {true, 3, 0},
                 {true, 1, 3}, {false, 3, 0}, {false, 2, 2}};
    for (const auto& step : steps) {
        EXPECT_EQ(search_->advance(step.backwards), (Status{step.selected, 3, true, false}));
        EXPECT_EQ(selectedRows(), std::vector<std::uint16_t>{step.row}) << step.selected;
        EXPECT_EQ(search_->status(), (Status{step.selected, 3, true, false}));
    }
    EXPECT_EQ(engine_->selectionText(), "Match");
    // The selection stays when the search ends; a new needle counts afresh.
    search_->cancel();
    EXPECT_EQ(search_->status(), (Status{std::nullopt, 0, true, false}));
    EXPECT_TRUE(engine_->hasSelection());
    EXPECT_EQ(search_->setQuery("three").total, 1);
    EXPECT_EQ(search_->setQuery("absent"), (Status{std::nullopt, 0, true, false}));
    EXPECT_EQ(search_->advance(true), (Status{std::nullopt, 0, true, false}));
}

TEST_F(Search, AMatchNearAnEdgeOrOutOfViewIsCentred) {
    // Screen rows 0..199 are text, row 200 the cursor row: 201 rows, the needle on row 100.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += (i == 100 ? "needle " : "row ") + std::to_string(i) + "\r\n";
    feed(text);
    const std::int64_t total = 201;
    ASSERT_EQ(viewportTop(total), total - 24);
    search_->setQuery("needle");
    const struct {
        std::int64_t viewportRow;  // of the match before moving
        bool moves;
    } cases[] = {{0, true},  {1, true},  {2, false},  {21, false},
                 {22, true}, {23, true}, {-40, true}, {90, true}};
    for (const auto& c : cases) {
        engine_->scrollToBottom();
        engine_->clearSelection();
        engine_->scroll((100 - c.viewportRow) - (total - 24));
        const std::int64_t before = viewportTop(total);
        search_->advance(true);
        EXPECT_EQ(viewportTop(total), c.moves ? 100 - 12 : before) << c.viewportRow;
        EXPECT_EQ(selectedRows(),
                  std::vector<std::uint16_t>{static_cast<std::uint16_t>(100 - viewportTop(total))});
    }
}

TEST_F(Search, TicksAdvanceALongScrollbackInSteps) {
    std::string text;
    for (int i = 0; i < 60'000; ++i) text += i % 1000 == 0 ? "found it\r\n" : "nothing here\r\n";
    feed(text);
    Status status = search_->setQuery("found", 1);
    EXPECT_FALSE(status.complete);
    int calls = 1;
    while (!status.complete && calls < 100'000) {
        status = search_->tick(TerminalSearch::kFindBarTicks);
        ++calls;
    }
    EXPECT_EQ(status, (Status{std::nullopt, 60, true, false}));
    EXPECT_GT(calls, 1);
    // A budget of 0 only reads the status.
    EXPECT_EQ(search_->tick(0), status);
}

TEST_F(Search, SpansFollowWrappedAndWideTextAndAreBounded) {
    // A match over three rows of a 10-column terminal.
    use(10, 5);
    feed("xxxxxABCDEFGHIJKLMNOPQ yy");
    search_->setQuery("abcdefghijklmnopq");
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{0, 5, 10}, {1, 0, 10}, {2, 0, 2}}));
    // Scrolled until only its last row is in view (screen rows 2..6 shown).
    feed("\r\n1\r\n2\r\n3\r\n");
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{0, 0, 2}}));
    engine_->scroll(-1);
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{0, 0, 10}, {1, 0, 2}}));

    // Columns come from cells: each wide character takes two.
    use(80, 24);
    feed("日本 foo 語foo");
    EXPECT_EQ(search_->setQuery("foo").total, 2);
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{0, 5, 8}, {0, 11, 14}}));
    // The frame walk hands the same spans to the visitor, and none without a search.
    SpanVisitor visitor;
    engine_->visitFrame(visitor, true, search_.get());
    EXPECT_EQ(visitor.spans, search_->viewportSpans());
    engine_->visitFrame(visitor, true);
    EXPECT_TRUE(visitor.spans.empty());

    // 24 rows of 40 matches: cut at 128 spans. 30 rows of 80: more than 2,048 matches, none.
    std::string rows;
    for (int i = 0; i < 24; ++i) rows += std::string(40, 'a') + "\r\n";
    feed(rows);
    search_->setQuery("a");
    EXPECT_EQ(search_->viewportSpans().size(), 128u);
    use(80, 30);
    feed(std::string(80 * 30 - 1, 'a'));
    search_->setQuery("a");
    EXPECT_GT(search_->status().total, 2'048);
    EXPECT_TRUE(search_->viewportSpans().empty());
}

TEST_F(Search, SettingAQueryUnfoldsAndFoldsOrScreenshotModeSuppressSpans) {
    feed(command("ls", "hit one\r\nhit two\r\n", 0) + command("pwd", "/\r\n", 0) + kPrompt);
    search_->setQuery("hit");
    EXPECT_EQ(search_->viewportSpans().size(), 2u);
    engine_->folds().toggleFoldAtPromptRow(0);
    ASSERT_TRUE(engine_->folds().canFold());
    EXPECT_TRUE(search_->viewportSpans().empty());
    // A new query opens every fold, so no match hides behind a summary.
    EXPECT_EQ(search_->setQuery("hit t").total, 1);
    EXPECT_FALSE(engine_->folds().canFold());
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{2, 0, 5}}));
    engine_->screenshot().setScreenshotMode(true);
    EXPECT_TRUE(search_->viewportSpans().empty());
    engine_->screenshot().setScreenshotMode(false);
    EXPECT_EQ(search_->viewportSpans().size(), 1u);
    // Another engine's frame walk gets nothing from this search.
    auto other = std::make_shared<TerminalEngine>(80, 24, TerminalEngine::kPaneScrollbackBytes);
    SpanVisitor visitor;
    other->visitFrame(visitor, true, search_.get());
    EXPECT_TRUE(visitor.spans.empty());
}

TEST_F(Search, ExcludedOutputsAreNeverCountedSelectedOrHighlighted) {
    // Rows: 0 prompt, 1 "hit one", 2 prompt, 3-4 excluded, 5 prompt, 6 "hit four", 7 prompt.
    feed(command("a", "hit one\r\n", 0) + command("cat creds", "hit two\r\nhit three\r\n", 0) +
         kPrompt);
    excludeLast("cat creds");
    feed(std::string("b\r\n\x1b]133;C\x07") + "hit four\r\n\x1b]133;D;0\x07" + kPrompt);
    ASSERT_FALSE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_EQ(search_->setQuery("hit"), (Status{std::nullopt, 2, true, false}));
    EXPECT_EQ(search_->viewportSpans(), (std::vector<Span>{{1, 0, 3}, {6, 0, 3}}));
    const struct {
        bool backwards;
        std::int64_t selected;
        std::uint16_t row;
    } steps[] = {{true, 1, 6}, {true, 2, 1}, {true, 1, 6}, {false, 2, 1}, {false, 1, 6}};
    for (const auto& step : steps) {
        EXPECT_EQ(search_->advance(step.backwards), (Status{step.selected, 2, true, false}));
        EXPECT_EQ(selectedRows(), std::vector<std::uint16_t>{step.row});
    }
    EXPECT_EQ(search_->status(), (Status{1, 2, true, false}));
    // With nothing selected, moving forwards starts at the last visible match.
    engine_->clearSelection();
    EXPECT_EQ(search_->status(), (Status{std::nullopt, 2, true, false}));
    EXPECT_EQ(search_->advance(false), (Status{2, 2, true, false}));
    EXPECT_EQ(selectedRows(), std::vector<std::uint16_t>{1});
    // A match wholly inside the excluded output is not there at all.
    EXPECT_EQ(search_->setQuery("hit t"), (Status{std::nullopt, 0, true, false}));
    EXPECT_EQ(search_->advance(true), (Status{std::nullopt, 0, true, false}));
    EXPECT_TRUE(search_->viewportSpans().empty());
}

TEST_F(Search, MatchesRightBesideSeveralExcludedOutputsStay) {
    // Rows: 0 prompt "echo hit a", 1-2 excluded, 3 prompt "echo hit b", 4 "hit 3",
    // 5 prompt "echo hit c", 6-8 excluded, 9 prompt with "hit 7" typed.
    feed(command("echo hit a", "hit 1\r\nhit 2\r\n", 0) + kPrompt);
    excludeLast("echo hit a");
    feed(std::string("echo hit b\r\n\x1b]133;C\x07hit 3\r\n\x1b]133;D;0\x07") +
         command("echo hit c", "hit 4\r\nhit 5\r\nhit 6\r\n", 0) + kPrompt);
    excludeLast("echo hit c");
    feed("hit 7");
    ASSERT_EQ(engine_->exclusions().screenshotStateSnapshot().excludedOutputs.size(), 2u);
    EXPECT_EQ(search_->setQuery("hit"), (Status{std::nullopt, 5, true, false}));
    std::vector<std::uint16_t> rows;
    for (int i = 0; i < 6; ++i) {
        const Status status = search_->advance(true);
        EXPECT_EQ(status.selected, i % 5 + 1);
        const auto selected = selectedRows();
        rows.push_back(selected.empty() ? 99 : selected.front());
    }
    EXPECT_EQ(rows, (std::vector<std::uint16_t>{9, 5, 4, 3, 0, 9}));
    std::vector<std::uint16_t> spanRows;
    for (const Span& span : search_->viewportSpans()) spanRows.push_back(span.row);
    EXPECT_EQ(spanRows, (std::vector<std::uint16_t>{0, 3, 4, 5, 9}));
}

TEST_F(Search, TooManyMatchesToFilterAreUnavailable) {
    feed(command("cat creds", "x\r\n", 0) + kPrompt);
    std::string rows;
    for (int i = 0; i < 60; ++i) rows += std::string(70, 'y') + "\r\n";
    feed(rows);
    EXPECT_EQ(search_->setQuery("y", 100'000), (Status{std::nullopt, 4'200, true, false}));
    SetUp();
    feed(command("cat creds", "x\r\n", 0) + kPrompt);
    excludeLast("cat creds");
    feed(rows);
    EXPECT_EQ(search_->setQuery("y", 100'000), Status::unavailable());
    EXPECT_EQ(search_->advance(true), Status::unavailable());
    EXPECT_FALSE(engine_->hasSelection());
}

TEST_F(Search, UnresolvableExclusionsMakeEverythingUnavailable) {
    feed(command("cat creds", "hit\r\n", 0) + kPrompt + "hit\r\n");
    search_->setQuery("hit");
    ASSERT_EQ(search_->advance(true).total, 2);
    engine_->clearSelection();
    const std::uint64_t stale = engine_->screenshot().screenshotGridRevision();
    feed(" ");
    engine_->screenshot().excludeLastOutput(stale, "cat creds");
    ASSERT_TRUE(engine_->exclusions().hasUnresolvedOutputExclusion());
    EXPECT_EQ(search_->status(), Status::unavailable());
    EXPECT_EQ(search_->setQuery("hi"), Status::unavailable());
    EXPECT_EQ(search_->tick(), Status::unavailable());
    EXPECT_EQ(search_->advance(true), Status::unavailable());
    EXPECT_EQ(search_->advance(false), Status::unavailable());
    EXPECT_FALSE(engine_->hasSelection());
    EXPECT_TRUE(search_->viewportSpans().empty());
    // On the alternate screen nothing counts as excluded: the search works there.
    feed("\x1b[?1049hhit on the alternate screen");
    EXPECT_EQ(search_->setQuery("alternate").total, 1);
}

TEST(SearchLifetime, TheSearchKeepsItsEngine) {
    auto engine = std::make_shared<TerminalEngine>(20, 5, TerminalEngine::kTmuxPaneScrollbackBytes);
    engine->feedOutputText("abc abc");
    auto search = engine->makeSearch();
    engine.reset();
    EXPECT_EQ(search->setQuery("abc").total, 2);
    search.reset();
}

}  // namespace
