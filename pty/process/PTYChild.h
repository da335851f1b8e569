#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"

namespace TermPTY {

// Watches one child process from its start to its reaping: learns of its end from a process
// source, reaps it with a non-blocking waitpid (retrying every 10 ms while the child is not yet
// reapable), and hands the outcome once to an observer. Sends the termination signal at most
// once, or SIGKILL when forced. While the watch runs it keeps the object alive.
class PTYChild final : public std::enable_shared_from_this<PTYChild> {
public:
    struct Outcome {
        enum class Kind { exited, unavailable };
        Kind kind;
        // The raw wait status for exited; the errno of the failed waitpid for unavailable.
        std::int32_t value;

        static Outcome exited(std::int32_t status) { return {Kind::exited, status}; }
        static Outcome unavailable(std::int32_t error) { return {Kind::unavailable, error}; }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // May be called on any thread.
    struct Observer {
        std::function<void(Outcome)> run;
    };

    static constexpr auto retryInterval = std::chrono::milliseconds(10);

    static std::shared_ptr<PTYChild> create(pid_t pid, int terminationSignal);

    PTYChild(const PTYChild&) = delete;
    PTYChild& operator=(const PTYChild&) = delete;

    pid_t pid() const { return pid_; }
    int terminationSignal() const { return terminationSignal_; }

    // Installs the watch; call once. The observer may run before this returns when the child
    // had already ended.
    void start(Observer observer);
    // One reap step.
    void reap(bool afterExitEvent);
    void terminate(bool force);
    // No outcome yet and no termination requested.
    bool isActive();
    std::optional<Outcome> outcome();
    // While active and when the check (run under this child's lock) passes, sends SIGWINCH and
    // answers whether kill succeeded.
    bool signalWindowChange(const std::function<bool()>& check);

    // The shared queue on which every exit watch and retry runs.
    static std::shared_ptr<OmbryDispatch::SerialQueue> watchQueue();

private:
    struct State {
        std::optional<Outcome> outcome;
        OmbryDispatch::DispatchSource source;
        std::optional<Observer> observer;
        bool terminationRequested = false;
        bool retryScheduled = false;
        bool exitEventObserved = false;
    };
    struct Completion {
        Outcome outcome;
        OmbryDispatch::DispatchSource source;
        std::optional<Observer> observer;
    };

    PTYChild(pid_t pid, int terminationSignal) : pid_(pid), terminationSignal_(terminationSignal) {}
    void scheduleRetry();

    const pid_t pid_;
    const int terminationSignal_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace TermPTY
