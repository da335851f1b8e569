// The per-pane state of ghost-text prediction: the proposal offered to the renderer, what the
// last presented frame painted, the model's last answer, the dismissed command line and whether
// an accepted suggestion is being written; the phases of the QA trace; and the paint permit
// shared between a proposal and its paint check on the render queue.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/prediction/GhostTextCandidate.h"
#include "TermRender/overlay/ViewportSuggestion.h"
#include "TermSession/session/TerminalSession.h"
#include "common/Locked.h"

namespace Ombry {

using ShellBufferSnapshot = TermShell::ShellBufferSnapshot;

enum class GhostTextPhase : std::uint8_t {
    disabled,
    privacy,
    composition,
    focus,
    prompt,
    selection,
    editChannel,
    observation,
    cursorOrDismissal,
    renderCursor,
    noPrediction,
    proposal,
    presented
};

// The case name.
const char* rawValue(GhostTextPhase phase);
std::optional<GhostTextPhase> ghostTextPhase(std::string_view rawValue);

// Shared by a proposal and its paint check; revoking makes every later check fail.
class PaintPermit final {
  public:
    bool permitted() {
        return permitted_.withLock([](bool& value) { return value; });
    }
    void revoke() { permitted_.exchange(false); }

  private:
    OmbryCommon::Locked<bool> permitted_{true};
};

struct GhostTextProposal {
    ShellBufferSnapshot input;
    OmbryLibrary::GhostTextCandidate candidate;
    TermRender::ViewportSuggestion render;
    std::shared_ptr<PaintPermit> permit;
};

struct GhostTextState {
    // Trace lines a pane writes at most.
    static constexpr int maximumTraceLines = 80;

    std::optional<GhostTextPhase> lastTracedPhase;
    int traceCount = 0;
    std::optional<GhostTextProposal> pending;
    std::optional<std::string> presented;
    // The input the local model was last asked for, and its answer once it came.
    std::optional<std::pair<ShellBufferSnapshot, std::optional<std::string>>> model;
    std::optional<ShellBufferSnapshot> dismissedInput;
    bool editing = false;
};

}  // namespace Ombry
