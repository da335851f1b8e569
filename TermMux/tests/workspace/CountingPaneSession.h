// A pane session for the workspace's tests that counts its starts, ends and its own end, kept
// apart from it so they can be read after it is gone; and a workspace pane made around one,
// named by the name the user would give it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TermMux/workspace/PaneSession.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux::Testing {

struct SessionCalls {
    int started = 0;
    int terminated = 0;
    int destroyed = 0;
};

class CountingSession final : public PaneSession {
  public:
    explicit CountingSession(std::shared_ptr<SessionCalls> calls) : calls_(std::move(calls)) {}
    ~CountingSession() override { ++calls_->destroyed; }
    void start(ExitCallback, EventCallback) override { ++calls_->started; }
    void terminate() override { ++calls_->terminated; }
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<OmbryLibrary::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    std::shared_ptr<SessionCalls> calls_;
    std::optional<OmbryLibrary::SSHTarget> remote_;
    SessionPrivacyState privacy_;
};

// A workspace pane on a counting session, its name the given one.
inline std::shared_ptr<WorkspacePane> countedPane(
    const std::string& name,
    std::shared_ptr<SessionCalls> calls = std::make_shared<SessionCalls>()) {
    auto pane =
        std::make_shared<WorkspacePane>(std::make_shared<CountingSession>(std::move(calls)));
    pane->customName = name;
    return pane;
}

inline std::string nameOf(const WorkspacePane* pane) {
    return pane ? pane->customName.value_or("unnamed") : "none";
}

}  // namespace TermMux::Testing
