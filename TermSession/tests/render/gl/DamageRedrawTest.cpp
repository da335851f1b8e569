#include <QOpenGLFramebufferObject>
#include <functional>
#include <string>

#include "TermEngine/search/TerminalSearch.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermRender/tests/support/Pictures.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;
using namespace TermSession::Testing;
using FrameResult = TerminalRenderer::FrameResult;

constexpr Float2 padding{6, 4};
constexpr std::uint16_t columns = 48;
constexpr std::uint16_t rows = 12;

// One live renderer draws every change over its previous frame, only where it changed; a second
// renderer draws the same engine in full into a fresh target. Their pixels must be identical.
class DamageRedrawTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(RenderContext::shared())
            << "the shader sources were not found beside the test program";
        live_ = TerminalRenderer::make(13, 1);
        full_ = TerminalRenderer::make(13, 1);
        ASSERT_TRUE(live_ && full_);
        live_->setPadding(padding);
        full_->setPadding(padding);
        const auto& m = live_->metrics();
        size_ = {static_cast<int>(2 * padding.x + columns * m.cellWidth),
                 static_cast<int>(2 * padding.y + rows * m.cellHeight)};
        liveTarget_ = std::make_unique<QOpenGLFramebufferObject>(size_);
        engine_ = makeEngine(columns, rows);
    }
    void TearDown() override {
        live_.reset();
        full_.reset();
        liveTarget_.reset();
        GLTest::TearDown();
    }

    // Draws the live frame, then the full reference, and compares them pixel for pixel. Answers
    // how many pixel rows the live frame redrew.
    int drawAndCompare(const std::string& step,
                       std::span<const ViewportHighlight> highlights = {}) {
        const auto result =
            live_->render(*engine_, {liveTarget_->handle(), size_.width(), size_.height()}, false,
                          highlights, std::nullopt, search_);
        EXPECT_NE(result, FrameResult::failed) << step;
        QOpenGLFramebufferObject reference(size_);
        EXPECT_EQ(full_->render(*engine_, {reference.handle(), size_.width(), size_.height()}, true,
                                highlights, std::nullopt, search_),
                  FrameResult::presented)
            << step;
        const QImage drawn = liveTarget_->toImage();
        const QImage expected = reference.toImage();
        const std::int64_t differing = differingPixels(drawn, expected, 0);
        EXPECT_EQ(differing, 0) << step;
        if (differing != 0) {
            Pictures::write(drawn, "damage-" + step);
            Pictures::write(expected, "damage-" + step + "-reference");
        }
        if (result != FrameResult::presented) return 0;
        return live_->lastRedrawnRows();
    }

    std::unique_ptr<TerminalRenderer> live_;
    std::unique_ptr<TerminalRenderer> full_;
    QSize size_;
    std::unique_ptr<QOpenGLFramebufferObject> liveTarget_;
    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    // The search both renderers highlight, when one is set.
    std::unique_ptr<TermEngine::TerminalSearch> searchObject_;
    TermEngine::ViewportSearch* search_ = nullptr;
};

