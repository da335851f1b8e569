#include "TermRender/gl/SharedGLContext.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>

namespace TermRender {
namespace {

// A context in the default format, handed with its share group to `owner`'s thread.
std::unique_ptr<QOpenGLContext> madeFor(QThread* owner) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    if (QOpenGLContextGroup* group = context->shareGroup()) group->moveToThread(owner);
    context->moveToThread(owner);
    return context;
}

// Platforms whose contexts can be made on any thread. Qt's own answer
// (QOpenGLContext::supportsThreadedOpenGL) makes a context on the GUI thread to find out, which
// loads the driver there.
bool makesContextsOnAnyThread() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

SharedGLContext::SharedGLContext() {
    if (!makesContextsOnAnyThread()) return;
    QThread* gui = QCoreApplication::instance()->thread();
    maker_ = std::thread([this, gui] { context_ = madeFor(gui); });
}

SharedGLContext::~SharedGLContext() {
    if (maker_.joinable()) maker_.join();
}

void SharedGLContext::finish() {
    finished_ = true;
    if (maker_.joinable()) {
        maker_.join();
        return;
    }
    context_ = madeFor(QThread::currentThread());
}

QOpenGLContext* SharedGLContext::context() {
    if (!finished_) finish();
    return context_ && context_->isValid() ? context_.get() : nullptr;
}

}  // namespace TermRender
