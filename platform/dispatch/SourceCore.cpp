/*
 * Drives a source through its life in pump(), which runs on the queue and takes one step at a
 * time. activate, resume and cancel change State under its lock and post a pump; a finished wait
 * comes back through waitEnded, which clears armed and pumps directly. Handlers and the virtual
 * hooks are called outside the lock, so a handler may suspend, resume or cancel its own source.
 */
#include "platform/dispatch/SourceCore.h"

namespace OmbryDispatch {

void SourceCore::setEventHandler(Handler handler) {
    state_.withLock([&](State& s) {
        if (!s.cancelled) std::swap(s.eventHandler, handler);
    });
    // The replaced handler (or the refused one) is destroyed here, outside the lock.
}

void SourceCore::setCancelHandler(Handler handler) {
    state_.withLock([&](State& s) {
        if (!s.cancelDelivered) std::swap(s.cancelHandler, handler);
    });
}

void SourceCore::activate() {
    bool changed = state_.withLock([](State& s) { return !std::exchange(s.activated, true); });
    if (changed) schedulePump();
}

void SourceCore::suspend() {
    state_.withLock([](State& s) { ++s.suspendCount; });
}

void SourceCore::resume() {
    bool running = state_.withLock([](State& s) {
        if (s.suspendCount == 0) return false;  // unbalanced: ignored
        // After two suspends the first resume takes the count from 2 to 1 and does nothing more;
        // the second reaches 0 and schedules a pump.
        return --s.suspendCount == 0;
    });
    if (running) schedulePump();
}

void SourceCore::cancel(bool force) {
    state_.withLock([force](State& s) {
        s.cancelled = true;
        // Lifts the two conditions that would keep pump() from delivering the cancel handler.
        if (force) {
            s.suspendCount = 0;
            s.activated = true;
        }
    });
    schedulePump();
}

bool SourceCore::isCancelled() {
    return state_.withLock([](State& s) { return s.cancelled; });
}

void SourceCore::schedulePump() {
    queue_->async([self = shared_from_this()] { self->pump(); });
}

void SourceCore::waitEnded(bool eventArrived) {
    state_.withLock([eventArrived](State& s) {
        s.armed = false;
        s.disarmRequested = false;
        // An event that ends the wait during a suspension stays pending until the last resume
        // pumps again.
        if (eventArrived) s.pendingEvent = true;
    });
    pump();
}

void SourceCore::pump() {
    enum class Step { idle, disarm, deliverCancel, check };
    Handler cancelHandler;
    Handler droppedEventHandler;
    Step step = state_.withLock([&](State& s) {
        if (s.cancelled) {
            if (s.armed) {
                // A repeated cancel must not disarm the same wait twice. The pump from waitEnded
                // carries on to the delivery.
                if (s.disarmRequested) return Step::idle;
                s.disarmRequested = true;
                return Step::disarm;
            }
            if (s.cancelDelivered || !s.activated || s.suspendCount > 0) return Step::idle;
            // Marked before the handler runs, so later pumps stop at idle and it runs once.
            s.cancelDelivered = true;
            cancelHandler = std::move(s.cancelHandler);
            droppedEventHandler = std::move(s.eventHandler);
            return Step::deliverCancel;
        }
        if (!s.activated || s.suspendCount > 0 || s.armed) return Step::idle;
        return Step::check;
    });

    switch (step) {
        case Step::idle:
            return;
        case Step::disarm:
            disarm();
            return;
        case Step::deliverCancel:
            release();
            droppedEventHandler = nullptr;
            if (cancelHandler) cancelHandler();
            return;
        case Step::check:
            break;
    }

    bool due = levelReady();
    enum class Next { idle, run, arm };
    Handler handler;
    Next next = state_.withLock([&](State& s) {
        // Whoever cancelled, suspended or armed meanwhile has scheduled the next pump.
        if (s.cancelled || !s.activated || s.suspendCount > 0 || s.armed) return Next::idle;
        if (s.pendingEvent || due) {
            s.pendingEvent = false;
            // Copied, since the handler is needed for the next event and may be replaced while
            // this copy runs.
            handler = s.eventHandler;
            return Next::run;
        }
        if (s.exhausted) return Next::idle;
        s.armed = true;
        return Next::arm;
    });

    if (next == Next::run) {
        if (handler) handler();
        // Checked again as a separate work item, so other work on the queue gets its turn.
        schedulePump();
    } else if (next == Next::arm && !arm()) {
        // No wait was started, so armed is taken back and a later cancel can be delivered without
        // a disarm.
        state_.withLock([](State& s) {
            s.armed = false;
            s.exhausted = true;
        });
    }
}

}  // namespace OmbryDispatch
