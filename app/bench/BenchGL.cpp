// Windowless OpenGL for the benchmarks.
#include "app/bench/BenchGL.h"

#include <cstdlib>

#include "TermRender/gl/WindowlessGL.h"

namespace Ombry {

// Sets up drawing without a window in a fixed order: application, offscreen surface, current
// context, then framebuffers made on demand by target(). Teardown runs the other way, with the
// renderer's objects freed before their context.
BenchApplication::~BenchApplication() = default;

void BenchApplication::ensure() {
    if (QGuiApplication::instance()) return;
    // Qt picks its platform plugin while the application is constructed, so the variable has to be
    // set before that.
    if (!TermRender::displayReachable()) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // This too must precede construction; it makes Qt create the global share context that
    // makeCurrent() looks up.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    application_ = std::make_unique<QGuiApplication>(argc_, argv_);
}

BenchGLSurface::BenchGLSurface(BenchApplication& application) : application_(application) {
    surface_.setFormat(TermRender::renderFormat());
    surface_.create();
}

bool BenchGLContext::makeCurrent(BenchGLSurface& surface) {
    if (!surface.isValid()) return false;
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(TermRender::renderFormat());
    if (auto* shared = QOpenGLContext::globalShareContext()) context_->setShareContext(shared);
    if (!context_->create() || !context_->makeCurrent(&surface.surface())) {
        context_.reset();
        return false;
    }
    return true;
}

void BenchGLContext::release(TermRender::TerminalRenderer* renderer) {
    // GL objects can be deleted only with their context current, so otherwise the renderer is left
    // untouched.
    if (renderer && context_ && QOpenGLContext::currentContext() == context_.get())
        renderer->releaseGL();
    if (context_) context_->doneCurrent();
    context_.reset();
}

BenchGLContext::~BenchGLContext() {
    release(nullptr);
}

void BenchLayer::setDrawableSize(int width, int height) {
    if (width == width_ && height == height_ && framebuffer_) return;
    width_ = width;
    height_ = height;
    // With no framebuffer only the size is stored, and target() allocates it later.
    if (framebuffer_) framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(width_, height_);
}

TermRender::TerminalRenderer::RenderTarget BenchLayer::target() {
    if (!framebuffer_) framebuffer_ = std::make_unique<QOpenGLFramebufferObject>(width_, height_);
    return {framebuffer_->handle(), width_, height_};
}

}  // namespace Ombry
