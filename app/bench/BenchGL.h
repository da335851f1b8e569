// OpenGL for the drawing benchmarks, without any window: the application object Qt needs
// (offscreen when no display is reachable), an OpenGL 3.3 context current on an offscreen
// surface, and layers, which are framebuffer objects of a drawable size.
#pragma once

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "TermRender/gl/TerminalRenderer.h"

namespace Ombry {

// The Qt application of one benchmark run, made by the benchmarks' entry (BenchMode::run), which
// owns it, and created on first use, before any surface; it goes when the run ends, after the
// surfaces and contexts made with it.
class BenchApplication final {
  public:
    BenchApplication() = default;
    ~BenchApplication();
    BenchApplication(const BenchApplication&) = delete;
    BenchApplication& operator=(const BenchApplication&) = delete;

    // Makes the application unless the process already has one.
    void ensure();

  private:
    // What the application keeps a reference to for its whole life.
    int argc_ = 1;
    char name_[6] = "Ombry";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> application_;
};

// The surface is made on the calling (main) thread; the context on the thread that calls
// makeCurrent, which is then the only thread that may draw with it.
class BenchGLSurface final {
  public:
    // The application is made first if it was not yet: it must outlive the surface.
    explicit BenchGLSurface(BenchApplication& application);
    bool isValid() const { return surface_.isValid(); }
    QOffscreenSurface& surface() { return surface_; }

  private:
    // Made before the surface: a surface constructed without the application has no screen.
    struct Application {
        explicit Application(BenchApplication& application) { application.ensure(); }
    } application_;
    QOffscreenSurface surface_;
};

class BenchGLContext final {
  public:
    // False when no OpenGL 3.3 context can be made current.
    bool makeCurrent(BenchGLSurface& surface);
    // Frees the renderer's GL objects while the context is still current, then lets it go.
    void release(TermRender::TerminalRenderer* renderer);
    ~BenchGLContext();

  private:
    std::unique_ptr<QOpenGLContext> context_;
};

// A drawable of a given pixel size: a framebuffer object; shrinking reallocates it at the new
// size, clearing deletes it. Needs its context current.
class BenchLayer final {
  public:
    void setDrawableSize(int width, int height);
    void clearDrawables() { framebuffer_.reset(); }
    // The target a frame draws into; a framebuffer of the last size is made when there is none.
    TermRender::TerminalRenderer::RenderTarget target();

  private:
    int width_ = 1;
    int height_ = 1;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer_;
};

}  // namespace Ombry
