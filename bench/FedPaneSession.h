// A pane session without a program: its output is whatever the benchmark feeds into its engine,
// and its last command whatever the benchmark sets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TermMux/workspace/PaneSession.h"
#include "TermMux/workspace/SessionPrivacyState.h"
#include "TermSession/session/StreamTerminalSession.h"

namespace OmbryBench {

class FedPaneSession final : public TermMux::PaneSession {
  public:
    FedPaneSession()
        : stream_(
              100, 30, [](std::vector<std::uint8_t>) { return true; },
              [](std::uint16_t, std::uint16_t) {}) {}

    // The stream session copies its observer for every event; a shared callback keeps that
    // copy as cheap as the local session's direct call.
    void start(ExitCallback, EventCallback onEvent) override {
        auto callback = std::make_shared<const EventCallback>(std::move(onEvent));
        stream_.setEventObserver([callback](const TermEngine::Event& event) {
            (*callback)({event, std::nullopt});
        });
    }
    void terminate() override {}
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<Ombry::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    std::optional<TermSession::CommandLog::Entry> lastCommand() const override { return last; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

    void feed(std::string_view bytes) {
        stream_.feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }

    // The command log's last entry, as the benchmark sets it.
    std::optional<TermSession::CommandLog::Entry> last;

  private:
    TermSession::StreamTerminalSession stream_;
    std::optional<Ombry::SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

}  // namespace OmbryBench
