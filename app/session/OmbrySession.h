// The per-pane session: a local terminal session whose program, folder, environment,
// identifiers and agent-bridge tokens the per-pane factory decided (the user's shell, the QA
// profile's zsh, ssh or an editor program), with the pane's privacy state. Sessions are made
// only through make().
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "TermMux/launch/PaneLaunch.h"
#include "TermMux/workspace/PaneSession.h"
#include "TermSession/session/TerminalSession.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/session/ScannerBox.h"
#include "app/session/TerminalMCPSource.h"

namespace Ombry {

using OmbryLibrary::SSHTarget;

class OmbrySession final : public TermSession::TerminalSession, public TermMux::PaneSession {
  public:
    static constexpr std::uint16_t initialColumns = 100;
    static constexpr std::uint16_t initialRows = 30;

    // Throws AppValidationProfile::Failure (QA refusals, an editor with a remote target) and the
    // base session's errors.
    // The panes' localized fold summaries.
    static TermEngine::FoldSummary::Templates foldSummaryTemplates();
    // Its finished commands go to the history through the recorder; none: they are not kept. Its
    // output records are stamped with the secure state (the application's); none: one of its own,
    // off and never flipped.
    static std::shared_ptr<OmbrySession> make(
        const TermMux::PaneLaunchRequest& request, const TermMux::PaneLaunchContext& context,
        ApplicationHistoryFeed::Recorder history = {},
        std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr);
    // The session that runs a launch already decided for the request.
    static std::shared_ptr<OmbrySession> make(
        TermMux::PaneLaunch launch, const TermMux::PaneLaunchRequest& request,
        ApplicationHistoryFeed::Recorder history = {},
        std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr);

    const std::string& historySessionID() const { return launch_.historySessionID; }
    const std::string& paneID() const { return launch_.paneID; }
    const std::optional<std::string>& terminalMCPToken() const { return launch_.terminalMCPToken; }
    const std::optional<std::string>& terminalMCPProposalToken() const {
        return launch_.terminalMCPProposalToken;
    }
    bool commandSuggestionQAEnabled() const { return launch_.commandSuggestionQAEnabled; }
    // The record of which finished command's output may leave this pane; empty for SSH and
    // editor panes.
    const std::shared_ptr<TerminalMCPSource>& publicOutputSource() const {
        return publicOutputSource_;
    }
    // Whether the entry's output may be shared under the stamps the caller took: both still
    // current, nothing private, no secure entry, and the source accepts the entry.
    bool allowsOutputSharing(const TermSession::CommandLog::Entry& entry,
                             std::uint64_t privacyGeneration, bool isPrivate, bool secureEnabled,
                             std::int64_t secureGeneration) const;
    // The secure keyboard entry stamp its output records are taken and checked with.
    TerminalMCPSecureState::Stamp secureStamp() const { return secureState_->current(); }
    const std::optional<std::string>& shellWarning() const { return launch_.shellWarning; }
    // Private sessions record no commands; the generation advances with every change.
    void setPrivate(bool isPrivate) override;

    // ---- TermMux::PaneSession ----
    void start(ExitCallback onExit, EventCallback onEvent) override;
    void terminate() override { TermSession::TerminalSession::terminate(); }
    // The remote stream scanner and context tracker start afresh before `reset`, so nothing
    // of the ended connection's host or half-read output reaches the new one.
    bool relaunchInPlace(const std::function<void()>& reset) override;
    std::optional<std::string> currentDirectory() const override;
    const std::optional<SSHTarget>& remote() const override { return remote_; }
    // What the pane's output reports about remote hosts, and the scanner that reads it.
    const std::shared_ptr<OmbryLibrary::RemoteContextTracker>& remoteContext() const {
        return remoteContext_;
    }
    const std::shared_ptr<ScannerBox>& remoteScanner() const { return remoteScanner_; }
    // The remote target recorded with a finished command when the pane has none of its own.
    std::optional<SSHTarget> remoteTarget(std::string_view commandLine) const;
    bool isEditorPane() const override { return launch_.isEditorPane; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    std::optional<TermSession::CommandLog::Entry> lastCommand() const override;
    bool shellOwnsTerminal() const override;
    bool isShellIntegrated() const override { return launch().integrated; }
    double elapsedTime() const override { return TermSession::TerminalSession::elapsedTime(); }
    bool isRunning() const override { return TermSession::TerminalSession::isRunning(); }
    void reportFocus(bool focused) override;
    bool compressIdleScrollback() override;

    OmbrySession(TermMux::PaneLaunch launch, std::optional<SSHTarget> remote,
                 ApplicationHistoryFeed::Recorder history = {},
                 std::shared_ptr<const TerminalMCPSecureState> secureState = nullptr);

  protected:
    // Records the command in the history unless the pane is private or an editor pane.
    void didFinishCommand(const TermSession::CommandLog::Entry& entry) override;

  private:
    // The public output record's side of host events and of output (OmbrySessionPublicOutput).
    void recordPublicOutput(const HostEvent& event);
    void dropPendingStartOnHiddenInput();
    TerminalMCPSource::Stamp publicOutputStamp() const;

    TermMux::PaneLaunch launch_;
    std::optional<SSHTarget> remote_;
    ApplicationHistoryFeed::Recorder historyRecorder_;
    // Never null.
    std::shared_ptr<const TerminalMCPSecureState> secureState_;
    TermMux::SessionPrivacyState privacy_;
    std::shared_ptr<OmbryLibrary::RemoteContextTracker> remoteContext_ =
        std::make_shared<OmbryLibrary::RemoteContextTracker>();
    std::shared_ptr<ScannerBox> remoteScanner_ = std::make_shared<ScannerBox>();
    std::shared_ptr<TerminalMCPSource> publicOutputSource_ = std::make_shared<TerminalMCPSource>();
};

}  // namespace Ombry
