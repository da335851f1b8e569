// An OpenGL 3.3 core context current on an offscreen surface while this lives: what a program
// without a window (the snapshot mode, the drawing benchmarks) draws the terminal in. The Qt
// application must exist before it is made.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

namespace TermRender {

class WindowlessGL final {
  public:
    WindowlessGL();
    ~WindowlessGL();
    WindowlessGL(const WindowlessGL&) = delete;
    WindowlessGL& operator=(const WindowlessGL&) = delete;

    // False when no such context could be made current (no OpenGL 3.3 here).
    bool isCurrent() const { return current_; }
    QOpenGLContext& context() { return context_; }

  private:
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    bool current_ = false;
};

// The format of the renderer's contexts: OpenGL 3.3, core profile.
QSurfaceFormat renderFormat();

// Whether the environment names a display or a Qt platform to make the context on: without one
// Qt cannot start at all.
bool displayReachable();

}  // namespace TermRender
