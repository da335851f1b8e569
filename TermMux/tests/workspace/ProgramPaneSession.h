// A real program on a pseudo-terminal behind the pane interface (`/bin/sh -c LINE`), and the
// main loop the workspace posts to, which the test runs on its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "TermMux/workspace/MainThreadPost.h"
#include "TermMux/workspace/PaneSession.h"
#include "TermMux/workspace/WorkspacePane.h"
#include "TermSession/session/TerminalSession.h"

namespace TermMux::Testing {

class ProgramSession final : public PaneSession {
  public:
    explicit ProgramSession(const std::string& line) : ProgramSession(launchOf(line)) {}
    explicit ProgramSession(TermSession::TerminalLaunch launch)
        : terminal_(
              std::make_shared<TermSession::TerminalSession>(80, 24, std::move(launch), false)) {}
    void start(ExitCallback onExit, EventCallback onEvent) override {
        terminal_->start(
            [ended = ended_, onExit = std::move(onExit)](std::int32_t status) {
                onExit(status);
                *ended = true;
            },
            [onEvent = std::move(onEvent)](const TermSession::TerminalSession::HostEvent& event) {
                onEvent({event.event, event.completedCommand});
            });
    }
    void terminate() override { terminal_->terminate(); }
    // The ended program again on the same terminal, as a restarted ssh connection runs.
    bool relaunchInPlace(const std::function<void()>& reset) override {
        return terminal_->relaunch(reset);
    }
    // The pane then counts as one reaching the target.
    void setRemote(std::optional<OmbryLibrary::SSHTarget> target) { remote_ = std::move(target); }
    // The pane then counts as an editor pane, its program the editor.
    void setEditor(bool editor) { editor_ = editor; }
    // The program then counts as a shell that reports its commands (shell integration on).
    void setIntegrated(bool integrated) { integrated_ = integrated; }
    bool isShellIntegrated() const override { return integrated_; }
    std::optional<TermSession::CommandLog::Entry> lastCommand() const override {
        auto entries = terminal_->history().entries();
        if (entries.empty()) return std::nullopt;
        return std::move(entries.back());
    }
    // Typed into the program, as keys would be.
    void type(std::string_view text) { terminal_->sendText(text); }
    // Set once the program's end was handed on (after its exit callback ran).
    const std::shared_ptr<std::atomic<bool>>& ended() const { return ended_; }
    std::optional<std::string> currentDirectory() const override { return "/"; }
    const std::optional<OmbryLibrary::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return editor_; }
    SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return terminal_->elapsedTime(); }
    bool isRunning() const override { return terminal_->isRunning(); }
    bool shellOwnsTerminal() const override { return terminal_->shellOwnsTerminal(); }
    void reportFocus(bool) override {}

  private:
    static TermSession::TerminalLaunch launchOf(const std::string& line) {
        TermSession::TerminalLaunch launch;
        launch.executable = "/bin/sh";
        launch.arguments = {"sh", "-c", line};
        launch.environment = {{"PATH", "/usr/bin:/bin"}};
        launch.directory = "/";
        return launch;
    }

    std::shared_ptr<TermSession::TerminalSession> terminal_;
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::optional<OmbryLibrary::SSHTarget> remote_;
    bool editor_ = false;
    SessionPrivacyState privacy_;
    bool integrated_ = false;
};

// A shell line that waits for a line typed into it, then exits with the code the line names.
inline const std::string waitsForExitCode = "read code; exit $code";
// Prints the line typed into it as the title, then waits for the exit code.
inline const std::string titlesThenWaits =
    R"(read title; printf '\033]2;%s\007' "$title"; read code; exit $code)";

// A workspace pane running the shell line, named.
inline std::shared_ptr<WorkspacePane> programPane(const std::string& name,
                                                  const std::string& line) {
    auto pane = std::make_shared<WorkspacePane>(std::make_shared<ProgramSession>(line));
    pane->customName = name;
    return pane;
}

inline ProgramSession& programOf(const WorkspacePane& pane) {
    return static_cast<ProgramSession&>(pane.session());
}

// Work posted from any thread, run in order on the test's thread by runUntil(). What a program
// posts after the test ended is kept by the poster and never run.
class TestMainLoop {
  public:
    MainThreadPost poster() const {
        return [queue = queue_](std::function<void()> work) {
            std::lock_guard lock(queue->mutex);
            queue->work.push_back(std::move(work));
            queue->posted.notify_all();
        };
    }
    // Runs posted work until the condition holds; false when it still fails after 20 seconds.
    bool runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            std::unique_lock lock(queue_->mutex);
            if (!queue_->posted.wait_until(lock, deadline,
                                           [this] { return !queue_->work.empty(); }))
                return done();
            runFirst(lock);
        }
        return true;
    }
    // Runs what is posted now, and what that posts.
    void runPosted() {
        std::unique_lock lock(queue_->mutex);
        while (!queue_->work.empty()) {
            runFirst(lock);
            lock.lock();
        }
    }

  private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable posted;
        std::deque<std::function<void()>> work;
    };
    // Takes the first work under the lock and runs it without.
    void runFirst(std::unique_lock<std::mutex>& lock) {
        auto work = std::move(queue_->work.front());
        queue_->work.pop_front();
        lock.unlock();
        work();
    }

    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

}  // namespace TermMux::Testing
