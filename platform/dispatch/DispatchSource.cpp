/*
 * Ties a movable handle to the shared core that does the work. Each factory asks for the matching
 * kind of core and hands over the queue. The calls for handlers, activation, suspension and
 * cancelling pass straight to that core, so they need a handle that holds one; a
 * default-constructed or moved-from handle does not. Destroying a handle or assigning over it
 * cancels its source first.
 */
#include "platform/dispatch/DispatchSource.h"

#include "platform/dispatch/SourceKinds.h"

namespace OmbryDispatch {

DispatchSource DispatchSource::read(std::shared_ptr<SerialQueue> queue, int fd) {
    return DispatchSource(makeDescriptorSource(std::move(queue), fd, Readiness::readable));
}

DispatchSource DispatchSource::write(std::shared_ptr<SerialQueue> queue, int fd) {
    return DispatchSource(makeDescriptorSource(std::move(queue), fd, Readiness::writable));
}

DispatchSource DispatchSource::timer(std::shared_ptr<SerialQueue> queue, Clock::duration delay,
                                     std::optional<Clock::duration> interval) {
    return DispatchSource(makeTimerSource(std::move(queue), delay, interval));
}

DispatchSource DispatchSource::signal(std::shared_ptr<SerialQueue> queue, int signalNumber) {
    return DispatchSource(makeSignalSource(std::move(queue), signalNumber));
}

DispatchSource DispatchSource::processExit(std::shared_ptr<SerialQueue> queue, pid_t pid) {
    return DispatchSource(makeProcessExitSource(std::move(queue), pid));
}

DispatchSource& DispatchSource::operator=(DispatchSource&& other) noexcept {
    // Without this check, moving a handle onto itself would cancel the source it is meant to keep.
    if (this != &other) {
        dispose();
        core_ = std::move(other.core_);
    }
    return *this;
}

DispatchSource::~DispatchSource() { dispose(); }

void DispatchSource::dispose() {
    // Passing true, where cancel() passes false, tells the core that the handle itself is going
    // away.
    if (core_) core_->cancel(true);
    core_.reset();
}

void DispatchSource::setEventHandler(Handler handler) { core_->setEventHandler(std::move(handler)); }
void DispatchSource::setCancelHandler(Handler handler) { core_->setCancelHandler(std::move(handler)); }
void DispatchSource::activate() { core_->activate(); }
void DispatchSource::suspend() { core_->suspend(); }
void DispatchSource::resume() { core_->resume(); }
void DispatchSource::cancel() { core_->cancel(false); }
bool DispatchSource::isCancelled() const { return core_->isCancelled(); }

}  // namespace OmbryDispatch
