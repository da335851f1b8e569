// A real shell on a pseudo-terminal behind the pane interface, for the workspace's tests of
// what outlives a move.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "TermMux/workspace/PaneSession.h"
#include "pty/process/PTYProcess.h"

namespace TermMux::Testing {

// A real shell on a pseudo-terminal behind the pane interface; what it printed and its exit are
// kept apart from it, as its callbacks run on the terminal's queue.
class ShellSession final : public PaneSession {
  public:
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::string output;
        std::optional<std::int32_t> exit;
        bool waitFor(const std::function<bool()>& done) {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(20), done);
        }
    };

    ShellSession()
        : process_(TermPTY::PTYProcess::create("/bin/sh", {"sh"}, {80, 24, 0, 0}, "/tmp",
                                               {{"PATH", "/usr/bin:/bin"}, {"PS1", "$ "}})) {}
    void start(ExitCallback, EventCallback) override {
        process_->onOutput = [seen = seen](TermPTY::SessionTransport::Bytes bytes) {
            std::lock_guard lock(seen->mutex);
            seen->output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            seen->changed.notify_all();
        };
        process_->onExit = [seen = seen](std::int32_t status) {
            std::lock_guard lock(seen->mutex);
            seen->exit = status;
            seen->changed.notify_all();
        };
        process_->start();
    }
    void terminate() override { process_->terminate(); }
    void type(std::string_view text) { process_->write(text); }
    std::optional<std::string> currentDirectory() const override { return "/tmp"; }
    const std::optional<OmbryLibrary::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

    const std::shared_ptr<Seen> seen = std::make_shared<Seen>();

  private:
    std::shared_ptr<TermPTY::PTYProcess> process_;
    std::optional<OmbryLibrary::SSHTarget> remote_;
    SessionPrivacyState privacy_;
};

}  // namespace TermMux::Testing
