#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>

#include "TermEngine/selection/SelectionController.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/TerminalRenderer.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermRender/tests/frame/ReferenceCompositor.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;
using namespace TermSession::Testing;
using FrameResult = TerminalRenderer::FrameResult;

constexpr Float2 padding{6, 4};

// An engine's frames with a capture the test decides.
class CaptureSource final : public TermEngine::FrameSource {
  public:
    using Capture = std::function<std::optional<TermEngine::CaptureResult>(
        TermEngine::FrameVisitor&, std::int64_t)>;
    CaptureSource(TermEngine::FrameSource& frames, Capture capture)
        : frames_(frames), capture_(std::move(capture)) {}
    bool visitFrame(TermEngine::FrameVisitor& visitor, bool force) override {
        return frames_.visitFrame(visitor, force);
    }
    std::optional<TermEngine::CaptureResult> captureFrame(TermEngine::FrameVisitor& visitor,
                                                          std::int64_t maxRows) override {
        return capture_(visitor, maxRows);
    }

  private:
    TermEngine::FrameSource& frames_;
    Capture capture_;
};

class TerminalRendererTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(RenderContext::shared())
            << "the shader sources were not found beside the test program";
        renderer_ = TerminalRenderer::make(13, 1);
        ASSERT_TRUE(renderer_);
        renderer_->setPadding(padding);
    }
    void TearDown() override {
        renderer_.reset();
        GLTest::TearDown();
    }

    QSize sizeFor(std::uint16_t columns, std::uint16_t rows) const {
        const auto& m = renderer_->metrics();
        return {static_cast<int>(2 * padding.x + columns * m.cellWidth),
                static_cast<int>(2 * padding.y + rows * m.cellHeight)};
    }
    std::unique_ptr<QOpenGLFramebufferObject> makeTarget(QSize size) {
        return std::make_unique<QOpenGLFramebufferObject>(size);
    }
    FrameResult draw(TerminalRenderer& renderer, TermEngine::TerminalEngine& engine,
                     QOpenGLFramebufferObject& target, bool force = false,
                     std::span<const ViewportHighlight> highlights = {}) {
        return renderer.render(engine, {target.handle(), target.width(), target.height()}, force,
                               highlights, std::nullopt);
    }
    QImage reference(const Scene& scene, QSize size) {
        return referenceImage(*renderer_->atlas(), scene, padding, size.width(), size.height());
    }
    // Selects row `row` from `first` to `last` (columns) as a mouse drag across it would.
    void selectByDrag(TermEngine::TerminalEngine& engine, std::uint16_t columns, QSize size,
                      std::uint32_t row, std::uint32_t first, std::uint32_t last) {
        auto selection = engine.makeSelectionController();
        const auto& m = renderer_->metrics();
        const TermEngine::SelectionController::Geometry geometry{
            columns, static_cast<std::uint32_t>(m.cellWidth),
            static_cast<std::uint32_t>(padding.x), static_cast<std::uint32_t>(size.height())};
        const double y = padding.y + (row + 0.5) * m.cellHeight;
        const double from = padding.x + first * m.cellWidth + 1;
        const double to = padding.x + (last + 1) * m.cellWidth - 1;
        using Phase = TermEngine::SelectionController::Phase;
        selection->handle(Phase::press, first, row, from, y, 1'000'000'000, geometry, false);
        selection->handle(Phase::drag, last, row, to, y, 1'010'000'000, geometry, false);
        selection->handle(Phase::release, last, row, to, y, 1'020'000'000, geometry, false);
    }

    std::unique_ptr<TerminalRenderer> renderer_;
};

// Recorded screens drawn by the GPU look like the CPU reference of the same frame.
TEST_F(TerminalRendererTest, RecordedScreensMatchTheReferenceCompositor) {
    const Scene scenes[] = {{60, 16, readRecording("vim")},
                            {60, 14, readRecording("htop")},
                            {40, 8, readRecording("mixed"), true}};
    const char* names[] = {"gl-vim", "gl-htop", "gl-mixed"};
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        auto engine = makeEngine(scene.columns, scene.rows, scene.bidi);
        engine->feedOutputText(scene.bytes);
        const QSize size = sizeFor(scene.columns, scene.rows);
        auto target = makeTarget(size);
        ASSERT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented) << names[i];
        expectMatches(target->toImage(), reference(scene, size), names[i]);
    }
}

