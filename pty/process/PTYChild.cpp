/*
 * Watches one child until waitpid yields its end, then reports the outcome once. The start
 * installs the exit source and takes a first reap step; later steps come from the source's event
 * or from timed retries. They all meet in reap(), which decides under the state lock and runs the
 * observer after releasing it. Signals are sent under the same lock and only while no outcome is
 * recorded, so never to a pid already reaped here.
 */
#include "pty/process/PTYChild.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>

namespace TermPTY {

std::shared_ptr<OmbryDispatch::SerialQueue> PTYChild::watchQueue() {
    // Never destroyed: watches of children that outlive everything else may still be pending
    // when the program ends.
    static auto* queue =
        new std::shared_ptr<OmbryDispatch::SerialQueue>(OmbryDispatch::SerialQueue::create("ombry.pty.child"));
    return *queue;
}

std::shared_ptr<PTYChild> PTYChild::create(pid_t pid, int terminationSignal) {
    return std::shared_ptr<PTYChild>(new PTYChild(pid, terminationSignal));
}

void PTYChild::start(Observer observer) {
    OmbryDispatch::DispatchSource source;
    bool watchable = true;
    try {
        source = OmbryDispatch::DispatchSource::processExit(watchQueue(), pid_);
        // The handler holds the object strongly while the object holds the source; reap() breaks
        // this cycle by moving the source out with the outcome.
        source.setEventHandler([self = shared_from_this()] { self->reap(true); });
    } catch (const std::system_error& error) {
        // ESRCH: the child is gone (the first reap step tells how). Anything else leaves no
        // event to wait for, so the retries watch the child instead.
        watchable = error.code().value() == ESRCH;
        source = {};
    }
    // Source and observer are stored before the activation, under one lock, so an early event
    // finds both in place.
    state_.withLock([&](State& s) {
        s.source = std::move(source);
        s.observer = std::move(observer);
        if (!watchable) s.exitEventObserved = true;
        if (s.source) s.source.activate();
    });
    // Catches a child that ended before the source was watching.
    reap(false);
}

void PTYChild::reap(bool afterExitEvent) {
    std::optional<Completion> completion;
    bool retryDue = false;
    state_.withLock([&](State& s) {
        // A late event or retry must not call waitpid again: the pid may belong to another process
        // by now.
        if (s.outcome) return;
        if (afterExitEvent && !s.exitEventObserved) {
            s.exitEventObserved = true;
            // The process descriptor stays readable; from here on the retries poll.
            if (s.source) s.source.suspend();
        }
        int status = 0;
        pid_t result = ::waitpid(pid_, &status, WNOHANG);
        int error = errno;
        bool interrupted = result < 0 && error == EINTR;
        // Zero means the child is still running. The pid means it was reaped, and any error but
        // EINTR, such as ECHILD, is final too.
        if (result != 0 && !interrupted) {
            s.outcome = result == pid_ ? Outcome::exited(status) : Outcome::unavailable(error);
            completion = Completion{*s.outcome, std::move(s.source), std::move(s.observer)};
            s.source = {};
            s.observer.reset();
        } else if ((s.exitEventObserved || interrupted) && !s.retryScheduled) {
            // The flag keeps at most one retry pending, however many steps find the child
            // unfinished.
            s.retryScheduled = true;
            retryDue = true;
        }
    });
    if (completion) {
        if (completion->source) completion->source.cancel();
        if (completion->observer && completion->observer->run) completion->observer->run(completion->outcome);
    } else if (retryDue) {
        scheduleRetry();
    }
}

void PTYChild::scheduleRetry() {
    watchQueue()->after(retryInterval, [self = shared_from_this()] {
        // Cleared before the step, so that the step can schedule the next retry.
        self->state_.withLock([](State& s) { s.retryScheduled = false; });
        self->reap(false);
    });
}

void PTYChild::terminate(bool force) {
    state_.withLock([&](State& s) {
        if (s.outcome) return;
        // A forced call passes even after an ordinary request, so SIGHUP can be followed by
        // SIGKILL.
        if (s.terminationRequested && !force) return;
        s.terminationRequested = true;
        ::kill(pid_, force ? SIGKILL : terminationSignal_);
    });
}

bool PTYChild::isActive() {
    return state_.withLock([](State& s) { return !s.outcome && !s.terminationRequested; });
}

std::optional<PTYChild::Outcome> PTYChild::outcome() {
    return state_.withLock([](State& s) { return s.outcome; });
}

bool PTYChild::signalWindowChange(const std::function<bool()>& check) {
    return state_.withLock([&](State& s) {
        if (s.outcome || s.terminationRequested) return false;
        // The check and the kill share one hold of the lock, so the child cannot be reaped between
        // them.
        if (!check()) return false;
        return ::kill(pid_, SIGWINCH) == 0;
    });
}

}  // namespace TermPTY
