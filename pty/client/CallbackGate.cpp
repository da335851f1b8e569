/*
 * Serializes deliveries with one mutex and one condition variable, so a closer and a second
 * entrant both sleep until leave() wakes them.
 */
#include "pty/client/CallbackGate.h"

namespace TermPTY {

bool CallbackGate::enter() {
    std::unique_lock lock(mutex_);
    left_.wait(lock, [this] { return !delivering_; });
    // Tested after the wait, since the gate may close while this thread sleeps.
    if (closed_) return false;
    delivering_ = true;
    deliveringThread_ = std::this_thread::get_id();
    return true;
}

void CallbackGate::leave() {
    {
        std::lock_guard lock(mutex_);
        delivering_ = false;
        deliveringThread_ = {};
    }
    left_.notify_all();
}

bool CallbackGate::isClosed() {
    std::lock_guard lock(mutex_);
    return closed_;
}

void CallbackGate::close() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    if (deliveringThread_ == std::this_thread::get_id()) return;
    left_.wait(lock, [this] { return !delivering_; });
}

}  // namespace TermPTY
