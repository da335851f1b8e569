// The agent board, the agent of a pane, notifications from agents and focusing a pane.
#include "app/desktop/AgentHub.h"

#include "app/attention/PaneAttention.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/pane/PaneView.h"
#include "app/settings/AppDefaults.h"

namespace Ombry {

const char* agentName(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode:
            return "Claude Code";
        case AgentKind::codex:
            return "Codex";
        case AgentKind::gemini:
            return "Gemini CLI";
        case AgentKind::opencode:
            return "OpenCode";
        case AgentKind::aider:
            return "Aider";
        case AgentKind::amp:
            return "Amp";
        case AgentKind::other:
            break;
    }
    return "Agent";
}

const char* agentStateText(AgentState state) {
    switch (state) {
        case AgentState::working:
            return "Working";
        case AgentState::waitingForInput:
            return "Waiting for you";
        case AgentState::waitingForPermission:
            return "Needs approval";
        case AgentState::error:
            return "Error";
        case AgentState::ended:
            break;
    }
    return "Ended";
}

bool agentStateNeedsAttention(AgentState state) {
    return state == AgentState::waitingForInput || state == AgentState::waitingForPermission ||
           state == AgentState::error;
}

void AgentStatusBoard::apply(const std::string& pane, const AgentStatus& status) {
    const auto found = statuses_.find(pane);
    if (found != statuses_.end() && found->second.fromHooks && !status.fromHooks) return;
    statuses_[pane] = status;
}

std::optional<AgentStatus> AgentStatusBoard::status(const std::string& pane) const {
    const auto found = statuses_.find(pane);
    if (found == statuses_.end()) return std::nullopt;
    return found->second;
}

AgentHub& AgentHub::shared() {
    static AgentHub* instance = new AgentHub;
    return *instance;
}

AgentHub::AgentHub() : kinds_(std::make_shared<NoAgentKinds>()) {}

std::optional<AgentKind> AgentHub::agentKind(PaneView& pane) const {
    PaneSession& session = pane.session();
    if (pane.isPrivate() || session.isEditorPane() || session.remote()) return std::nullopt;
    const auto last = session.lastCommand();
    if (!last || last->finished) return std::nullopt;
    if (last->command.starts_with(' ') || last->command.starts_with('\t')) return std::nullopt;
    return kinds_->detect(last->command);
}

void AgentHub::noteNotification(const std::string& title, const std::string& body, PaneView& pane) {
    if (AppDefaults::shared().boolean(MenuBarActivity::enabledKey) != true) return;
    const auto agent = agentKind(pane);
    if (!agent) return;
    const auto state = kinds_->terminalSignal(title, body, *agent);
    if (!state) return;
    board_.apply(PaneAttention::paneID(pane), {*agent, *state, false});
    MenuBarActivity::shared().refresh();
}

void AgentHub::focus(const std::string& paneID) {
    PaneView* pane = nullptr;
    for (PaneView* candidate : PaneAttention::allPanes())
        if (PaneAttention::paneID(*candidate) == paneID) {
            pane = candidate;
            break;
        }
    if (!pane || pane->isPrivate()) return;
    PaneAttention::shared().focus(pane);
}

}  // namespace Ombry
