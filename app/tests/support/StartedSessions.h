// The pane sessions a test starts, ended before the test ends: end() terminates each and waits
// for its exit, which comes on the session's output queue after all of its output was parsed.
// Terminating alone leaves that queue running: output still in it can finish a command after
// the test, or after main returned, and reach what is gone by then. A shell hung up while it
// draws its prompt can miss the hang-up: end() hangs up the pane's shell (the child of this
// process whose environment names the pane) again until its exit arrives.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/session/OmbrySession.h"
#include "app/tests/support/QtApp.h"

namespace Ombry::Testing {

class StartedSessions {
  public:
    StartedSessions() = default;
    StartedSessions(const StartedSessions&) = delete;
    StartedSessions& operator=(const StartedSessions&) = delete;
    ~StartedSessions() { end(); }

    // Starts the session with the event callback; its exit is kept for end().
    void start(const std::shared_ptr<OmbrySession>& session,
               TermMux::PaneSession::EventCallback onEvent = [](const TermMux::PaneHostEvent&) {}) {
        auto exited = std::make_shared<std::atomic<bool>>(false);
        session->start([exited](std::int32_t) { *exited = true; }, std::move(onEvent));
        started_.push_back({session, std::move(exited)});
    }

    // Terminates every session and waits for their exits; answers whether all arrived.
    bool end() {
        for (const auto& each : started_) each.session->terminate();
        const auto allExited = [&] {
            for (const auto& each : started_)
                if (!*each.exited) return false;
            return true;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!spinUntil(allExited, std::chrono::seconds(1)) &&
               std::chrono::steady_clock::now() < deadline) {
            for (const auto& each : started_)
                if (!*each.exited) hangUpShellOf(*each.session);
        }
        const bool ended = allExited();
        started_.clear();
        return ended;
    }

  private:
    struct Started {
        std::shared_ptr<OmbrySession> session;
        std::shared_ptr<std::atomic<bool>> exited;
    };

    static void hangUpShellOf(const OmbrySession& session) {
        namespace fs = std::filesystem;
        const std::string mark = "OMBRY_PANE_ID=" + session.paneID();
        std::error_code ignored;
        for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;) {
                std::ifstream file("/proc/" + std::to_string(child) + "/environ",
                                   std::ios::binary);
                const std::string environment((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
                if (environment.find(mark + '\0') != std::string::npos ||
                    environment.ends_with(mark))
                    ::kill(child, SIGHUP);
            }
        }
    }

    std::vector<Started> started_;
};

}  // namespace Ombry::Testing
