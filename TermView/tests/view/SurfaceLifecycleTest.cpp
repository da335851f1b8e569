#include <QDir>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMimeData>
#include <QtTest/QTest>

#include "TermSession/session/RenderFlag.h"
#include "TermView/tests/support/ViewTestSupport.h"

// The surface view's frame tick, visibility, drawing resources, grid, font, drops and notices,
// on a real (virtual) X server with a drawing the test completes.
namespace TermView::Testing {
namespace {

using TermView::TerminalSurfaceView;

using SurfaceLifecycleTest = HostedSurfaceTest;

TEST_F(SurfaceLifecycleTest, AViewOutsideAWindowDrawsNothingAndHasNoTick) {
    EXPECT_FALSE(view->isFrameTickRunning());
    EXPECT_TRUE(view->forceFrame());
    session->needsRender().signal();
    processEvents();
    EXPECT_EQ(record->renders, 0);
}

TEST_F(SurfaceLifecycleTest, IdleTicksPauseTheTickAndOutputFromAnyThreadWakesIt) {
    show();
    record->automatic = false;
    view->setForceFrame(true);  // also resumes the tick
    view->renderTick();         // a forced frame, which stays in flight
    ASSERT_EQ(record->pending.size(), 1u);
    const int drawn = record->renders;
    session->needsRender().signal();
    view->renderTick();  // in flight: nothing drawn, not idle
    EXPECT_EQ(record->renders, drawn);
    FakeDrawing::completeAll(*record);
    record->automatic = true;
    view->renderTick();  // the raised flag draws
    EXPECT_EQ(record->renders, drawn + 1);
    for (int tick = 0; tick < TerminalSurfaceView::idleTicksBeforePause - 1; ++tick)
        view->renderTick();
    EXPECT_TRUE(view->isFrameTickRunning());
    view->renderTick();
    EXPECT_FALSE(view->isFrameTickRunning());

    std::thread([&] {
        session->feed(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("out"), 3));
    }).join();
    ASSERT_TRUE(eventuallyInQt([&] { return view->isFrameTickRunning(); }));
    ASSERT_TRUE(eventuallyInQt([&] { return record->renders >= drawn + 2; }));
}

// Output (a key's echo) that arrives while a pass is in flight is drawn as soon as the pass
// completes, when the pacing allows, without waiting for the next tick.
TEST_F(SurfaceLifecycleTest, OutputDuringAPassIsDrawnWhenThePassCompletes) {
    show();
    record->automatic = false;
    view->setForceFrame(true);
    view->renderTick();
    ASSERT_EQ(record->pending.size(), 1u);
    const int drawn = record->renders;
    // The pass outlasts the pacing interval; nothing else is drawn meanwhile.
    eventuallyInQt([] { return false; }, 50ms);
    EXPECT_EQ(record->renders, drawn);
    session->needsRender().signal();
    FakeDrawing::completeAll(*record);
    EXPECT_EQ(record->renders, drawn + 1);
    EXPECT_FALSE(session->needsRender().isRaised());
    FakeDrawing::completeAll(*record);
    record->automatic = true;
}

// Output that overtakes every pass: `unpaced` frames, then `paced` more; answers the times
// those were asked for.
std::vector<std::chrono::steady_clock::time_point> flood(
    FakeDrawing::Record& record, TermSession::StreamTerminalSession& session, int paced,
    int unpaced = TerminalSurfaceView::floodFrameCount) {
    const auto overtakeTheNextPass = [&] {
        EXPECT_TRUE(eventuallyInQt([&] { return !record.pending.empty(); }));
        session.needsRender().signal();
        FakeDrawing::completeAll(record);
    };
    session.needsRender().signal();
    for (int frame = 0; frame < unpaced; ++frame) overtakeTheNextPass();
    const std::size_t firstPaced = record.requestedAt.size();
    for (int frame = 0; frame < paced; ++frame) overtakeTheNextPass();
    return {record.requestedAt.begin() + static_cast<std::ptrdiff_t>(firstPaced),
            record.requestedAt.end()};
}

// A timer may fire a little early: every interval is at least nine tenths of the pace's.
void expectSpacedBy(const std::vector<std::chrono::steady_clock::time_point>& requested,
                    std::int64_t milliseconds) {
    const auto least = std::chrono::milliseconds(milliseconds * 9 / 10);
    for (std::size_t frame = 1; frame < requested.size(); ++frame)
        EXPECT_GE(requested[frame] - requested[frame - 1], least) << "frame " << frame;
}

// A pane whose output overtakes frame after frame is drawn at the flood's pace, not the
// display's; a key typed into it is still echoed in the frame that follows at once, and the
// output it shows last is drawn once it stops.
TEST_F(SurfaceLifecycleTest, AFloodIsPacedWithoutHoldingBackAnEchoOrItsLastOutput) {
    show();
    record->automatic = false;
    // The display's own pace is at most half the flood's.
    expectSpacedBy(flood(*record, *session, 6), 1000 / TerminalSurfaceView::floodFramesPerSecond);

    ASSERT_TRUE(eventuallyInQt([&] { return !record->pending.empty(); }));
    QTest::keyClick(view, Qt::Key_A);
    session->needsRender().signal();
    FakeDrawing::completeAll(*record);
    EXPECT_EQ(record->pending.size(), 1u) << "the echo waited for the flood's pace";

    // Past the echo's exemption, the flood stops with output the last pass did not show.
    eventuallyInQt([] { return false; },
                   std::chrono::milliseconds(TerminalSurfaceView::echoPacingExemption + 20));
    session->needsRender().signal();
    FakeDrawing::completeAll(*record);
    ASSERT_TRUE(eventuallyInQt([&] { return !record->pending.empty(); }));
    FakeDrawing::completeAll(*record);
    EXPECT_FALSE(session->needsRender().isRaised());
    const int drawn = record->renders;
    eventuallyInQt([] { return false; }, 100ms);
    EXPECT_EQ(record->renders, drawn);
    record->automatic = true;
}

// A pass short enough to end before the reader's next piece of a flood does not end the flood
// when that piece comes at once: its frame keeps the flood's pace. A pause of the gap ends it,
// with or without output after it.
TEST_F(SurfaceLifecycleTest, AFloodOutlivesAPassThatOutranItsNextPieceButNotAPause) {
    show();
    record->automatic = false;
    const auto passWithNothingNew = [&] {
        EXPECT_TRUE(eventuallyInQt([&] { return !record->pending.empty(); }));
        FakeDrawing::completeAll(*record);
    };
    flood(*record, *session, 1);
    passWithNothingNew();
    EXPECT_TRUE(view->flooding());
    const std::size_t before = record->requestedAt.size();
    session->needsRender().signal();  // the next piece, at once
    ASSERT_TRUE(eventuallyInQt([&] { return record->requestedAt.size() > before; }));
    EXPECT_TRUE(view->flooding()) << "the flood ended with a pass that outran its next piece";
    expectSpacedBy({record->requestedAt[before - 1], record->requestedAt[before]},
                   1000 / TerminalSurfaceView::floodFramesPerSecond);

    passWithNothingNew();
    eventuallyInQt([] { return false; }, TerminalSurfaceView::floodPieceGap + 10ms);
    EXPECT_FALSE(view->flooding()) << "a pause did not end the flood";
    session->needsRender().signal();  // output after the pause is drawn at the display's pace
    ASSERT_TRUE(eventuallyInQt([&] { return !record->pending.empty(); }));
    EXPECT_FALSE(view->flooding());
    passWithNothingNew();
    record->automatic = true;
}

// Passes that hold the main thread long (a software rasteriser's) are drawn further apart, so
// a flood's drawing keeps to a share of the time, down to the slowest pace.
TEST(SurfaceFloodPacing, APassIsFollowedByItsSpacingTimesItsLengthWithinTheFloodsPaces) {
    using namespace std::chrono_literals;
    const std::int64_t fastest = 1000 / TerminalSurfaceView::floodFramesPerSecond;
    const std::int64_t slowest = 1000 / TerminalSurfaceView::floodSlowestFramesPerSecond;
    const std::int64_t spacing = TerminalSurfaceView::floodPassSpacing;
    const struct {
        std::chrono::microseconds pass;
        std::int64_t interval;
    } cases[] = {
        {0us, fastest},
        {std::chrono::microseconds(fastest * 1000 / spacing), fastest},
        {12ms, 12 * spacing},
        {std::chrono::microseconds(slowest * 1000 / spacing), slowest},
        {std::chrono::microseconds(slowest * 2000 / spacing), slowest},
        {2s, slowest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalSurfaceView::floodFrameInterval(c.pass), c.interval)
            << c.pass.count() << " us";
}

TEST_F(SurfaceLifecycleTest, AFloodOfLongPassesIsDrawnAtTheSpacingOfItsPasses) {
    show();
    record->automatic = false;
    record->passTime = std::chrono::milliseconds(16);
    expectSpacedBy(flood(*record, *session, 4),
                   TerminalSurfaceView::floodFrameInterval(record->passTime));
    record->passTime = {};
    FakeDrawing::completeAll(*record);
    record->automatic = true;
}

// A pass that alone holds the main thread for the flood's budget makes the next frame wait,
// without the frames in a row that short passes take to count as a flood.
TEST_F(SurfaceLifecycleTest, AFloodIsPacedFromItsFirstOvertakenPassWhenThatPassIsLong) {
    show();
    record->automatic = false;
    record->passTime = TerminalSurfaceView::floodPassBudget;
    expectSpacedBy(flood(*record, *session, 3, 1),
                   TerminalSurfaceView::floodFrameInterval(record->passTime));
    record->passTime = {};
    FakeDrawing::completeAll(*record);
    record->automatic = true;
}

TEST_F(SurfaceLifecycleTest, AHiddenViewPausesAndReleasesItsDrawingOnlyAfterTheDelay) {
    TerminalSurfaceView::gpuReleaseDelay = 2.0;
    show();
    const QSize fullSize = view->drawableSize();
    EXPECT_GT(fullSize.width(), 1);

    // Shown again before the delay: nothing is released.
    window->hide();
    processEvents();
    EXPECT_FALSE(view->isFrameTickRunning());
    window->show();
    ASSERT_TRUE(eventuallyInQt([&] { return view->isSurfaceVisible(); }));
    eventuallyInQt([] { return false; }, 2500ms);
    EXPECT_EQ(record->releases, 0);

    TerminalSurfaceView::gpuReleaseDelay = 0.3;
    window->hide();
    ASSERT_TRUE(eventuallyInQt([&] { return view->isGPUReleased(); }, 3s));
    EXPECT_EQ(record->releases, 1);
    EXPECT_EQ(view->drawableSize(), QSize(1, 1));

    const int forcedBefore = record->forced;
    window->show();
    ASSERT_TRUE(eventuallyInQt([&] { return !view->isGPUReleased(); }));
    EXPECT_EQ(view->drawableSize(), fullSize);
    ASSERT_TRUE(eventuallyInQt([&] { return record->forced > forcedBefore; }));
    TerminalSurfaceView::gpuReleaseDelay = 3.0;
}

TEST_F(SurfaceLifecycleTest, TheGridFollowsTheSizeWithinItsLimits) {
    int willResize = 0;
    view->onTerminalGridWillResize = [&] { ++willResize; };
    show();
    const double scale = view->devicePixelRatioF();
    const auto expected =
        TerminalSurfaceView::gridFor(view->width() * scale, view->height() * scale, view->geo());
    EXPECT_EQ(view->grid(), expected);
    EXPECT_EQ(session->engine()->viewportLines().size(), expected.rows);
    const int calls = willResize;

    // A size change that keeps the grid forces a frame but resizes nothing.
    const int forced = record->forced;
    const auto before = view->grid();
    window->resize(window->width() + 1, window->height());
    ASSERT_TRUE(eventuallyInQt([&] { return record->forced > forced; }));
    EXPECT_EQ(view->grid(), before);
    EXPECT_EQ(willResize, calls);

    TermView::PaneGeometry geometry;
    geometry.metrics.cellWidth = 8;
    geometry.metrics.cellHeight = 16;
    geometry.paddingX = 28;
    geometry.paddingY = 20;
    EXPECT_EQ(TerminalSurfaceView::gridFor(1100 * 8 + 56, 400, geometry).cols, 1000);
    EXPECT_EQ(TerminalSurfaceView::gridFor(8 + 55, 400, geometry).cols, 1);
    EXPECT_EQ(TerminalSurfaceView::gridFor(800, 16 * 600 + 40, geometry).rows, 500);
    EXPECT_EQ(TerminalSurfaceView::gridFor(80 * 8 + 56, 24 * 16 + 40, geometry),
              (TerminalSurfaceView::GridSize{80, 24}));
}

TEST_F(SurfaceLifecycleTest, FontSizesAreRoundedAndClamped) {
    show();
    struct Case {
        double asked;
        double got;
    };
    for (const Case c : {Case{7.4, 8}, Case{12.5, 13}, Case{50, 40}, Case{20.49, 20}}) {
        view->setFontSize(c.asked);
        EXPECT_EQ(view->fontPointSize(), c.got) << c.asked;
    }
    const auto grid = view->grid();
    view->setFontSize(20);  // unchanged: nothing happens
    EXPECT_EQ(view->grid(), grid);
    view->setFontSize(8);
    EXPECT_GT(view->grid().cols, grid.cols);
}

TEST_F(SurfaceLifecycleTest, DroppedFilesAreTypedQuotedAndOtherLinksRefused) {
    show();
    const QString home = QDir::homePath();
    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/my file.txt"), QUrl::fromLocalFile(home)};
    EXPECT_EQ(TerminalSurfaceView::insertFileURLs(files), "'/tmp/my file.txt' ~ ");

    QMimeData web;
    web.setUrls({QUrl("https://example.com/")});
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData dropped;
    dropped.setUrls(files);
    QDragEnterEvent entered(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &entered);
    EXPECT_TRUE(entered.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    host.take();
    QCoreApplication::sendEvent(view, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(host.take(), "'/tmp/my file.txt' ~ ");

    view->userInputGate = [] { return false; };
    QDropEvent gated(QPointF(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &gated);
    EXPECT_FALSE(gated.isAccepted());
    EXPECT_EQ(host.take(), "");
}

TEST_F(SurfaceLifecycleTest, FailuresInOneBatchShowOneNoticeAndLongToastsAreCut) {
    show();
    host.accept = false;
    std::thread([&] {
        session->insertText("a");
        session->insertText("b");
    }).join();
    ASSERT_TRUE(eventuallyInQt([&] { return view->noticeLabel()->isVisible(); }));
    EXPECT_EQ(
        view->noticeLabel()->text().trimmed(),
        "Input not sent: the terminal is closed or its input queue is full. Try a smaller paste.");
    EXPECT_LE(view->noticeLabel()->width(), view->width() - 24);
    EXPECT_EQ(view->noticeLabel()->x(), 12);
}

TEST_F(SurfaceLifecycleTest, AFailedForcedFrameIsForcedAgain) {
    show();
    record->present = false;
    view->setForceFrame(true);
    view->renderTick();
    EXPECT_TRUE(view->forceFrame());
    record->present = true;
    view->renderTick();
    EXPECT_FALSE(view->forceFrame());
}

TEST(SurfaceConstructionTest, AMissingRendererFailsConstructionWithItsSentence) {
    application();
    StreamHost host;
    try {
        TerminalSurfaceView view(host.session(), std::unique_ptr<TermView::PaneDrawing>{});
        FAIL() << "constructed without a renderer";
    } catch (const TerminalSurfaceView::Failure& failure) {
        EXPECT_EQ(failure.failureCase(), TerminalSurfaceView::Failure::Case::rendererUnavailable);
        EXPECT_EQ(failure.message(), "OpenGL is unavailable");
    }
}

}  // namespace
}  // namespace TermView::Testing
