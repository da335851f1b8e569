#include "OmbryLibrary/process/ExitWatch.h"

#include "platform/dispatch/DispatchSource.h"

#include <sys/eventfd.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>

namespace OmbryLibrary {

struct ExitWatch::State {
    OmbryCommon::OwnedDescriptor event;
    std::atomic<bool> ended = false;
    std::mutex lock;
    OmbryDispatch::DispatchSource source;  // under lock
};

namespace {

std::shared_ptr<OmbryDispatch::SerialQueue> watchQueue() {
    // Never destroyed: a watch may still be pending when the program ends.
    static auto* queue =
        new std::shared_ptr<OmbryDispatch::SerialQueue>(OmbryDispatch::SerialQueue::create("ombry.process.exit"));
    return *queue;
}

bool endedWithoutReaping(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

ExitWatch::ExitWatch(pid_t pid) : pid_(pid), state_(std::make_shared<State>()) {
    state_->event = OmbryCommon::OwnedDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state_->event) return;
    try {
        auto source = OmbryDispatch::DispatchSource::processExit(watchQueue(), pid);
        // The process descriptor stays readable after the end; the first event is enough.
        // The handler holds the state until the source is cancelled and lets its handlers go.
        source.setEventHandler([state = state_] {
            std::lock_guard guard(state->lock);
            if (state->source) state->source.suspend();
            state->ended = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(state->event.get(), &one, sizeof one);
        });
        std::lock_guard guard(state_->lock);
        state_->source = std::move(source);
        state_->source.activate();
    } catch (const std::system_error&) {
        state_->event.reset();  // unwatchable: the caller polls
    }
}

ExitWatch::~ExitWatch() {
    OmbryDispatch::DispatchSource source;
    {
        std::lock_guard guard(state_->lock);
        source = std::move(state_->source);
    }
    // Letting the handle go cancels the source and releases its handler, and with it the state.
}

int ExitWatch::descriptor() const { return state_->event ? state_->event.get() : -1; }

bool ExitWatch::hasEnded() {
    if (state_->ended) return true;
    // Also with a watch: its event may never come, and the child must not be waited for forever.
    if (endedWithoutReaping(pid_)) state_->ended = true;
    return state_->ended;
}

ExitWatch::Ending ExitWatch::reap() {
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_, &status, 0);
    } while (result < 0 && errno == EINTR);
    state_->ended = true;
    if (result != pid_) return {};
    if (WIFSIGNALED(status)) return {WTERMSIG(status), true};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 0, false};
}

}  // namespace OmbryLibrary
