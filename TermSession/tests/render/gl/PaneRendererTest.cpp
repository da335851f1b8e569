#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

#include "TermEngine/search/TerminalSearch.h"
#include "TermRender/gl/RenderContext.h"
#include "TermRender/gl/SharedGLContext.h"
#include "TermRender/pane/FirstFramesAhead.h"
#include "TermRender/pane/PaneRenderer.h"
#include "TermRender/tests/gl/GLFixture.h"
#include "TermSession/tests/render/EngineScenes.h"

namespace TermRender {
namespace {

using namespace TermRender::Testing;
using namespace TermSession::Testing;
using FrameResult = PaneRenderer::FrameResult;

constexpr Float2 padding{6, 4};

// The smallest view: a widget that paints from its pane renderer.
class PaneWidget : public QWidget {
  public:
    PaneWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }
    ~PaneWidget() override { pane.reset(); }
    // What the widget shows: its paint, not a new frame.
    QImage shown() { return grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<PaneRenderer> pane;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        pane->paint(painter, event->region());
    }
};

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class PaneRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        scene_ = std::make_unique<Scene>(
            40, 6, "pane \x1b[1mrenderer\x1b[0m\r\n\x1b[32mgreen\x1b[0m line");
        engine_ = makeEngine(scene_->columns, scene_->rows);
        engine_->feedOutputText(scene_->bytes);
        auto renderer = PaneRenderer::makeRenderer(13, 1);
        renderer->setPadding(padding);
        const auto& m = renderer->metrics();
        size_ = QSize(static_cast<int>(2 * padding.x + scene_->columns * m.cellWidth),
                      static_cast<int>(2 * padding.y + scene_->rows * m.cellHeight));
        widget_ = std::make_unique<PaneWidget>();
        widget_->pane = std::make_unique<PaneRenderer>(*widget_, engine_, std::move(renderer));
        widget_->resize(size_);
        widget_->show();
        ASSERT_TRUE(waitFor([&] { return widget_->pane->drawnFrameCount() > 0; }))
            << "the widget never painted";
    }
    void TearDown() override { widget_.reset(); }

    PaneRenderer& pane() { return *widget_->pane; }
    // Queues a pass and waits for its completion.
    PaneRenderer::FrameOutcome pass(bool force = false,
                                    std::vector<ViewportHighlight> highlights = {}) {
        std::optional<PaneRenderer::FrameOutcome> outcome;
        pane().render(force, std::move(highlights), std::nullopt,
                      [&](const auto& o) { outcome = o; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(PaneRenderer::FrameOutcome{});
    }
    QImage reference() {
        return referenceImage(*pane().renderer().atlas(), *scene_, padding, size_.width(),
                              size_.height());
    }

    std::unique_ptr<Scene> scene_;
    std::shared_ptr<TermEngine::TerminalEngine> engine_;
    QSize size_;
    std::unique_ptr<PaneWidget> widget_;
};

TEST_F(PaneRendererTest, PassesDrawIntoTheWidgetAndReportBack) {
    int cursorReports = 0;
    std::optional<TerminalCursorPosition> cursor;
    pane().onCursorPosition = [&](const auto& position) {
        ++cursorReports;
        cursor = position;
    };
    engine_->feedOutputText("!");
    scene_->bytes += "!";
    EXPECT_EQ(pass().result, FrameResult::presented);
    EXPECT_EQ(cursorReports, 1);
    EXPECT_EQ(cursor, (TerminalCursorPosition{11, 1}));
    expectMatches(widget_->shown(), reference(), "pane-widget");

    // Nothing new: the pass draws nothing and reports no cursor.
    EXPECT_EQ(pass().result, FrameResult::unchanged);
    EXPECT_EQ(cursorReports, 1);
    EXPECT_EQ(pass(true).result, FrameResult::presented);
}

// The pane's search tints its matches on screen and nothing else: a search of another engine, or
// one whose matches lie in the scrollback above the viewport, draws nothing and never fails the
// frame; clearing the search brings the plain frame back.
TEST_F(PaneRendererTest, AViewportSearchHighlightsOnlyItsOwnVisibleMatches) {
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    const QImage plain = widget_->shown();

    std::shared_ptr<TermEngine::TerminalEngine> other = makeEngine(40, 6);
    other->feedOutputText("pane pane pane");
    std::shared_ptr<TermEngine::TerminalSearch> foreign = other->makeSearch();
    foreign->setQuery("pane");
    ASSERT_FALSE(foreign->viewportSpans().empty());
    pane().setViewportSearch(foreign);
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    EXPECT_EQ(widget_->shown(), plain) << "a foreign search drew highlights";

    std::shared_ptr<TermEngine::TerminalSearch> own = engine_->makeSearch();
    own->setQuery("green");
    pane().setViewportSearch(own);
    EXPECT_EQ(pass().result, FrameResult::presented);  // new highlights draw without force
    const QImage searched = widget_->shown();
    EXPECT_NE(searched, plain);
    // Row 1 holds the match; row 0 is untouched.
    const int rowHeight = static_cast<int>(pane().geometry().metrics.cellHeight);
    const int top = static_cast<int>(padding.y);
    EXPECT_EQ(searched.copy(0, top, searched.width(), rowHeight),
              plain.copy(0, top, plain.width(), rowHeight));
    EXPECT_NE(searched.copy(0, top + rowHeight, searched.width(), rowHeight),
              plain.copy(0, top + rowHeight, plain.width(), rowHeight));

    // The match scrolled off the top into the scrollback: no highlight left on screen.
    engine_->feedOutputText("\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6");
    EXPECT_EQ(pass().result, FrameResult::presented);
    EXPECT_TRUE(own->viewportSpans().empty());
    pane().setViewportSearch(nullptr);
    const QImage scrolled = widget_->shown();
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    EXPECT_EQ(widget_->shown(), scrolled);
}

// Without shell integration no command owns the top row: presented frames carry no sticky
// command, and passes that draw nothing never do.
TEST_F(PaneRendererTest, OutcomesCarryTheStickyCommandOnlyForPresentedFrames) {
    const auto drawn = pass(true);
    EXPECT_EQ(drawn.result, FrameResult::presented);
    EXPECT_EQ(drawn.stickyCommand, engine_->stickyCommand());
    const auto unchanged = pass();
    EXPECT_EQ(unchanged.result, FrameResult::unchanged);
    EXPECT_FALSE(unchanged.stickyCommand.has_value());
}

// Requests made before the widget paints join one pass; every completion hears its outcome.
TEST_F(PaneRendererTest, RequestsWhileAPassIsPendingJoinIt) {
    std::vector<PaneRenderer::FrameOutcome> outcomes;
    const std::uint64_t framesBefore = pane().drawnFrameCount();
    pane().render(false, {}, std::nullopt, [&](const auto& o) { outcomes.push_back(o); });
    EXPECT_TRUE(pane().passPending());
    pane().render(true, {}, std::nullopt, [&](const auto& o) { outcomes.push_back(o); });
    EXPECT_TRUE(outcomes.empty()) << "a pass ran within render()";
    ASSERT_TRUE(waitFor([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(pane().drawnFrameCount(), framesBefore + 1);
    // The joined pass was forced, though the engine had nothing new.
    EXPECT_EQ(outcomes[0].result, FrameResult::presented);
    EXPECT_EQ(outcomes[1], outcomes[0]);
    EXPECT_FALSE(pane().passPending());
}

// A frame's text reaches accessibility only when no output was excluded while its pass ran.
TEST_F(PaneRendererTest, TextOfAPassIsDroppedWhenTheOutputMaskChanged) {
    std::uint64_t revision = 7;
    pane().outputMaskRevision = [&] { return revision; };
    std::vector<TerminalTextSnapshot> texts;
    pane().onAccessibilityText = [&](const auto& text) { texts.push_back(text); };
    int cursorReports = 0;
    pane().onCursorPosition = [&](const auto&) { ++cursorReports; };
    pane().captureAccessibilityText();

    // Capture turned on rebuilds every row at the next walk; the view forces one.
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    ASSERT_EQ(texts.size(), 1u);
    const auto first = texts[0].string(texts[0].lineRange(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(QString::fromStdU16String(*first).trimmed().toStdString(), "pane renderer");

    // The highlighter runs within the pass: excluding output there stands for an exclusion that
    // lands while the pass runs.
    pane().setTextHighlighter([&](const TerminalTextSnapshot&) {
        ++revision;
        return std::vector<ViewportHighlight>{};
    });
    engine_->feedOutputText("\r\nsecret output");
    EXPECT_EQ(pass().result, FrameResult::presented);
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_EQ(cursorReports, 2);
}

// Hiding the pane fails the pending pass (nothing was shown) and forces the next one.
TEST_F(PaneRendererTest, ReleasingDrawablesFailsThePendingPassAndForcesTheNext) {
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    std::optional<PaneRenderer::FrameOutcome> pending;
    pane().render(false, {}, std::nullopt, [&](const auto& o) { pending = o; });
    pane().releaseDrawables();
    EXPECT_FALSE(pane().passPending());
    EXPECT_EQ(pane().renderer().bufferMemory(), 0u);
    // A hidden pane keeps no framebuffer, image or context of its own.
    EXPECT_FALSE(pane().holdsDrawables());
    ASSERT_TRUE(waitFor([&] { return pending.has_value(); }));
    EXPECT_EQ(pending->result, FrameResult::failed);
    // The next pass draws in full though the engine has nothing new.
    EXPECT_EQ(pass().result, FrameResult::presented);
    EXPECT_TRUE(pane().holdsDrawables());
    EXPECT_EQ(pane().renderer().lastRedrawnRows(), size_.height());
    expectMatches(widget_->shown(), reference(), "pane-after-release");
}

TEST_F(PaneRendererTest, OffscreenImagesDoNotDisturbLiveFrames) {
    for (int i = 0; i < 4; ++i) {
        const std::string more = "\r\nmore " + std::to_string(i);
        engine_->feedOutputText(more);
        scene_->bytes += more;
        pane().render(false, {}, std::nullopt, {});
        expectMatches(pane().renderImage(size_.width(), size_.height()), reference(),
                      "pane-offscreen-" + std::to_string(i));
        EXPECT_EQ(pass().result, FrameResult::presented);
    }
    expectMatches(widget_->shown(), reference(), "pane-after-offscreen");
}

// Output that scrolls moves the kept pixels, in the framebuffer and in the image the widget
// paints from, and reads back only the rows drawn: the widget still shows the whole frame.
TEST_F(PaneRendererTest, AScrollMovesTheKeptImageAndShowsTheWholeFrame) {
    EXPECT_EQ(pass(true).result, FrameResult::presented);
    int moved = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string more = "\r\nscrolled \x1b[33mline\x1b[0m " + std::to_string(i);
        engine_->feedOutputText(more);
        scene_->bytes += more;
        ASSERT_EQ(pass().result, FrameResult::presented);
        if (pane().renderer().lastMove()) {
            ++moved;
            EXPECT_FALSE(pane().renderer().lastRedrawRegion().full());
        }
        expectMatches(widget_->shown(), reference(), "pane-scroll-" + std::to_string(i));
    }
    // Once the screen is full, every line scrolls it.
    EXPECT_GE(moved, 4);
}

TEST_F(PaneRendererTest, GeometryFollowsScaleFontAndPadding) {
    const auto atlas = pane().renderer().atlas();
    const PaneRenderer::Geometry geometry = pane().update(1, {10, 20});
    EXPECT_EQ(pane().renderer().atlas(), atlas);
    EXPECT_EQ(geometry.padding, (Float2{10, 20}));
    EXPECT_EQ(geometry.metrics, atlas->metrics());
    const PaneRenderer::Geometry larger = pane().setFontSize(20);
    EXPECT_GT(larger.metrics.cellHeight, geometry.metrics.cellHeight);
    EXPECT_EQ(pane().geometry(), larger);
    EXPECT_NE(pane().update(2, {10, 20}).metrics, larger.metrics);
}

// A pane that draws while the process's GL context is still being made shows a frame drawn on
// the CPU; once the context is made (its first frames drawn ahead on the worker) the pane's first
// GL frame shows the same picture, and the next frame, a key's echo redrawing one row, draws over
// it as a full frame would.
TEST(PaneRendererSwitchTest, TheFirstGLFrameShowsWhatTheCPUFrameShowed) {
    ensureApplication();
    const auto render = RenderContext::shared();
    ASSERT_TRUE(render) << "the renderer's shaders are missing";
    std::atomic<bool> mayFinish{false};
    std::atomic<bool> drawnAhead{false};
    SharedGLContext shared([&] {
        while (!mayFinish) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        drawnAhead = drawFirstFramesAhead(render, 13, 1);
    });
    render->drawIn(&shared);
    struct Undo {
        std::function<void()> run;
        ~Undo() { run(); }
    } undo{[&] {
        mayFinish = true;
        render->drawIn(nullptr);
    }};

    Scene scene(40, 6, "first \x1b[1mframes\x1b[0m\r\n\x1b[32mgreen\x1b[0m line");
    const std::shared_ptr<TermEngine::TerminalEngine> engine =
        makeEngine(scene.columns, scene.rows);
    engine->feedOutputText(scene.bytes);
    auto renderer = PaneRenderer::makeRenderer(13, 1);
    renderer->setPadding(padding);
    const auto& metrics = renderer->metrics();
    const QSize size(static_cast<int>(2 * padding.x + scene.columns * metrics.cellWidth),
                     static_cast<int>(2 * padding.y + scene.rows * metrics.cellHeight));
    PaneWidget widget;
    widget.pane = std::make_unique<PaneRenderer>(widget, engine, std::move(renderer));
    PaneRenderer& pane = *widget.pane;
    bool failed = false;
    pane.initializeWhenReady([&] { failed = true; });
    widget.resize(size);
    widget.show();
    const auto reference = [&] {
        return referenceImage(*pane.renderer().atlas(), scene, padding, size.width(),
                              size.height());
    };
    ASSERT_TRUE(waitFor([&] { return pane.drawnFrameCount() > 0; })) << "the widget never painted";
    ASSERT_TRUE(render->commonContextPending()) << "the context was made before the first frame";
    const QImage onTheCPU = widget.shown();
    expectMatches(onTheCPU, reference(), "pane-first-frame-on-the-cpu");

    const std::uint64_t framesOnTheCPU = pane.drawnFrameCount();
    mayFinish = true;
    ASSERT_TRUE(waitFor([&] {
        return !render->commonContextPending() && pane.drawnFrameCount() > framesOnTheCPU;
    })) << "no GL frame followed the context";
    EXPECT_TRUE(drawnAhead) << "the first frames were not drawn ahead";
    EXPECT_FALSE(failed);
    // The frame the context brought was drawn by GL, in full.
    EXPECT_EQ(pane.renderer().lastRedrawnRows(), size.height());
    expectMatches(widget.shown(), onTheCPU, "pane-first-gl-frame");

    engine->feedOutputText("!");
    scene.bytes += "!";
    std::optional<PaneRenderer::FrameOutcome> echo;
    pane.render(false, {}, std::nullopt, [&](const auto& outcome) { echo = outcome; });
    ASSERT_TRUE(waitFor([&] { return echo.has_value(); }));
    EXPECT_EQ(echo->result, FrameResult::presented);
    EXPECT_LT(pane.renderer().lastRedrawnRows(), size.height()) << "the echo was drawn in full";
    expectMatches(widget.shown(), reference(), "pane-echo-after-the-switch");
    widget.pane.reset();
}

}  // namespace
}  // namespace TermRender
