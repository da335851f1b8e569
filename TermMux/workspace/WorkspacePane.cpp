// A workspace pane: its session and the pane's state; its program ends with it.
#include "TermMux/workspace/WorkspacePane.h"

#include <stdexcept>

namespace TermMux {

WorkspacePane::WorkspacePane(std::shared_ptr<PaneSession> session) : session_(std::move(session)) {
    if (!session_) throw std::invalid_argument("a workspace pane needs a session");
}

WorkspacePane::~WorkspacePane() {
    // Others may still share the session object (a surface being torn down, a queued job); the
    // program does not outlive the pane.
    session_->terminate();
}

std::optional<std::string_view> WorkspacePane::givenName() const {
    if (!customName || customName->empty()) return std::nullopt;
    return *customName;
}

}  // namespace TermMux
