#include "session-daemon/OmbrySessionDaemonMain.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchSource.h"
#include "common/Locked.h"
#include "common/OwnedDescriptor.h"
#include "pty/process/PTYProcess.h"
#include "pty/server/SessionDaemonReactor.h"
#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"
#include "pty/wire/SessionDaemonBootstrapPipes.h"

namespace OmbrySessionDaemonMain {

namespace {

using namespace TermPTY;
using Bootstrap = SessionDaemonBootstrap::Failure;
using Reactor = SessionDaemonReactor;

constexpr std::chrono::seconds cleanupWait{1};
constexpr std::chrono::milliseconds cleanupPoll{10};

// Routes SIGTERM and SIGINT to the reactor once it exists; remembers a stop that came earlier.
class StopControl final {
  public:
    struct State {
        bool requested = false;
        std::shared_ptr<Reactor> reactor;
    };

    void requestStop() {
        auto reactor = state_.withLock([](State& state) {
            state.requested = true;
            return state.reactor;
        });
        if (reactor) {
            reactor->stop();
        }
    }

    // Registers the reactor; answers whether a stop had already been requested.
    bool registerReactor(std::shared_ptr<Reactor> reactor) {
        return state_.withLock([&](State& state) {
            state.reactor = std::move(reactor);
            return state.requested;
        });
    }

    bool requested() {
        return state_.withLock([](State& state) { return state.requested; });
    }

    void forgetReactor() {
        state_.withLock([](State& state) { state.reactor.reset(); });
    }

    const std::shared_ptr<OmbryDispatch::SerialQueue> signalQueue =
        OmbryDispatch::SerialQueue::create("ombry.session-daemon.signals");

  private:
    OmbryCommon::Locked<State> state_;
};

[[noreturn]] void fail(Bootstrap::Case failureCase) { throw Bootstrap(failureCase); }

// The executable must be an executable regular file; the daemon moves into the working
// directory so that the shell inherits it.
void checkLaunch(const SessionDaemonBootstrap::Launch& launch) {
    struct stat status {};
    if (::stat(launch.executable.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(launch.executable.c_str(), X_OK) != 0) {
        fail(Bootstrap::Case::invalidLaunch);
    }
    OmbryCommon::OwnedDescriptor directory(
        ::open(launch.workingDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || ::fchdir(directory.get()) != 0) {
        fail(Bootstrap::Case::invalidLaunch);
    }
}

// Whether the endpoint folder disappears within the clean-up wait.
bool endpointRemoved(const std::string& directory) {
    const auto deadline = std::chrono::steady_clock::now() + cleanupWait;
    for (;;) {
        struct stat status {};
        if (::lstat(directory.c_str(), &status) != 0) {
            return errno == ENOENT;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(cleanupPoll);
    }
}

struct Session {
    std::shared_ptr<Reactor> reactor;
    SessionDaemonSocket::Endpoint endpoint;
};

}  // namespace

bool run(int argc, char** /*argv*/) {
    ::signal(SIGPIPE, SIG_IGN);
    StopControl stop;
    std::vector<OmbryDispatch::DispatchSource> signalSources;
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (int signalNumber : {SIGTERM, SIGINT}) {
        ::signal(signalNumber, SIG_IGN);
        auto source = OmbryDispatch::DispatchSource::signal(stop.signalQueue, signalNumber);
        source.setEventHandler([&stop] { stop.requestStop(); });
        source.activate();
        signalSources.push_back(std::move(source));
        sigaddset(&stopSignals, signalNumber);
    }
    // Only the signal queue's thread, made before, takes the stop signals: this thread and every
    // later one (the reactor's, the terminal's) block them, so a stop never waits on a thread
    // that is blocked in a wait of its own (the shell starts with a clean mask).
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    OmbryCommon::Locked<std::optional<Reactor::Completion>> completionSlot;
    std::binary_semaphore completed(0);
    const auto cancelSignals = [&signalSources] {
        for (auto& source : signalSources) {
            source.cancel();
        }
        signalSources.clear();
    };

    std::optional<Session> session;
    try {
        if (argc != 1) {
            fail(Bootstrap::Case::malformed);
        }
        SessionDaemonBootstrap::validateAcknowledgementPipe(STDOUT_FILENO);
        const auto request = SessionDaemonBootstrap::read(STDIN_FILENO);
        if (stop.requested()) {
            fail(Bootstrap::Case::unavailable);
        }
        const auto capability = SessionDaemonHandshake::Capability::make(request.capability);
        if (!capability) {
            fail(Bootstrap::Case::unavailable);
        }
        SessionDaemonSocket::Endpoint endpoint(request.endpointDirectory);
        SessionDaemonBootstrap::OwnerParent parent(endpoint);
        (void)parent;
        checkLaunch(request.launch);
        const auto& grid = request.launch.grid;
        // One queue for the shell's terminal and the reactor: output reaches the client
        // without a hop between threads.
        auto queue = OmbryDispatch::SerialQueue::create(Reactor::queueLabel);
        auto process = PTYProcess::create(
            request.launch.executable, request.launch.arguments,
            SessionTransportSize{grid.columns, grid.rows, grid.widthPixels, grid.heightPixels},
            std::nullopt, request.launch.environment, false, queue);
        auto reactor = Reactor::create(
            std::move(process), endpoint, *capability,
            Reactor::PTYStartup::afterFirstAuthenticatedGrant,
            [&completionSlot, &completed](Reactor::Completion completion) {
                completionSlot.withLock([&](auto& slot) { slot = completion; });
                completed.release();
            },
            queue);
        session = Session{std::move(reactor), std::move(endpoint)};
    } catch (const std::exception&) {
        // Bootstrap, socket and spawn failures alike: only the failed line tells the launcher.
        SessionDaemonBootstrap::writeAcknowledgement(SessionDaemonBootstrap::Acknowledgement::failed,
                                                     STDOUT_FILENO);
        cancelSignals();
        return true;
    }

    if (stop.registerReactor(session->reactor)) {
        session->reactor->stop();
    }
    ::close(STDIN_FILENO);
    const bool alreadyOver =
        stop.requested() || completionSlot.withLock([](auto& slot) { return slot.has_value(); });
    const bool ready = SessionDaemonBootstrap::writeAcknowledgement(
        alreadyOver ? SessionDaemonBootstrap::Acknowledgement::failed
                    : SessionDaemonBootstrap::Acknowledgement::ready,
        STDOUT_FILENO) && !alreadyOver;
    ::close(STDOUT_FILENO);
    if (!ready) {
        session->reactor->stop();
    }
    completed.acquire();
    stop.forgetReactor();
    session->reactor.reset();
    const bool cleaned = endpointRemoved(session->endpoint.directory);
    const auto completion = completionSlot.withLock([](auto& slot) { return *slot; });
    const bool observed = !(completion.kind == Reactor::Completion::Kind::child &&
                            completion.exit.kind == SessionDaemonAttachment::Exit::Kind::observationFailure);
    cancelSignals();
    return !(ready && cleaned && observed);
}

}  // namespace OmbrySessionDaemonMain
