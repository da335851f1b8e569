// The per-pane session's public output record: fed by command starts and finishes of a local,
// non-editor pane, with the pane's stamps and eligibility taken at each event; a password
// prompt during a command drops its pending start.
#include "app/session/OmbrySession.h"

namespace Ombry {

TerminalMCPSource::Stamp OmbrySession::publicOutputStamp() const {
    return {privacy_.stamp(), secureStamp()};
}

void OmbrySession::recordPublicOutput(const HostEvent& event) {
    using Event = TermSession::Event;
    if (remote_ || launch_.isEditorPane) return;
    const auto* started = event.event.as<Event::CommandStarted>();
    const bool finished = event.event.as<Event::CommandFinished>() != nullptr;
    if (!started && !finished) return;
    const TerminalMCPSource::Stamp stamp = publicOutputStamp();
    // Not a command inside an ssh session of this shell, and no password prompt showing.
    const bool eligible = !remoteContext_->hostAtCommandStart() &&
                          TermSession::TerminalSession::isInputHidden() == false;
    if (started) {
        auto last = lastCommand();
        if (last && last->command != started->commandLine) last.reset();
        publicOutputSource_->recordStart(last, stamp, eligible);
    } else {
        publicOutputSource_->recordCompletion(event.completedCommand, stamp, eligible);
    }
}

void OmbrySession::dropPendingStartOnHiddenInput() {
    if (!publicOutputSource_->hasPendingStart()) return;
    if (TermSession::TerminalSession::isInputHidden() != false)
        publicOutputSource_->dropPendingStart();
}

bool OmbrySession::allowsOutputSharing(const TermSession::CommandLog::Entry& entry,
                                       std::uint64_t privacyGeneration, bool isPrivate,
                                       bool secureEnabled, std::int64_t secureGeneration) const {
    const TermMux::SessionPrivacyStamp current = privacy_.stamp();
    const TerminalMCPSecureState::Stamp secure = secureStamp();
    if (privacyGeneration != current.generation || isPrivate || secureEnabled ||
        current.isPrivate || secure.enabled || secure.generation != secureGeneration)
        return false;
    return publicOutputSource_->accepts(
        entry, {{privacyGeneration, isPrivate}, {secureEnabled, secureGeneration}});
}

}  // namespace Ombry
