// Starting, terminating and reaping the ssh child of a session.
#include "OmbryLibrary/sftp/SFTPChild.h"

#include <signal.h>
#include <sys/wait.h>

#include <mutex>
#include <system_error>

#include "OmbryLibrary/process/ChildSpawn.h"
#include "platform/dispatch/DispatchSource.h"

namespace OmbryLibrary {

struct SFTPChild::State {
    pid_t pid = -1;
    std::mutex lock;
    bool reaped = false;                   // under lock
    OmbryDispatch::DispatchSource source;  // under lock; cancelled once reaped

    // Collects the child's status when it has ended.
    void reapIfEnded() {
        std::lock_guard guard(lock);
        if (reaped) return;
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(pid, &status, WNOHANG);
        } while (result < 0 && errno == EINTR);
        if (result == 0) return;
        reaped = true;  // ended, or no longer ours to wait for
        if (source) source.cancel();
    }

    void signal(int number) {
        std::lock_guard guard(lock);
        if (!reaped) ::kill(pid, number);
    }
};

namespace {

std::shared_ptr<OmbryDispatch::SerialQueue> reapQueue() {
    // Never destroyed: a child may still be ending when the program ends.
    static auto* queue = new std::shared_ptr<OmbryDispatch::SerialQueue>(
        OmbryDispatch::SerialQueue::create("ombry.sftp.reap"));
    return *queue;
}

}  // namespace

SFTPChild::Started SFTPChild::start(
    const std::string& executable, const std::vector<std::string>& arguments,
    const std::optional<std::map<std::string, std::string>>& environment) {
    ChildSpawn spawned = ChildSpawn::start(executable, arguments, environment, true, true);
    auto state = std::make_shared<State>();
    state->pid = spawned.pid;
    try {
        auto source = OmbryDispatch::DispatchSource::processExit(reapQueue(), spawned.pid);
        // The handler holds the state until the source is cancelled, which lets it go.
        source.setEventHandler([state] { state->reapIfEnded(); });
        std::lock_guard guard(state->lock);
        state->source = std::move(source);
        state->source.activate();
    } catch (const std::system_error&) {
        // Not watchable (already gone): collect it now if it has ended.
        state->reapIfEnded();
    }
    return {std::shared_ptr<SFTPChild>(new SFTPChild(state)), std::move(spawned.input),
            std::move(spawned.output)};
}

pid_t SFTPChild::pid() const {
    return state_->pid;
}

bool SFTPChild::hasEnded() const {
    std::lock_guard guard(state_->lock);
    return state_->reaped;
}

void SFTPChild::terminate() {
    state_->signal(SIGTERM);
    reapQueue()->after(killGrace, [state = state_] {
        state->reapIfEnded();
        state->signal(SIGKILL);
    });
}

}  // namespace OmbryLibrary