// A frame drawn on the CPU (a pane's frames before the GL context is made) shows what the GPU
// draws of the same screen and highlight, and the live frame that replaces it is drawn although
// the engine has nothing new: no framebuffer holds the CPU frame.
TEST_F(TerminalRendererTest, SoftwareFramesMatchTheLiveFrameThatReplacesThem) {
    const Scene scenes[] = {{60, 16, readRecording("vim")}, {40, 8, readRecording("mixed"), true}};
    const char* names[] = {"software-vim", "software-mixed"};
    const ViewportHighlight highlight{1, 2, 9, {1, 0, 0, 0.5f}};
    for (std::size_t i = 0; i < std::size(scenes); ++i) {
        const Scene& scene = scenes[i];
        auto engine = makeEngine(scene.columns, scene.rows, scene.bidi);
        engine->feedOutputText(scene.bytes);
        const QSize size = sizeFor(scene.columns, scene.rows);
        QImage software(size, QImage::Format_RGB32);
        ASSERT_TRUE(renderer_->renderInSoftware(*engine, software, {&highlight, 1}, std::nullopt));
        auto target = makeTarget(size);
        ASSERT_EQ(draw(*renderer_, *engine, *target, false, {&highlight, 1}),
                  FrameResult::presented)
            << names[i];
        expectMatches(software, target->toImage().convertToFormat(QImage::Format_RGB32),
                      names[i]);
    }
    auto engine = makeEngine(10, 2);
    QImage translucent(sizeFor(10, 2), QImage::Format_ARGB32);
    EXPECT_FALSE(renderer_->renderInSoftware(*engine, translucent, {}, std::nullopt));
}

// An unchanged engine is skipped; force draws anyway; a skip never forces what follows.
TEST_F(TerminalRendererTest, UnchangedFramesAreSkipped) {
    auto engine = makeEngine(20, 4);
    engine->feedOutputText("hello");
    auto target = makeTarget(sizeFor(20, 4));
    EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);
    EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::unchanged);
    EXPECT_EQ(draw(*renderer_, *engine, *target, true), FrameResult::presented);
    EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::unchanged);
    // A new highlight alone draws, and the same highlight again does not.
    const ViewportHighlight highlight{1, 2, 5, {1, 0, 0, 0.5f}};
    EXPECT_EQ(draw(*renderer_, *engine, *target, false, {&highlight, 1}), FrameResult::presented);
    EXPECT_EQ(draw(*renderer_, *engine, *target, false, {&highlight, 1}), FrameResult::unchanged);
    engine->feedOutputText(" world");
    EXPECT_EQ(draw(*renderer_, *engine, *target, false, {&highlight, 1}), FrameResult::presented);
}

// A frame that cannot be presented says so, and the next frame is drawn in full even though
// the engine has nothing new.
TEST_F(TerminalRendererTest, FailedPresentForcesTheNextFrame) {
    const Scene scene{30, 5, "failed \x1b[31mpresent\x1b[0m then forced"};
    auto engine = makeEngine(scene.columns, scene.rows);
    engine->feedOutputText(scene.bytes);
    const QSize size = sizeFor(scene.columns, scene.rows);

    // A framebuffer without attachments is incomplete: nothing can be drawn into it.
    QOpenGLExtraFunctions& gl = *context_->extraFunctions();
    GLuint incomplete = 0;
    gl.glGenFramebuffers(1, &incomplete);
    EXPECT_EQ(renderer_->render(*engine, {incomplete, size.width(), size.height()}, false, {},
                                std::nullopt),
              FrameResult::failed);
    EXPECT_EQ(renderer_->render(*engine, {0, 0, 0}, false, {}, std::nullopt), FrameResult::failed);
    gl.glDeleteFramebuffers(1, &incomplete);

    auto target = makeTarget(size);
    EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);
    expectMatches(target->toImage(), reference(scene, size), "gl-after-failure");
    EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::unchanged);
}

