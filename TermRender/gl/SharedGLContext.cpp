#include "TermRender/gl/SharedGLContext.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QThread>
#include <array>

namespace TermRender {
namespace {

// A context in the default format, made on the calling thread.
std::unique_ptr<QOpenGLContext> madeContext() {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    return context;
}

// Hands the context with its share group to `owner`'s thread. On the context's thread.
void handTo(QOpenGLContext& context, QThread* owner) {
    if (QOpenGLContextGroup* group = context.shareGroup()) group->moveToThread(owner);
    context.moveToThread(owner);
}

// Platforms whose contexts can be made on any thread. Qt's own answer
// (QOpenGLContext::supportsThreadedOpenGL) makes a context on the GUI thread to find out, which
// loads the driver there.
bool makesContextsOnAnyThread() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}  // namespace

// The worker's notices, received on the GUI thread. Their events are made on the GUI thread
// before the worker starts, and the worker only posts them: what the GUI thread reads of them
// was never written by the worker (Qt's event queue hands them over).
class SharedGLContext::Notices final : public QObject {
  public:
    enum Notice { surfaceWanted, made, noticeCount };

    explicit Notices(std::array<std::function<void()>, noticeCount> handlers)
        : handlers_(std::move(handlers)) {
        for (std::size_t notice = 0; notice < noticeCount; ++notice)
            events_[notice] = std::make_unique<QEvent>(types()[notice]);
    }
    // Posts the notice; once each. The worker's thread.
    void post(Notice notice) {
        if (events_[notice]) QCoreApplication::postEvent(this, events_[notice].release());
    }

  protected:
    bool event(QEvent* event) override {
        for (std::size_t notice = 0; notice < noticeCount; ++notice)
            if (event->type() == types()[notice]) {
                handlers_[notice]();
                return true;
            }
        return QObject::event(event);
    }

  private:
    // The notices' event types, registered once in the process.
    static const std::array<QEvent::Type, noticeCount>& types() {
        static const std::array<QEvent::Type, noticeCount> registered = [] {
            std::array<QEvent::Type, noticeCount> types{};
            for (auto& type : types) type = static_cast<QEvent::Type>(QEvent::registerEventType());
            return types;
        }();
        return registered;
    }

    std::array<std::function<void()>, noticeCount> handlers_;
    std::array<std::unique_ptr<QEvent>, noticeCount> events_;
};

SharedGLContext::SharedGLContext(WarmUp warmUp)
    : warmUp_(std::move(warmUp)),
      notices_(std::make_unique<Notices>(std::array<std::function<void()>, Notices::noticeCount>{
          [this] { answerSurface(true); }, [this] { callBack(); }})) {
    if (!makesContextsOnAnyThread()) {
        made_ = true;
        stage_ = Stage::done;
        return;
    }
    maker_ = std::thread([this] { make(); });
}

SharedGLContext::~SharedGLContext() {
    if (maker_.joinable()) joinWorker(false);
}

void SharedGLContext::make() {
    auto context = madeContext();
    if (warmUp_ && context->isValid()) {
        std::unique_lock lock(stageLock_);
        stage_ = Stage::awaitingSurface;
        stageChanged_.notify_all();
        // The surface is made on the GUI thread now the driver is loaded (making it there before
        // would load the driver there).
        notices_->post(Notices::surfaceWanted);
        stageChanged_.wait(lock, [this] { return surfaceAnswered_; });
        stage_ = Stage::drawing;
        QOffscreenSurface* surface = surface_.get();
        lock.unlock();
        if (surface && context->makeCurrent(surface)) {
            warmUp_();
            context->doneCurrent();
        }
    }
    handTo(*context, QCoreApplication::instance()->thread());
    context_ = std::move(context);
    {
        std::lock_guard lock(stageLock_);
        stage_ = Stage::done;
    }
    stageChanged_.notify_all();
    made_ = true;
    notices_->post(Notices::made);
}

void SharedGLContext::answerSurface(bool give) {
    std::lock_guard lock(stageLock_);
    if (stage_ != Stage::awaitingSurface || surfaceAnswered_) return;
    if (give) {
        auto surface = std::make_unique<QOffscreenSurface>();
        surface->setFormat(QSurfaceFormat::defaultFormat());
        surface->create();
        if (surface->isValid()) surface_ = std::move(surface);
    }
    surfaceAnswered_ = true;
    stageChanged_.notify_all();
}

void SharedGLContext::joinWorker(bool giveSurface) {
    {
        std::unique_lock lock(stageLock_);
        stageChanged_.wait(lock, [this] { return stage_ != Stage::making; });
    }
    answerSurface(giveSurface);
    maker_.join();
    surface_.reset();
}

void SharedGLContext::finish() {
    finished_ = true;
    if (maker_.joinable()) {
        joinWorker(true);
        return;
    }
    context_ = madeContext();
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
    // The worker is done with the surface it drew on (the lock orders its last look at it
    // before this).
    {
        std::lock_guard lock(stageLock_);
        surface_.reset();
    }
    auto waiting = std::move(callbacks_);
    callbacks_.clear();
    for (auto& callback : waiting) callback();
}

}  // namespace TermRender
