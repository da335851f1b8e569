// The OpenGL context every pane of the process draws in, made on a worker thread. Making the
// process's first context loads the GL driver (with Mesa's software rasteriser, LLVM too: tens of
// milliseconds), so the GUI thread builds the first window meanwhile; a pane that draws before it
// is made draws on the CPU (PaneRenderer) and is called back once it is. The worker can also
// draw ahead (`warmUp`) what the panes' first GL frames would otherwise build on the GUI thread
// (the program, the software rasteriser's shaders): it runs with the context current on an
// offscreen surface the GUI thread makes once the driver is loaded, before any pane gets the
// context.
//
// Made and destroyed on the GUI thread while the QGuiApplication lives. Where the platform cannot
// make contexts off the GUI thread, the context is made on the GUI thread when first asked for
// (and nothing is drawn ahead).
// Invariants: once context() answered, the worker is done, and the context and its share group
// belong to the GUI thread; the callbacks of whenMade run on the GUI thread, each once, after the
// worker finished, and never once this object is gone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;
class QOffscreenSurface;
class QOpenGLContext;

namespace TermRender {

class SharedGLContext final {
  public:
    // Runs on the worker with the new context current, before the context is handed over.
    using WarmUp = std::function<void()>;

    // Starts making the context, in the default surface format.
    explicit SharedGLContext(WarmUp warmUp = {});
    // Waits for the worker (which then draws nothing ahead); the context goes (panes drawing in
    // it draw nothing afterwards).
    ~SharedGLContext();
    SharedGLContext(const SharedGLContext&) = delete;
    SharedGLContext& operator=(const SharedGLContext&) = delete;

    // Waits for the context (and what it draws ahead); null when none could be made (no
    // OpenGL). GUI thread.
    QOpenGLContext* context();
    // The worker is still making the context: context() would wait for it. Any thread.
    bool pending() const;
    // Calls back on the GUI thread once the worker is done: soon (posted) when it is done
    // already or there is none. GUI thread.
    void whenMade(std::function<void()> callback);

  private:
    // Where the worker is; guarded by stageLock_.
    enum class Stage { making, awaitingSurface, drawing, done };

    class Notices;

    // The worker's body: the context, then (with a surface) what is drawn ahead.
    void make();
    // Waits for the worker, or makes the context here when there is none.
    void finish();
    // Gives the worker waiting for a surface one (or none when `give` is false, and it draws
    // nothing ahead). GUI thread.
    void answerSurface(bool give);
    // Answers the worker's wait for a surface, if it comes to one, then waits for it to end.
    // GUI thread.
    void joinWorker(bool giveSurface);
    // Runs the callbacks waiting for the context. GUI thread.
    void callBack();

    WarmUp warmUp_;
    std::unique_ptr<QOpenGLContext> context_;
    // Receives the worker's notices (and whenMade's) on the GUI thread; a notice still queued
    // goes with it.
    std::unique_ptr<Notices> notices_;
    std::vector<std::function<void()>> callbacks_;
    std::atomic<bool> made_{false};
    std::mutex stageLock_;
    std::condition_variable stageChanged_;
    Stage stage_ = Stage::making;
    // Answered (a surface or none) while the worker awaits one.
    bool surfaceAnswered_ = false;
    // Made and destroyed on the GUI thread; current on the worker only while it draws ahead.
    std::unique_ptr<QOffscreenSurface> surface_;
    std::thread maker_;
    bool finished_ = false;
};

}  // namespace TermRender