// However fast frames come, no more than three are in flight and the ring holds three buffers.
TEST_F(TerminalRendererTest, AtMostThreeFramesInFlight) {
    auto engine = makeEngine(80, 24);
    auto target = makeTarget(sizeFor(80, 24));
    for (int i = 0; i < 60; ++i) {
        engine->feedOutputText("line " + std::to_string(i) +
                               " of output that keeps the frames coming\r\n");
        ASSERT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented) << i;
        EXPECT_LE(renderer_->framesInFlight(), TerminalRenderer::ringSize) << i;
    }
    EXPECT_LE(renderer_->mostFramesInFlight(), TerminalRenderer::ringSize);
    EXPECT_EQ(renderer_->bufferMemory(), 3 * TerminalRenderer::minimumBufferBytes);
    renderer_->waitForIdle();
    EXPECT_EQ(renderer_->framesInFlight(), 0);
    renderer_->reset();
    EXPECT_EQ(renderer_->bufferMemory(), 0u);
}

// The ring's buffers start at the minimum and a frame with more quads than that grows the one it
// is given: a screen dense with coloured, underlined text, drawn once the ring holds three short frames'
// buffers and before a short frame again, is right each time, and the buffers then hold at
// least the dense frame's quads.
TEST_F(TerminalRendererTest, AFrameLargerThanTheBuffersGrowsThemAndIsDrawnRight) {
    Scene scene{120, 40, {}};
    auto engine = makeEngine(scene.columns, scene.rows);
    const QSize size = sizeFor(scene.columns, scene.rows);
    auto target = makeTarget(size);
    std::string dense = "\x1b[2J\x1b[H";
    for (int row = 0; row < scene.rows; ++row) {
        for (int column = 0; column < scene.columns; ++column)
            // Underlined: each cell keeps its glyph's quad and its line's, which the cell grid
            // does not draw.
            dense += "\x1b[4;38;5;" + std::to_string((row * 7 + column) % 216 + 16) + ";48;5;" +
                     std::to_string((row + column * 3) % 216 + 16) + "m" +
                     static_cast<char>('!' + (row + column) % 90);
        if (row + 1 < scene.rows) dense += "\r\n";
    }
    const struct {
        const char* name;
        std::string bytes;
    } frames[] = {{"short-1", "$ ls\r\n"},
                  {"short-2", "a b\r\n"},
                  {"short-3", "$ "},
                  {"dense", dense},
                  {"short-again", "\x1b[0m\x1b[2J\x1b[H$ "}};
    for (const auto& frame : frames) {
        scene.bytes += frame.bytes;
        engine->feedOutputText(frame.bytes);
        ASSERT_EQ(draw(*renderer_, *engine, *target, true), FrameResult::presented) << frame.name;
        expectMatches(target->toImage(), reference(scene, size),
                      std::string("gl-ring-growth-") + frame.name);
    }
    const std::size_t denseBytes = static_cast<std::size_t>(scene.columns) * scene.rows * 64;
    EXPECT_GT(denseBytes, TerminalRenderer::minimumBufferBytes);
    EXPECT_GE(renderer_->bufferMemory(), denseBytes + 2 * TerminalRenderer::minimumBufferBytes);
}

