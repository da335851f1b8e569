/*
 * Keeps virtual time and a map of sleepers ordered by deadline, both guarded by one mutex. A sleep
 * registers a notification and awaits it with the mutex released. Advancing time takes the due
 * entries out under the lock and notifies them after it.
 */
#include "platform/async/VirtualClock.h"

#include <vector>

namespace OmbryAsync {

Instant VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Awaitable<void> VirtualClock::sleepUntil(Instant deadline) {
    co_await checkCancellation();
    auto wake = Notification::make();
    {
        std::lock_guard lock(mutex_);
        // Checked under the same lock as the registration, so no advance can slip between them and
        // leave a due sleeper behind.
        if (deadline <= now_) co_return;
        sleepers_.emplace(deadline, wake);
    }
    auto waiting = wake->wait(Notification::OnCancel::stopWaiting);
    bool woken = co_await std::move(waiting);
    if (woken) co_return;
    {
        std::lock_guard lock(mutex_);
        // Sleepers may share a deadline, so the entry is found by its notification; advance() may
        // already have removed it.
        for (auto it = sleepers_.begin(); it != sleepers_.end(); ++it) {
            if (it->second == wake) {
                sleepers_.erase(it);
                break;
            }
        }
    }
    throw CancellationError();
}

void VirtualClock::advance(Duration span) {
    std::vector<std::shared_ptr<Notification>> due;
    {
        std::lock_guard lock(mutex_);
        now_ = advanced(now_, span);
        // The deadline itself counts as reached: at 100 an entry for 100 is due, one for 101
        // stays.
        auto end = sleepers_.upper_bound(now_);
        for (auto it = sleepers_.begin(); it != end; ++it) due.push_back(it->second);
        sleepers_.erase(sleepers_.begin(), end);
    }
    for (auto& wake : due) wake->notify();
}

std::size_t VirtualClock::sleeperCount() const {
    std::lock_guard lock(mutex_);
    return sleepers_.size();
}

}  // namespace OmbryAsync
