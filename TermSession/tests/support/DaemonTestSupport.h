// A real session daemon started through the application's launcher, and daemon-backed sessions
// attached to it the way a persistent-terminal window attaches.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "TermSession/session/DaemonTerminalSurfaceSession.h"
#include "TermSession/tests/support/SessionTestSupport.h"

namespace TermSession::Testing {

namespace Launcher = TermPTY::SessionDaemonLauncher;

// Events a session's observer heard, from the transport's queue.
class EventLog {
public:
    TermSession::DaemonTerminalSurfaceSession::Observer observer() {
        return [this](const TermSession::DaemonTerminalSurfaceSession::Event& event) {
            std::lock_guard guard(mutex_);
            events_.push_back(event.value.index());
        };
    }
    bool heard(std::size_t index) {
        std::lock_guard guard(mutex_);
        return std::find(events_.begin(), events_.end(), index) != events_.end();
    }

    void clear() {
        std::lock_guard guard(mutex_);
        events_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::size_t> events_;
};

class DaemonFixture {
public:
    static constexpr std::size_t readyIndex = 2;
    static constexpr std::size_t closedIndex = 4;

    // A plain bash, or one with the project's shell integration, which marks its commands.
    explicit DaemonFixture(bool integrated = false) {
        const auto root = folder_.path() + "/sessions";
        ::mkdir(root.c_str(), 0700);
        TermPTY::SessionDaemonBootstrap::Launch launch;
        launch.executable = "/bin/bash";
        const std::string integration =
            std::string(OMBRY_SHELL_INTEGRATION_SOURCE) + "/bash/ombry.bash";
        launch.arguments = integrated
                               ? std::vector<std::string>{"bash", "--rcfile", integration, "-i"}
                               : std::vector<std::string>{"bash", "--noprofile", "--norc", "-i"};
        launch.workingDirectory = folder_.path();
        launch.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", folder_.path()}, {"LANG", "C.UTF-8"}};
        launch.grid = {80, 24, 640, 384};
        session_ = Launcher::launch(OMBRY_SESSIOND_PATH, root, launch);
    }
    ~DaemonFixture() {
        if (session_) session_->terminate();
    }

    const Launcher::StartedSession& daemon() const { return *session_; }
    // The sessions folder the daemon's endpoint folder sits in.
    std::string sessionsFolder() const { return folder_.path() + "/sessions"; }

    // Connects, checks the daemon's code and makes a session over a new transport. The daemon
    // may still be letting a previous client go and refuse by closing: try again briefly.
    std::shared_ptr<TermSession::DaemonTerminalSurfaceSession> attach(EventLog& log) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            auto peer = session_->endpoint().connect();
            try {
                TermPTY::SessionDaemonPeerIdentity::verify(*peer, OMBRY_SESSIOND_PATH,
                                                           OmbryCodeSign::sessionDaemonDigest());
            } catch (const TermPTY::SessionDaemonPeerIdentity::Failure&) {
                // A busy daemon closed at once; its peer could not be examined.
                if (std::chrono::steady_clock::now() >= deadline) throw;
                std::this_thread::sleep_for(20ms);
                continue;
            }
            auto transport =
                TermPTY::SessionDaemonClientTransport::create(peer, session_->capability());
            auto session = TermSession::DaemonTerminalSurfaceSession::create(80, 24, transport);
            EXPECT_TRUE(session->start(log.observer()));
            eventually([&] { return log.heard(readyIndex) || log.heard(closedIndex); });
            if (log.heard(readyIndex) || std::chrono::steady_clock::now() >= deadline) return session;
            log.clear();
        }
    }

private:
    ScratchFolder folder_;
    std::shared_ptr<Launcher::StartedSession> session_;
};

}  // namespace TermSession::Testing