// Cell backgrounds are drawn as the reference paints their quads: a row of every 256-colour
// background (and direct colours), wide characters with backgrounds, reverse video with and
// without colours, a block cursor on a coloured cell, a word selected across coloured cells, and
// the same screen after a partial redraw of a coloured row and a scroll.
TEST_F(TerminalRendererTest, CellBackgroundsLookAsTheirQuadsPaint) {
    Scene scene{64, 10, {}};
    for (int colour = 0; colour < 256; ++colour) {
        scene.bytes += "\x1b[48;5;" + std::to_string(colour) + "m" + static_cast<char>('!' + colour % 90);
        if (colour % 64 == 63) scene.bytes += "\x1b[0m\r\n";
    }
    scene.bytes += "\x1b[48;2;1;2;3mrgb\x1b[48;2;254;128;0m rgb \x1b[0m plain\r\n";
    scene.bytes += "\x1b[44m\xe4\xb8\xad\xe6\x96\x87\x1b[0m|\x1b[41;33m\xe5\xad\x97\x1b[0m wide\r\n";
    scene.bytes += "\x1b[7mreverse\x1b[0m \x1b[7;32;45mcoloured\x1b[0m \x1b[7;38;5;200mfg-only\x1b[0m\r\n";
    scene.bytes += "\x1b[46mword \x1b[43mselected\x1b[42m here\x1b[0m";
    scene.bytes += "\x1b[5;3H\x1b[2 q";  // the block cursor on a coloured cell
    // Shared: the selection controller holds the engine weakly.
    std::shared_ptr<TermEngine::TerminalEngine> engine = makeEngine(scene.columns, scene.rows);
    engine->feedOutputText(scene.bytes);
    const QSize size = sizeFor(scene.columns, scene.rows);
    auto target = makeTarget(size);
    const auto expectReference = [&](const std::string& name) {
        ASSERT_NE(draw(*renderer_, *engine, *target), FrameResult::failed) << name;
        const QImage expected =
            referenceFrame(*engine, *renderer_->atlas(), padding, size.width(), size.height());
        expectMatches(target->toImage(), expected, "gl-cell-backgrounds-" + name);
        // The next walk is one of changes again (the reference walked the engine in full).
        ASSERT_EQ(draw(*renderer_, *engine, *target, true), FrameResult::presented) << name;
        expectMatches(target->toImage(), expected, "gl-cell-backgrounds-" + name + "-forced");
    };
    expectReference("screen");

    // Row 7 selected from column 5 to 12, a drag across coloured cells.
    selectByDrag(*engine, scene.columns, size, 7, 5, 12);
    ASSERT_TRUE(engine->hasSelection());
    expectReference("selected");
    engine->clearSelection();

    // Only row 4 changes (a partial frame), then the screen scrolls by two rows.
    engine->feedOutputText("\x1b[5;1H\x1b[48;5;21;38;5;226mchanged\x1b[0m");
    expectReference("partial");
    engine->feedOutputText("\x1b[10;1H\r\n\x1b[45mnew row\r\n\x1b[0m");
    expectReference("scrolled");
}

// The cell grid draws what the quads it holds paint, to within one level of a channel at every
// pixel (the reference blends in floats, the GPU in 8 bits): ASCII and 256-colour rows, italic
// glyphs leaving their cells, wide characters, decorations, faint and reversed text, a block and
// a hollow cursor, a selection over glyphs, a partial redraw and a scroll.
TEST_F(TerminalRendererTest, TheCellGridDrawsWhatItsQuadsPaint) {
    constexpr std::uint16_t columns = 48, rows = 10;
    std::string bytes;
    for (const std::string& row : cellGridRows()) bytes += row + "\r\n";
    bytes += "\x1b[3;10H\x1b[2 q";  // a block cursor on a coloured cell
    std::shared_ptr<TermEngine::TerminalEngine> engine = makeEngine(columns, rows);
    engine->feedOutputText(bytes);
    const QSize size = sizeFor(columns, rows);
    auto target = makeTarget(size);
    const auto expectReference = [&](const std::string& name) {
        ASSERT_EQ(draw(*renderer_, *engine, *target, true), FrameResult::presented) << name;
        EXPECT_GT(renderer_->lastGridGlyphs(), 0u) << name;
        const QImage drawn = target->toImage();
        const QImage expected = referenceFrame(*engine, *renderer_->atlas(), padding, size.width(),
                                               size.height(), {}, renderer_->cursorLook());
        expectMatches(drawn, expected, "gl-cell-grid-" + name);
        EXPECT_EQ(differingPixels(drawn, expected, 1), 0) << name;
    };
    expectReference("screen");

    renderer_->setCursorLook({false, false});  // unfocused: the hollow cursor
    expectReference("hollow-cursor");
    renderer_->setCursorLook({});

    // Row 3 selected from column 2 to 20, across the italic and the wide characters.
    selectByDrag(*engine, columns, size, 3, 2, 20);
    ASSERT_TRUE(engine->hasSelection());
    expectReference("selected");
    engine->clearSelection();

    // Row 1 changes alone (a partial walk), then the screen scrolls by three rows.
    engine->feedOutputText("\x1b[2;1H\x1b[48;5;21;38;5;226mchanged\x1b[0m");
    expectReference("partial");
    engine->feedOutputText("\x1b[10;1H\r\n\x1b[45mnew row\r\n\x1b[0m" + cellGridRows()[2] + "\r\n");
    expectReference("scrolled");
}

