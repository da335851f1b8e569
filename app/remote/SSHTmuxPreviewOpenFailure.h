// Why a tmux preview could not be opened, the sentence the failure alert gives for it, and the
// reason of an attachment that ended before it showed a window.
#pragma once

#include <optional>

#include "TermMux/tmux/TmuxNativeMailbox.h"
#include "TermMux/tmux/TmuxPreviewOpening.h"

namespace Ombry {

enum class SSHTmuxPreviewOpenFailure {
    profileChanged,      // the saved profile is gone or differs from the one chosen
    unsupportedProfile,  // ssh -G or the preview plan refused the host
    agentUnavailable,    // the configured Corsalis agent's socket is not usable
    connectionFailed,    // ssh or tmux ended before the preview could start
    unexpectedOutput,    // the host printed text before tmux's control stream
    layoutUnavailable,   // the remote pane layout could not be displayed
};

namespace SSHTmuxPreviewOpenFailures {

inline constexpr const char* message = "Could Not Open tmux Preview";

// The alert's informative text (English, the "TmuxPreview" key).
const char* informativeText(SSHTmuxPreviewOpenFailure failure);

// First match wins: a failed presentation, then a detach (no alert), then the transport's
// startup failure.
std::optional<SSHTmuxPreviewOpenFailure> reason(
    const TermMux::TmuxNativeAttachmentEnd& end,
    const TermMux::TmuxPreviewOpening::Transport::Diagnostic& diagnostic, bool presentationFailed);

}  // namespace SSHTmuxPreviewOpenFailures
}  // namespace Ombry
