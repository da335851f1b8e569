#include "TermRender/gl/FrameQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace TermRender {

FrameQueue::FrameQueue() : context_(std::make_unique<QObject>()) {
    holdTimer_ = new QTimer(context_.get());
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(holdTimer_, &QTimer::timeout, context_.get(), [this] { drain(); });
}

FrameQueue::~FrameQueue() = default;

void FrameQueue::post(bool urgent, Pass pass) {
    (urgent ? urgent_ : others_).push_back(std::move(pass));
    schedule(0);
}

void FrameQueue::awaitEcho() {
    echoAwaited_.start();
}

void FrameQueue::echoDrawn() {
    if (!echoAwaited_.isValid()) return;
    echoAwaited_.invalidate();
    holdTimer_->stop();
    if (!others_.empty()) schedule(0);
}

bool FrameQueue::awaitingEcho() const {
    return echoAwaited_.isValid() && echoAwaited_.elapsed() < echoWait.count();
}

void FrameQueue::schedule(int delayMilliseconds) {
    if (delayMilliseconds > 0) {
        if (!holdTimer_->isActive()) holdTimer_->start(delayMilliseconds);
        return;
    }
    if (drainPosted_) return;
    drainPosted_ = true;
    QMetaObject::invokeMethod(context_.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void FrameQueue::drain() {
    drainPosted_ = false;
    // Urgent passes posted by these run in this turn too.
    while (!urgent_.empty()) {
        Pass pass = std::move(urgent_.front());
        urgent_.pop_front();
        if (pass) pass();
    }
    if (others_.empty()) return;
    if (awaitingEcho()) {
        const auto left = echoWait.count() - echoAwaited_.elapsed();
        schedule(static_cast<int>(std::max<std::int64_t>(left, 1)));
        return;
    }
    echoAwaited_.invalidate();
    Pass pass = std::move(others_.front());
    others_.pop_front();
    if (pass) pass();
    if (!waiting()) return;
    schedule(0);
}

}  // namespace TermRender
