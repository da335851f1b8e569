#include "TermRender/gl/SharedGLContext.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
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

SharedGLContext::SharedGLContext() : notices_(std::make_unique<QObject>()) {
    if (!makesContextsOnAnyThread()) {
        made_ = true;
        return;
    }
    QThread* gui = QCoreApplication::instance()->thread();
    QObject* notices = notices_.get();
    maker_ = std::thread([this, gui, notices] {
        context_ = madeFor(gui);
        made_ = true;
        QMetaObject::invokeMethod(notices, [this] { callBack(); }, Qt::QueuedConnection);
    });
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

bool SharedGLContext::pending() const {
    return !made_;
}

void SharedGLContext::whenMade(std::function<void()> callback) {
    callbacks_.push_back(std::move(callback));
    // A worker that is done has posted its notice already, or will not post one at all.
    if (made_)
        QMetaObject::invokeMethod(notices_.get(), [this] { callBack(); }, Qt::QueuedConnection);
}

void SharedGLContext::callBack() {
    auto waiting = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : waiting) callback();
}

}  // namespace TermRender