// Edits, scrolls, selections, cursor moves and highlight changes: after each, the frame drawn by
// damage is the frame drawn in full; the small changes redraw a few rows only.
TEST_F(DamageRedrawTest, DamageRedrawnFramesAreIdenticalToFullRedraws) {
    std::string filler;
    for (int i = 0; i < 30; ++i)
        filler += "\x1b[3" + std::to_string(1 + i % 7) + "mline " + std::to_string(i) +
                  "\x1b[0m gy|jq_ -> != ==\r\n";
    const ViewportHighlight highlight{3, 2, 9, {0.9f, 0.6f, 0.1f, 0.5f}};
    const ViewportHighlight moved{5, 4, 12, {0.9f, 0.6f, 0.1f, 0.5f}};
    struct Step {
        std::string name;
        std::function<void(TermEngine::TerminalEngine&)> change;
        std::vector<ViewportHighlight> highlights;
        bool small;  // expected to redraw at most half the target
    };
    const std::vector<Step> steps = {
        {"first", [&](auto& e) { e.feedOutputText(filler); }, {}, false},
        {"typed", [](auto& e) { e.feedOutputText("$ echo hello"); }, {}, true},
        {"cursor-up", [](auto& e) { e.feedOutputText("\x1b[4;10H"); }, {}, true},
        {"overwrite", [](auto& e) { e.feedOutputText("\x1b[41;1mXY\x1b[7mZ\x1b[0m"); }, {}, true},
        {"cursor-bar", [](auto& e) { e.feedOutputText("\x1b[5 q\x1b[9;3H"); }, {}, true},
        {"erase-line", [](auto& e) { e.feedOutputText("\x1b[2K"); }, {}, true},
        {"highlight", [](auto&) {}, {highlight}, true},
        {"highlight-moved", [](auto&) {}, {moved}, true},
        {"highlight-gone", [](auto&) {}, {}, true},
        // Search matches mark their rows damaged when they appear, move and go.
        {"search",
         [&](auto& e) {
             searchObject_ = e.makeSearch();
             searchObject_->setQuery("XY");
             search_ = searchObject_.get();
         },
         {},
         true},
        {"search-moved", [&](auto&) { searchObject_->setQuery("line 2"); }, {}, false},
        {"search-and-highlight", [&](auto&) { searchObject_->setQuery("Z"); }, {moved}, false},
        {"search-gone", [&](auto&) { search_ = nullptr; }, {}, true},
        {"scrolled-output",
         [](auto& e) { e.feedOutputText("\x1b[12;1Hnew\r\nlines\r\nscroll\r\n"); },
         {},
         false},
        {"scrollback-up", [](auto& e) { e.scroll(-5); }, {}, false},
        {"scrollback-down", [](auto& e) { e.scrollToBottom(); }, {}, false},
        {"select-all", [](auto& e) { e.selectAll(); }, {}, false},
        {"select-none", [](auto& e) { e.clearSelection(); }, {}, false},
        {"region-scroll",
         [](auto& e) { e.feedOutputText("\x1b[3;6r\x1b[6;1H\n\x1b[r\x1b[1;1H"); },
         {},
         false},
        {"insert-chars",
         [](auto& e) { e.feedOutputText("\x1b[7;5H\x1b[3@wide\xe4\xb8\xad\xe6\x96\x87"); },
         {},
         true},
        {"cursor-hidden", [](auto& e) { e.feedOutputText("\x1b[?25l"); }, {}, true},
        {"cursor-shown",
         [](auto& e) { e.feedOutputText("\x1b[?25h\x1b[2 q\x1b[11;40H"); },
         {},
         true},
        {"clear", [](auto& e) { e.feedOutputText("\x1b[2J\x1b[H"); }, {}, false},
    };
    int smallSteps = 0;
    for (const Step& step : steps) {
        step.change(*engine_);
        const int redrawn = drawAndCompare(step.name, step.highlights);
        if (step.small) {
            EXPECT_GT(redrawn, 0) << step.name;
            EXPECT_LE(redrawn, size_.height() / 2) << step.name;
            ++smallSteps;
        }
    }
    EXPECT_GT(smallSteps, 0);
}

// A row redrawn alone is drawn by its quads, the full frame by the cell grid: each row of text,
// colours, italic glyphs leaving their cells, wide characters, decorations and the block cursor,
// rewritten as it was, gives the grid's pixels exactly.
TEST_F(DamageRedrawTest, RowsRedrawnByQuadsAreTheCellGridsPixels) {
    const std::vector<std::string> screen = cellGridRows();
    std::string bytes;
    for (const std::string& row : screen) bytes += row + "\r\n";
    engine_->feedOutputText(bytes + "\x1b[3;10H\x1b[2 q");
    drawAndCompare("filled");
    EXPECT_GT(full_->lastGridGlyphs(), 0u);
    for (std::size_t row = 0; row < screen.size(); ++row) {
        const std::string step = "row-" + std::to_string(row);
        // The cursor on the row, as it was on row 2.
        engine_->feedOutputText("\x1b[" + std::to_string(row + 1) + ";1H" + screen[row] + "\x1b[" +
                                std::to_string(row + 1) + ";10H");
        const int redrawn = drawAndCompare(step);
        EXPECT_GT(redrawn, 0) << step;
        EXPECT_EQ(live_->lastGridGlyphs(), 0u) << step;
        EXPECT_GT(full_->lastGridGlyphs(), 0u) << step;
    }
}

