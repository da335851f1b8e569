// The agent board, the agent of a pane, notifications from agents and focusing a pane.
#include "app/desktop/AgentHub.h"

#include <chrono>

#include "OmbryLibrary/agent/AgentTerminalSignal.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/pane/PaneView.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OpenPanes.h"

namespace Ombry {

// Keeps the agent board current from two feeds and leads back from a board entry to its pane. A
// desktop notification has to be read first, for the agent from the pane's running command and for
// the state from the text, while a hook event arrives with both already set. Both paths stamp the
// event with the pane's identifier and their source, apply it to the board and only then call
// boardChanged, so a listener sees the new status. The agent of a pane is not stored but worked
// out from its session on each call.
const char* agentName(AgentKind kind) {
    return OmbryLibrary::AgentKinds::displayName(kind).data();  // a literal of the kind table
}

const char* agentStateText(AgentState state) {
    return OmbryLibrary::AgentStates::title(state).data();  // a literal of the state table
}

bool agentStateNeedsAttention(AgentState state) {
    return OmbryLibrary::AgentStates::needsAttention(state);
}

std::optional<AgentKind> LibraryAgentKinds::detect(std::string_view commandLine) const {
    return OmbryLibrary::AgentKinds::detect(commandLine);
}

std::optional<AgentState> LibraryAgentKinds::terminalSignal(std::string_view title,
                                                            std::string_view body,
                                                            AgentKind agent) const {
    const auto event = OmbryLibrary::AgentTerminalSignal::event(title, body, agent, "");
    if (!event) return std::nullopt;
    return event->state;
}

AgentHub::AgentHub(PaneAttention& attention)
    : attention_(attention), kinds_(std::make_shared<LibraryAgentKinds>()) {}

std::optional<AgentKind> AgentHub::agentKind(const PaneControls& pane) const {
    TermMux::PaneSession& session = pane.session();
    // noteHookEvent refuses the same three sorts of pane; keep the two checks alike, or one feed
    // could put a pane on the board that the other rejects.
    if (pane.isPrivate() || session.isEditorPane() || session.remote()) return std::nullopt;
    const auto last = session.lastCommand();
    // Once the command has finished, the agent it started no longer counts, even if the board
    // still holds a status for the pane.
    if (!last || last->finished) return std::nullopt;
    if (last->command.starts_with(' ') || last->command.starts_with('\t')) return std::nullopt;
    return kinds_->detect(last->command);
}

void AgentHub::noteNotification(const std::string& title, const std::string& body, PaneView& pane) {
    if (AppDefaults::shared().boolean(MenuBarActivity::enabledKey) != true) return;
    const auto agent = agentKind(pane);
    // The state reading needs the agent, so a notification from a pane without a recognised one is
    // dropped here and leaves the board as it was.
    if (!agent) return;
    const auto state = kinds_->terminalSignal(title, body, *agent);
    if (!state) return;
    // The pane, agent and state only: the notification's text is not kept as the message.
    OmbryLibrary::AgentEvent event;
    event.pane = PaneAttention::paneID(pane);
    event.agent = *agent;
    event.state = *state;
    event.source = OmbryLibrary::AgentEvent::Source::terminal;
    event.time = std::chrono::system_clock::now();
    board_.apply(event);
    if (boardChanged) boardChanged();
}

// Returns a sentence on refusal and none on success, which the socket routing turns into its
// answer. Unlike noteNotification it does not look at the "menuBar.activity" setting.
std::optional<std::string> AgentHub::noteHookEvent(const OmbryLibrary::AgentEvent& event) {
    PaneControls* pane = attention_.pane(event.pane);
    if (!pane) return "no such pane";
    TermMux::PaneSession& session = pane->session();
    if (pane->isPrivate() || session.isEditorPane() || session.remote())
        return "the pane does not take agent status";
    // The caller's event stays untouched: a copy gets the identifier of the pane actually found
    // and the hook source, whatever the event said about its source.
    OmbryLibrary::AgentEvent hook = event;
    hook.pane = PaneAttention::paneID(*pane);
    hook.source = OmbryLibrary::AgentEvent::Source::hook;
    board_.apply(hook);
    if (boardChanged) boardChanged();
    return std::nullopt;
}

void AgentHub::focus(const std::string& paneID) {
    PaneControls* pane = nullptr;
    for (PaneControls* candidate : attention_.openPanes().all())
        if (PaneAttention::paneID(*candidate) == paneID) {
            pane = candidate;
            break;
        }
    if (!pane || pane->isPrivate()) return;
    attention_.focus(pane);
}

}  // namespace Ombry
