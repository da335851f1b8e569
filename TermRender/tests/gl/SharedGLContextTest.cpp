#include "TermRender/gl/SharedGLContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "TermRender/gl/RenderContext.h"
#include "TermRender/pane/FirstFramesAhead.h"
#include "TermRender/pane/PaneFramebuffer.h"
#include "TermRender/tests/gl/GLFixture.h"

namespace TermRender {
namespace {

using Testing::ensureApplication;

// The context made beside the GUI thread belongs to the GUI thread with its share group, is one
// panes draw in (not a context of their own), and their frames reach the image; the render
// context hands it to the panes while it is given, and Qt's global share context afterwards.
TEST(SharedGLContextTest, PanesDrawInTheContextMadeOffTheGuiThread) {
    ensureApplication();
    const auto render = RenderContext::shared();
    ASSERT_TRUE(render) << "the renderer's shaders are missing";
    SharedGLContext shared;
    render->drawIn(&shared);
    QOpenGLContext* context = render->commonContext();
    ASSERT_TRUE(context) << "no context was made";
    EXPECT_EQ(context, shared.context()) << "asked again, it made another";
    QThread* gui = QCoreApplication::instance()->thread();
    EXPECT_EQ(context->thread(), gui);
    EXPECT_EQ(context->shareGroup()->thread(), gui);

    auto framebuffer = PaneFramebuffer::make(context);
    ASSERT_TRUE(framebuffer);
    EXPECT_FALSE(framebuffer->ownsContext());
    ASSERT_TRUE(framebuffer->makeCurrent());
    EXPECT_NO_THROW(render->program());
    framebuffer->fit(QSize(16, 8), 1);
    QOpenGLExtraFunctions& gl = *context->extraFunctions();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->target().framebuffer);
    gl.glClearColor(0, 1, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    RedrawRegion full;
    full.setFull();
    framebuffer->readBack(full);
    framebuffer->doneCurrent();
    EXPECT_EQ(framebuffer->image().pixel(3, 5), 0xff00ff00);

    render->drawIn(nullptr);
    EXPECT_EQ(render->commonContext(), QOpenGLContext::globalShareContext());
    framebuffer.reset();
}

// One never asked for waits for its worker as it goes, and a pane drawing in it draws nothing
// once it went.
TEST(SharedGLContextTest, GoesWhetherOrNotItWasAskedFor) {
    ensureApplication();
    { SharedGLContext unused; }
    std::unique_ptr<PaneFramebuffer> framebuffer;
    {
        SharedGLContext shared;
        ASSERT_TRUE(shared.context());
        framebuffer = PaneFramebuffer::make(shared.context());
        ASSERT_TRUE(framebuffer && !framebuffer->ownsContext());
    }
    EXPECT_EQ(framebuffer->context(), nullptr);
    EXPECT_FALSE(framebuffer->makeCurrent());
}

// What waits for the context is called back once each, on the GUI thread, after the worker is
// done; asked for afterwards it is still called later, never within the call; and a callback
// whose context went before it ran is never called.
TEST(SharedGLContextTest, CallsBackOnceTheContextIsMade) {
    ensureApplication();
    QThread* gui = QCoreApplication::instance()->thread();
    const auto runEventsUntil = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    int first = 0;
    int second = 0;
    {
        SharedGLContext shared;
        bool pendingWhenCalled = true;
        QThread* calledOn = nullptr;
        shared.whenMade([&] {
            ++first;
            pendingWhenCalled = shared.pending();
            calledOn = QThread::currentThread();
        });
        runEventsUntil([&] { return first > 0; });
        EXPECT_EQ(first, 1);
        EXPECT_FALSE(pendingWhenCalled);
        EXPECT_EQ(calledOn, gui);
        EXPECT_TRUE(shared.context());

        shared.whenMade([&] { ++second; });
        EXPECT_EQ(second, 0) << "called back within whenMade";
        runEventsUntil([&] { return second > 0; });
        QCoreApplication::processEvents();
        EXPECT_EQ(second, 1);
        EXPECT_EQ(first, 1) << "called back twice";
    }
    bool late = false;
    {
        SharedGLContext gone;
        gone.context();
        gone.whenMade([&] { late = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(late) << "called back after the context went";
}

// The first frames drawn ahead run once, on the worker, with the context being made current on
// a surface, before anything hears that the context is made; the context then belongs to the GUI
// thread and holds the program drawn with, so a pane's first frame builds none.
TEST(SharedGLContextTest, DrawsAheadOnTheWorkerBeforeHandingTheContextOver) {
    ensureApplication();
    const auto render = RenderContext::shared();
    ASSERT_TRUE(render) << "the renderer's shaders are missing";
    QThread* gui = QCoreApplication::instance()->thread();
    int runs = 0;
    QThread* ranOn = nullptr;
    QOpenGLContext* currentThen = nullptr;
    bool drawn = false;
    bool calledBackBefore = false;
    bool calledBack = false;
    SharedGLContext shared([&] {
        ++runs;
        ranOn = QThread::currentThread();
        currentThen = QOpenGLContext::currentContext();
        calledBackBefore = calledBack;
        drawn = drawFirstFramesAhead(render, 13, 1);
    });
    shared.whenMade([&] { calledBack = true; });
    QElapsedTimer clock;
    clock.start();
    while (!calledBack && clock.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(calledBack);
    QOpenGLContext* context = shared.context();
    ASSERT_TRUE(context);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(ranOn, gui);
    EXPECT_EQ(currentThen, context) << "drawn ahead in another context";
    EXPECT_FALSE(calledBackBefore);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(context->thread(), gui);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "left current on the GUI thread";

    auto framebuffer = PaneFramebuffer::make(context);
    ASSERT_TRUE(framebuffer && framebuffer->makeCurrent());
    const std::size_t groups = render->shareGroupCount();
    const std::uint32_t program = render->program();
    EXPECT_TRUE(context->functions()->glIsProgram(program));
    EXPECT_EQ(render->shareGroupCount(), groups) << "the program was built anew";
    framebuffer->doneCurrent();
    framebuffer.reset();
}

// Asked for at once, the context waits for what is drawn ahead (the GUI thread makes the surface
// the worker waits for); gone before it is made, nothing is drawn ahead and nothing hangs.
TEST(SharedGLContextTest, AskedForAtOnceOrGoneAtOnceItNeverHangs) {
    ensureApplication();
    std::atomic<int> runs{0};
    {
        SharedGLContext shared([&] { ++runs; });
        EXPECT_TRUE(shared.context());
        EXPECT_EQ(runs, 1);
    }
    runs = 0;
    {
        SharedGLContext gone([&] { ++runs; });
    }
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace TermRender