// Output that scrolls the screen moves the pixels already drawn and redraws only the rows that
// came in (with the top row, the cursor's and the one it left): a line costs a few rows, however
// tall the pane; a jump of more rows than the screen holds is drawn in full.
TEST_F(DamageRedrawTest, AScrollMovesThePixelsAndRedrawsOnlyTheNewRows) {
    std::string filler;
    for (int i = 0; i < rows; ++i)
        filler += "\x1b[3" + std::to_string(1 + i % 7) + "mfill " + std::to_string(i) +
                  "\x1b[0m gy|jq_\r\n";
    engine_->feedOutputText(filler);
    drawAndCompare("filled");
    const int cellHeight = static_cast<int>(live_->metrics().cellHeight);
    for (int lines = 1; lines <= 3; ++lines) {
        std::string more;
        for (int i = 0; i < lines; ++i)
            more += "\x1b[4" + std::to_string(1 + i) + "mcame in " + std::to_string(i) + "\x1b[0m\r\n";
        engine_->feedOutputText(more);
        const std::string step = "scrolled-" + std::to_string(lines);
        const int redrawn = drawAndCompare(step);
        ASSERT_TRUE(live_->lastMove().has_value()) << step;
        EXPECT_EQ(live_->lastMove()->distance, lines * cellHeight) << step;
        EXPECT_FALSE(live_->lastRedrawRegion().full()) << step;
        // Row 0 and the top padding, the rows that came in and the bottom padding, the row the
        // cursor left (each band one pixel wider on both sides).
        EXPECT_LE(redrawn, (lines + 2) * cellHeight + static_cast<int>(2 * padding.y) + 6) << step;
    }
    std::string page;
    for (int i = 0; i < rows + 2; ++i) page += "page " + std::to_string(i) + "\r\n";
    engine_->feedOutputText(page);
    EXPECT_EQ(drawAndCompare("scrolled-past-the-screen"), size_.height());
    EXPECT_FALSE(live_->lastMove().has_value());
}

// A target that is not the one the last frame went to is drawn in full, whatever changed.
TEST_F(DamageRedrawTest, ANewTargetIsDrawnInFull) {
    engine_->feedOutputText("some text\r\nmore text");
    drawAndCompare("before");
    engine_->feedOutputText("!");
    QOpenGLFramebufferObject other(size_);
    ASSERT_EQ(live_->render(*engine_, {other.handle(), size_.width(), size_.height()}, false, {},
                            std::nullopt),
              FrameResult::presented);
    EXPECT_EQ(live_->lastRedrawnRows(), size_.height());
    engine_->feedOutputText("?");
    // Back to the first target, which missed a frame: drawn in full again.
    drawAndCompare("back");
    EXPECT_EQ(live_->lastRedrawnRows(), size_.height());
}

// A renderer's first full redraw after its first frame also readies the driver for clears under
// a scissor, on the target's top pixel row; that frame shows what the first one showed, the top
// row included. No padding: a reversed top line reaches the top row, so a stray clear there
// would show.
TEST_F(DamageRedrawTest, AFullRedrawAfterTheFirstFrameShowsTheSameScreen) {
    const auto fresh = TerminalRenderer::make(13, 1);
    ASSERT_TRUE(fresh);
    fresh->setPadding({0, 0});
    engine_->feedOutputText("\x1b[7m" + std::string(columns, 'W') + "\x1b[0m\r\nbelow");
    const TerminalRenderer::RenderTarget target{liveTarget_->handle(), size_.width(), size_.height()};
    ASSERT_EQ(fresh->render(*engine_, target, false, {}, std::nullopt), FrameResult::presented);
    const QImage first = liveTarget_->toImage();
    ASSERT_EQ(fresh->render(*engine_, target, true, {}, std::nullopt), FrameResult::presented);
    const QImage again = liveTarget_->toImage();
    EXPECT_EQ(differingPixels(first, again, 0), 0);
    // The top row holds the reversed line's colour, not only the background.
    const QRgb background = again.pixel(again.width() - 1, again.height() - 1);
    int topRowDrawn = 0;
    for (int x = 0; x < again.width(); ++x) topRowDrawn += again.pixel(x, 0) != background;
    EXPECT_GT(topRowDrawn, again.width() / 2);
    // The next frame redraws some rows under the scissor and still matches a full redraw.
    engine_->feedOutputText("!");
    ASSERT_EQ(fresh->render(*engine_, target, false, {}, std::nullopt), FrameResult::presented);
    EXPECT_LT(fresh->lastRedrawnRows(), size_.height());
    QOpenGLFramebufferObject reference(size_);
    const auto other = TerminalRenderer::make(13, 1);
    ASSERT_TRUE(other);
    other->setPadding({0, 0});
    ASSERT_EQ(other->render(*engine_, {reference.handle(), size_.width(), size_.height()}, true, {},
                            std::nullopt),
              FrameResult::presented);
    EXPECT_EQ(differingPixels(liveTarget_->toImage(), reference.toImage(), 0), 0);
}

}  // namespace
}  // namespace TermRender