// Offscreen images drawn between live frames are right, leave the live ring alone, and the
// live frame after them is drawn (its changes were taken by the offscreen walk).
TEST_F(TerminalRendererTest, OffscreenImagesBetweenLiveFramesAreUncorrupted) {
    Scene scene{40, 6, {}};
    auto engine = makeEngine(scene.columns, scene.rows);
    const QSize size = sizeFor(scene.columns, scene.rows);
    auto target = makeTarget(size);
    for (int i = 0; i < 6; ++i) {
        const std::string chunk = "\x1b[3" + std::to_string(1 + i % 6) + "mframe " +
                                  std::to_string(i) + " \x1b[0mtext\r\n";
        scene.bytes += chunk;
        engine->feedOutputText(chunk);
        ASSERT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);
        const std::size_t ringBytes = renderer_->bufferMemory();
        const QImage image = renderer_->renderImage(*engine, size.width(), size.height());
        EXPECT_EQ(renderer_->bufferMemory(), ringBytes);
        const QImage expected = reference(scene, size);
        expectMatches(image, expected, "gl-offscreen-" + std::to_string(i));
        EXPECT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);
        expectMatches(target->toImage(), expected, "gl-live-" + std::to_string(i));
    }
    EXPECT_TRUE(renderer_->renderImage(*engine, 0, 10).isNull());
    EXPECT_TRUE(renderer_->renderImage(*engine, TerminalRenderer::imageSizeLimit + 1, 10).isNull());
}

// Another pane resetting the shared atlas makes this pane's kept frame stale: a highlight
// change alone must rebuild it rather than paint the stale glyph places.
TEST_F(TerminalRendererTest, FramesOfAnOlderAtlasGenerationAreRebuilt) {
    auto other = TerminalRenderer::make(13, 1);
    ASSERT_EQ(other->atlas(), renderer_->atlas());
    other->setPadding(padding);
    Scene scene{30, 4, "abcdef ghijkl"};
    auto engine = makeEngine(scene.columns, scene.rows);
    engine->feedOutputText(scene.bytes);
    const QSize size = sizeFor(scene.columns, scene.rows);
    auto target = makeTarget(size);
    ASSERT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);

    renderer_->atlas()->withLock([&] { renderer_->atlas()->reset(); });
    auto otherEngine = makeEngine(30, 4);
    otherEngine->feedOutputText("zyxw VUTS 0987 !?%& mnop");
    auto otherTarget = makeTarget(size);
    ASSERT_EQ(draw(*other, *otherEngine, *otherTarget), FrameResult::presented);

    scene.highlights = {{0, 0, 3, {0.2f, 0.8f, 0.2f, 0.5f}}};
    ASSERT_EQ(draw(*renderer_, *engine, *target, false, scene.highlights), FrameResult::presented);
    expectMatches(target->toImage(), reference(scene, size), "gl-after-atlas-reset");
}

