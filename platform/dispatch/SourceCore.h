#pragma once

#include <functional>
#include <memory>

#include "common/Locked.h"
#include "platform/dispatch/SerialQueue.h"

namespace OmbryDispatch {

// The state machine shared by every kind of source: activation, suspension count, cancellation
// and handler delivery on the queue. A kind supplies how to wait for its next event.
class SourceCore : public std::enable_shared_from_this<SourceCore> {
public:
    using Handler = std::function<void()>;

    explicit SourceCore(std::shared_ptr<SerialQueue> queue) : queue_(std::move(queue)) {}
    virtual ~SourceCore() = default;
    SourceCore(const SourceCore&) = delete;
    SourceCore& operator=(const SourceCore&) = delete;

    void setEventHandler(Handler handler);
    void setCancelHandler(Handler handler);
    void activate();
    void suspend();
    void resume();
    // With force, the cancel handler runs even when the source is suspended or inactive.
    void cancel(bool force);
    bool isCancelled();

protected:
    // These run on the queue only.
    // Whether an event is due now without waiting (readiness of a descriptor).
    virtual bool levelReady() { return false; }
    // Starts waiting for the next event; the wait must end with waitEnded. False when no event
    // can come any more (a one-shot timer that fired).
    virtual bool arm() = 0;
    // Ends a pending wait early; it still ends through waitEnded.
    virtual void disarm() = 0;
    // Frees what the watch holds, once cancelled.
    virtual void release() {}

    void waitEnded(bool eventArrived);

    std::shared_ptr<SerialQueue> queue_;

private:
    struct State {
        Handler eventHandler;
        Handler cancelHandler;
        bool activated = false;
        int suspendCount = 0;
        bool cancelled = false;
        bool cancelDelivered = false;
        bool armed = false;
        bool disarmRequested = false;
        bool pendingEvent = false;
        bool exhausted = false;
    };

    void schedulePump();
    void pump();

    OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryDispatch
