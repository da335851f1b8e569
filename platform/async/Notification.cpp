/*
 * Resumes parked waiters, all through notify() or one through resumeWaiter(); whichever removes an
 * entry under the lock is the one that resumes it.
 */
#include "platform/async/Notification.h"

namespace OmbryAsync {

void Notification::notify() {
    std::vector<Waiter> woken;
    {
        std::lock_guard lock(mutex_);
        if (notified_) return;
        notified_ = true;
        // Shares the lock with the flag, so no waiter can park between the two.
        woken.swap(waiters_);
    }
    for (auto& waiter : woken) waiter.resume(true);
}

bool Notification::isNotified() const {
    std::lock_guard lock(mutex_);
    return notified_;
}

void Notification::resumeWaiter(std::uint64_t id, bool notified) {
    UniqueFunction<void(bool)> resume;
    {
        std::lock_guard lock(mutex_);
        for (auto it = waiters_.begin(); it != waiters_.end(); ++it) {
            if (it->id == id) {
                resume = std::move(it->resume);
                waiters_.erase(it);
                break;
            }
        }
    }
    // Empty when notify() took the waiter first.
    if (resume) resume(notified);
}

}  // namespace OmbryAsync
