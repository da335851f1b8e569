#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/SerialQueue.h"

namespace OmbryDispatch {

class SourceCore;

// A source of events delivered on a serial queue: a descriptor that is readable or writable, a
// timer, a signal, the exit of a process. A source starts inactive; set its handlers, then
// activate it. Handlers run on the source's queue, never two at once.
//
// Readiness sources are level-triggered: while the descriptor stays readable (or writable) and
// the source is neither suspended nor cancelled, the event handler runs again, each time as a
// separate work item of the queue, so other work on the queue interleaves. Watched descriptors
// are made non-blocking. A source watches its own duplicate of the descriptor: the caller keeps
// ownership of the descriptor and may watch it for reading and writing at once, but must not
// close it before the source's cancel handler has run.
//
// Suspensions are counted and must be balanced by resumptions. Events that arrive while the
// source is suspended are delivered once on resumption (readiness is checked anew).
//
// Cancelling stops further event handlers (a running one finishes) and runs the cancel handler
// once on the queue, after the last event handler, once the source is active and not suspended.
// Both handlers are released then. Destroying the handle cancels the source and runs its cancel
// handler even when it was suspended or never activated.
class DispatchSource final {
public:
    using Handler = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    static DispatchSource read(std::shared_ptr<SerialQueue> queue, int fd);
    static DispatchSource write(std::shared_ptr<SerialQueue> queue, int fd);

    // Fires once after delay, or every interval after that when an interval is given. Ticks
    // missed while the queue was busy or the source suspended are delivered as one event.
    static DispatchSource timer(std::shared_ptr<SerialQueue> queue, Clock::duration delay,
                                std::optional<Clock::duration> interval = std::nullopt);

    // Fires when the signal is delivered to the process; several deliveries between two handler
    // runs may be reported as one. The source catches the signal while it exists; when the last
    // signal source or Asio signal set of that signal goes, the default action is restored.
    static DispatchSource signal(std::shared_ptr<SerialQueue> queue, int signalNumber);

    // Fires once the process has ended (it is not reaped). Throws std::system_error when the
    // process cannot be watched (ESRCH when it no longer exists or was already reaped).
    static DispatchSource processExit(std::shared_ptr<SerialQueue> queue, pid_t pid);

    DispatchSource() = default;
    DispatchSource(DispatchSource&&) noexcept = default;
    DispatchSource& operator=(DispatchSource&& other) noexcept;
    ~DispatchSource();

    explicit operator bool() const { return core_ != nullptr; }

    void setEventHandler(Handler handler);
    void setCancelHandler(Handler handler);
    void activate();
    void suspend();
    void resume();
    void cancel();
    bool isCancelled() const;

private:
    explicit DispatchSource(std::shared_ptr<SourceCore> core) : core_(std::move(core)) {}
    void dispose();

    std::shared_ptr<SourceCore> core_;
};

}  // namespace OmbryDispatch
