/*
 * Turns the end of a tmux preview attachment into what the user is told. One function sorts the
 * end, the transport's diagnostic and the presentation flag into a failure value or none, and the
 * other maps that value to its English sentence. Both are pure lookups without shared state.
 */
#include "app/remote/SSHTmuxPreviewOpenFailure.h"

namespace Ombry::SSHTmuxPreviewOpenFailures {

const char* informativeText(SSHTmuxPreviewOpenFailure failure) {
    switch (failure) {
        case SSHTmuxPreviewOpenFailure::profileChanged:
            return "The saved SSH profile changed. Reopen the form and select it again.";
        case SSHTmuxPreviewOpenFailure::unsupportedProfile:
            return "This SSH profile cannot start a tmux preview.";
        case SSHTmuxPreviewOpenFailure::agentUnavailable:
            return "The configured Corsalis SSH agent is unavailable.";
        case SSHTmuxPreviewOpenFailure::connectionFailed:
            return "Check that the host key is known, SSH can authenticate without prompting, "
                   "and the named session exists.";
        case SSHTmuxPreviewOpenFailure::unexpectedOutput:
            return "The server sent text before the tmux control stream.";
        case SSHTmuxPreviewOpenFailure::layoutUnavailable:
            return "Ombry could not display the remote pane layout.";
    }
    return "";
}

std::optional<SSHTmuxPreviewOpenFailure> reason(
    const TermMux::TmuxNativeAttachmentEnd& end,
    const TermMux::TmuxPreviewOpening::Transport::Diagnostic& diagnostic, bool presentationFailed) {
    using EndCase = TermMux::TmuxNativeAttachmentEnd::Case;
    // The flag is tested before the end itself, so a detach that comes with a failed presentation
    // still yields layoutUnavailable.
    if (presentationFailed) return SSHTmuxPreviewOpenFailure::layoutUnavailable;
    if (end.endCase == EndCase::detached) return std::nullopt;
    if (end.endCase == EndCase::presentationFailed)
        return SSHTmuxPreviewOpenFailure::layoutUnavailable;
    using StartupCase = TermMux::TmuxPreviewOpening::Transport::Failure::Case;
    // Only invalidOpener is singled out; another recorded failure, or an end with no failure at
    // all, falls through to connectionFailed.
    if (diagnostic.failure && diagnostic.failure->failureCase == StartupCase::invalidOpener)
        return SSHTmuxPreviewOpenFailure::unexpectedOutput;
    return SSHTmuxPreviewOpenFailure::connectionFailed;
}

}  // namespace Ombry::SSHTmuxPreviewOpenFailures