TEST_F(TerminalRendererTest, ScreenshotsFollowTheSizeAndTruncationRules) {
    const auto& m = renderer_->metrics();
    const auto expectedRows = static_cast<std::uint32_t>((16384 - 2 * padding.y) / m.cellHeight);
    // A history of 30 rows, captured from an engine tall enough to show it all.
    std::string history;
    for (int i = 0; i < 30; ++i) history += "history row " + std::to_string(i) + "\r\n";
    auto tall = makeEngine(24, 31);
    tall->feedOutputText(history);
    std::int64_t askedRows = 0;
    CaptureSource source(*tall, [&](TermEngine::FrameVisitor& visitor, std::int64_t maxRows) {
        askedRows = maxRows;
        tall->visitFrame(visitor, true);
        return std::optional<TermEngine::CaptureResult>({24, 31, true});
    });
    const auto shot = renderer_->screenshot(source);
    EXPECT_EQ(askedRows, expectedRows);
    EXPECT_EQ(renderer_->screenshotRowLimit(), expectedRows);
    EXPECT_TRUE(shot.truncated);
    const QSize size = sizeFor(24, 31);
    expectMatches(shot.image, reference(Scene(24, 31, history), size), "gl-screenshot");

    // Nothing to capture: no image. Too wide a history: the width stops at the limit.
    CaptureSource nothing(*tall,
                          [](auto&, auto) { return std::optional<TermEngine::CaptureResult>(); });
    EXPECT_TRUE(renderer_->screenshot(nothing).image.isNull());
    CaptureSource wideSource(*tall, [&](TermEngine::FrameVisitor& visitor, std::int64_t) {
        tall->visitFrame(visitor, true);
        return std::optional<TermEngine::CaptureResult>({3000, 2, false});
    });
    const auto wide = renderer_->screenshot(wideSource);
    EXPECT_EQ(wide.image.width(), TerminalRenderer::imageSizeLimit);
    EXPECT_FALSE(wide.truncated);
    // A capture that claims more rows than it was allowed still stays within the image limit.
    CaptureSource tallClaim(*tall, [&](TermEngine::FrameVisitor& visitor, std::int64_t) {
        tall->visitFrame(visitor, true);
        return std::optional<TermEngine::CaptureResult>({24, 70'000, true});
    });
    EXPECT_EQ(renderer_->screenshot(tallClaim).image.height(), TerminalRenderer::imageSizeLimit);
}

// The engine's own capture: a history taller than the row limit keeps the newest rows that fit
// and says older ones were left out; a short one is whole.
TEST_F(TerminalRendererTest, EngineScreenshotsOfLongHistoriesReportTruncation) {
    const std::int64_t limit = renderer_->screenshotRowLimit();
    auto engine = makeEngine(40, 10);
    std::string history;
    for (std::int64_t i = 0; i < limit + 50; ++i) history += "line " + std::to_string(i) + "\r\n";
    engine->feedOutputText(history);
    const auto shot = renderer_->screenshot(*engine);
    ASSERT_FALSE(shot.image.isNull());
    EXPECT_TRUE(shot.truncated);
    EXPECT_LE(shot.image.height(), TerminalRenderer::imageSizeLimit);
    EXPECT_LE(shot.image.width(), TerminalRenderer::imageSizeLimit);

    auto shortEngine = makeEngine(40, 10);
    shortEngine->feedOutputText("one\r\ntwo\r\n");
    const auto whole = renderer_->screenshot(*shortEngine);
    ASSERT_FALSE(whole.image.isNull());
    EXPECT_FALSE(whole.truncated);
}

// While a suggestion shows every call draws; the call that drops it draws once more, then
// unchanged frames are skipped again.
TEST_F(TerminalRendererTest, SuggestionsDrawUntilTheFrameAfterThemIsPresented) {
    auto engine = makeEngine(30, 3);
    engine->feedOutputText("$ ls");
    auto target = makeTarget(sizeFor(30, 3));
    ASSERT_EQ(draw(*renderer_, *engine, *target), FrameResult::presented);
    ASSERT_EQ(renderer_->cursorPosition(), (TerminalCursorPosition{4, 0}));
    bool current = true;
    const ViewportSuggestion suggestion{" -la", {4, 0}, "id", [&] { return current; }};
    const auto withSuggestion = [&] {
        return renderer_->render(*engine, {target->handle(), target->width(), target->height()},
                                 false, {}, suggestion);
    };
    EXPECT_EQ(withSuggestion(), FrameResult::presented);
    EXPECT_TRUE(renderer_->presentedSuggestion());
    EXPECT_EQ(withSuggestion(), FrameResult::presented);
    current = false;
    EXPECT_EQ(withSuggestion(), FrameResult::presented);
    EXPECT_FALSE(renderer_->presentedSuggestion());
    EXPECT_EQ(withSuggestion(), FrameResult::unchanged);
}

// The text highlighter sees the frame's text and its highlights are drawn after the caller's.
TEST_F(TerminalRendererTest, DecorationHighlightsComeFromTheFramesText) {
    Scene scene(30, 3, "error: something failed");
    auto engine = makeEngine(scene.columns, scene.rows);
    engine->feedOutputText(scene.bytes);
    std::u16string seen;
    renderer_->setTextHighlighter([&](const TerminalTextSnapshot& text) {
        seen = text.string(text.lineRange(0)).value_or(u"");
        return std::vector<ViewportHighlight>{{0, 0, 5, {1, 0.2f, 0.2f, 0.6f}}};
    });
    const QSize size = sizeFor(scene.columns, scene.rows);
    auto target = makeTarget(size);
    const ViewportHighlight caller{1, 2, 4, {0.2f, 0.2f, 1, 0.6f}};
    ASSERT_EQ(draw(*renderer_, *engine, *target, false, {&caller, 1}), FrameResult::presented);
    EXPECT_EQ(QString::fromStdU16String(seen).trimmed().toStdString(), "error: something failed");
    scene.highlights = {caller, {0, 0, 5, {1, 0.2f, 0.2f, 0.6f}}};
    expectMatches(target->toImage(), reference(scene, size), "gl-decorations");
    // Without capture the renderer offers no text of its own.
    EXPECT_FALSE(renderer_->accessibilitySnapshot());
}

// A frame without quads still clears the whole target to the background colour.
TEST_F(TerminalRendererTest, AnEmptyFrameClearsTheTarget) {
    const QSize size = sizeFor(20, 3);
    auto target = makeTarget(size);
    auto busy = makeEngine(20, 3);
    busy->feedOutputText("\x1b[41mred background everywhere");
    auto other = TerminalRenderer::make(13, 1);
    ASSERT_EQ(draw(*other, *busy, *target), FrameResult::presented);

    auto empty = makeEngine(20, 3);
    empty->feedOutputText("\x1b[?25l");  // no cursor either
    ASSERT_EQ(draw(*renderer_, *empty, *target), FrameResult::presented);
    const QImage image = target->toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb corner = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), corner) << x << "," << y;
}

