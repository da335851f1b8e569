// The per-pane session: made from the factory's launch decisions.
#include "app/session/OmbrySession.h"

#include <QCoreApplication>

#include "app/session/RemoteCommandTarget.h"

namespace Ombry {
namespace {

TermSession::TerminalLaunch terminalLaunch(const TermMux::PaneProgram& program,
                                           const std::string& home) {
    TermSession::TerminalLaunch launch;
    launch.executable = program.executable;
    launch.arguments = program.arguments;
    launch.environment = program.environment;
    launch.directory = program.directory.value_or(home);
    launch.requiresWorkingDirectory = program.requiresWorkingDirectory;
    launch.integrated = program.integrated;
    return launch;
}

std::string reading(const char* text) {
    return QCoreApplication::translate("TerminalReading", text).toStdString();
}

}  // namespace

OmbrySession::OmbrySession(TermMux::PaneLaunch launch, std::optional<SSHTarget> remote,
                           ApplicationHistoryFeed::Recorder history,
                           std::shared_ptr<const TerminalMCPSecureState> secureState)
    : TermSession::TerminalSession(initialColumns, initialRows, terminalLaunch(launch.program, "/"),
                                   launch.commandSuggestionQAEnabled),
      launch_(std::move(launch)),
      remote_(std::move(remote)),
      historyRecorder_(std::move(history)),
      secureState_(secureState ? std::move(secureState)
                               : std::make_shared<const TerminalMCPSecureState>()) {
    setFoldSummaryTemplates(foldSummaryTemplates());
}

TermEngine::FoldSummary::Templates OmbrySession::foldSummaryTemplates() {
    return {reading("%@ line"), reading("%@ lines"), reading("%@ folded — click to unfold"),
            reading("exit %@")};
}

std::shared_ptr<OmbrySession> OmbrySession::make(
    const TermMux::PaneLaunchRequest& request, const TermMux::PaneLaunchContext& context,
    ApplicationHistoryFeed::Recorder history,
    std::shared_ptr<const TerminalMCPSecureState> secureState) {
    return make(makePaneLaunch(request, context), request, std::move(history),
                std::move(secureState));
}

std::shared_ptr<OmbrySession> OmbrySession::make(
    TermMux::PaneLaunch launch, const TermMux::PaneLaunchRequest& request,
    ApplicationHistoryFeed::Recorder history,
    std::shared_ptr<const TerminalMCPSecureState> secureState) {
    return std::make_shared<OmbrySession>(std::move(launch), request.remote, std::move(history),
                                          std::move(secureState));
}

void OmbrySession::setPrivate(bool isPrivate) {
    if (privacy_.setPrivate(isPrivate)) history().setRecording(!isPrivate);
}

void OmbrySession::start(ExitCallback onExit, EventCallback onEvent) {
    auto deliver = std::make_shared<EventCallback>(std::move(onEvent));
    std::weak_ptr<TermSession::TerminalSession> weakSelf = weak_from_this();
    // The output observer: notifications found in the output enter the pane's event path like
    // the engine's own.
    setOutputTap([box = remoteScanner_, tracker = remoteContext_, deliver, weakSelf](Bytes bytes) {
        if (auto self = std::static_pointer_cast<OmbrySession>(weakSelf.lock()))
            self->dropPendingStartOnHiddenInput();
        box->handleOutput(
            bytes, *tracker, [&deliver](const std::string& title, const std::string& body) {
                (*deliver)({TermSession::Event{TermSession::Event::Notification{title, body}}, {}});
            });
    });
    // Input typed while a command runs with echo off (a password read) keeps that command's
    // output private, as output arriving then does.
    setInputTap([weakSelf] {
        if (auto self = std::static_pointer_cast<OmbrySession>(weakSelf.lock()))
            self->dropPendingStartOnHiddenInput();
    });
    TermSession::TerminalSession::start(
        std::move(onExit), [deliver, weakSelf](const HostEvent& event) {
            if (auto self = std::static_pointer_cast<OmbrySession>(weakSelf.lock()))
                self->recordPublicOutput(event);
            (*deliver)({event.event, event.completedCommand});
        });
}

bool OmbrySession::relaunchInPlace(const std::function<void()>& reset) {
    return relaunch([this, &reset] {
        remoteScanner_->replaceScanner();
        remoteContext_->reset();
        if (reset) reset();
    });
}

void OmbrySession::didFinishCommand(const TermSession::CommandLog::Entry& entry) {
    if (privacy_.stamp().isPrivate || launch_.isEditorPane) return;
    historyRecorder_.record(entry, launch_.historySessionID,
                            remote_ ? remote_ : remoteTarget(entry.command));
}

std::optional<SSHTarget> OmbrySession::remoteTarget(std::string_view commandLine) const {
    return Ombry::remoteTarget(commandLine, remoteContext_->hostAtCommandStart());
}

std::optional<std::string> OmbrySession::currentDirectory() const {
    return history().currentDirectory();
}

void OmbrySession::reportFocus(bool focused) {
    TermSession::TerminalSurfaceSession::reportFocus(focused);
}

std::optional<TermSession::CommandLog::Entry> OmbrySession::lastCommand() const {
    return history().lastCommand();
}

bool OmbrySession::shellOwnsTerminal() const {
    return TermSession::TerminalSession::shellOwnsTerminal();
}

bool OmbrySession::compressIdleScrollback() {
    return compressScrollbackIfIdle();
}

}  // namespace Ombry
