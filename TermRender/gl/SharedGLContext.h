// The OpenGL context every pane of the process draws in, made on a worker thread. Making the
// process's first context loads the GL driver (with Mesa's software rasteriser, LLVM too: tens of
// milliseconds), so the GUI thread builds the first window meanwhile and only the first pane to
// draw waits for it (RenderContext::commonContext asks for it).
//
// Made and destroyed on the GUI thread while the QGuiApplication lives. Where the platform cannot
// make contexts off the GUI thread, the context is made on the GUI thread when first asked for.
// Invariants: once context() answered, the worker is done, and the context and its share group
// belong to the GUI thread.
#pragma once

#include <memory>
#include <thread>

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

  private:
    // Waits for the worker, or makes the context here when there is none.
    void finish();

    std::unique_ptr<QOpenGLContext> context_;
    std::thread maker_;
    bool finished_ = false;
};

}  // namespace TermRender