TEST_F(TerminalRendererTest, GridSizeFitsThePixelSize) {
    GlyphAtlas::Metrics metrics;
    metrics.cellWidth = 5;
    metrics.cellHeight = 10;
    const struct {
        double width, height;
        TerminalRenderer::GridSize grid;
    } cases[] = {
        {20, 20, {1, 1}},            // smaller than the padding
        {6000, 30, {1000, 1}},       // the column cap
        {2032, 10'024, {400, 500}},  // 2032 - 32 = 2000 pixels; the row cap
        {-5, 1e30, {1, 500}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalRenderer::gridSize(c.width, c.height, metrics,
                                             TerminalRenderer::defaultPadding),
                  c.grid)
            << c.width << "x" << c.height;
}

TEST_F(TerminalRendererTest, FontChangesShareAtlasesThroughTheContext) {
    const auto atlas = renderer_->atlas();
    renderer_->setFont(std::nullopt, true, 13, 1);
    EXPECT_EQ(renderer_->atlas(), atlas);
    renderer_->setFont(std::nullopt, true, 13, 2);
    EXPECT_NE(renderer_->atlas(), atlas);
    EXPECT_EQ(renderer_->atlas(), RenderContext::shared()->atlas(std::nullopt, true, 13, 2));
}

}  // namespace
}  // namespace TermRender
