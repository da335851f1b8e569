// The OpenGL context every pane of the process draws in, made on a worker thread. Making the
// process's first context loads the GL driver (with Mesa's software rasteriser, LLVM too: tens of
// milliseconds), so the GUI thread builds the first window meanwhile; a pane that draws before it
// is made draws on the CPU (PaneRenderer) and is called back once it is.
//
// Made and destroyed on the GUI thread while the QGuiApplication lives. Where the platform cannot
// make contexts off the GUI thread, the context is made on the GUI thread when first asked for.
// Invariants: once context() answered, the worker is done, and the context and its share group
// belong to the GUI thread; the callbacks of whenMade run on the GUI thread, each once, after the
// worker finished, and never once this object is gone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QObject;
class QOpenGLContext;

namespace TermRender {

class SharedGLContext final {
  public:
    // Starts making the context, in the default surface format.
    SharedGLContext();
    // Waits for the worker; the context goes (panes drawing in it draw nothing afterwards).
    ~SharedGLContext();
    SharedGLContext(const SharedGLContext&) = delete;
    SharedGLContext& operator=(const SharedGLContext&) = delete;

    // Waits for the context; null when none could be made (no OpenGL). GUI thread.
    QOpenGLContext* context();
    // The worker is still making the context: context() would wait for it. Any thread.
    bool pending() const;
    // Calls back on the GUI thread once the worker is done: soon (posted) when it is done
    // already or there is none. GUI thread.
    void whenMade(std::function<void()> callback);

  private:
    // Waits for the worker, or makes the context here when there is none.
    void finish();
    // Runs the callbacks waiting for the context. GUI thread.
    void callBack();

    std::unique_ptr<QOpenGLContext> context_;
    // Receives the worker's notice on the GUI thread; a notice still queued goes with it.
    std::unique_ptr<QObject> notices_;
    std::vector<std::function<void()>> callbacks_;
    std::atomic<bool> made_{false};
    std::thread maker_;
    bool finished_ = false;
};

}  // namespace TermRender
