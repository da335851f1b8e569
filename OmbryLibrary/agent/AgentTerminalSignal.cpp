// Substring tests over a pane's notification.
#include "OmbryLibrary/agent/AgentTerminalSignal.h"

#include <chrono>
#include <initializer_list>
#include <string>

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

// Finds words inside longer ones too, so "approve" also covers "approved". The text must already
// be lowercase.
bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
    for (const std::string_view word : words)
        if (text.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

std::optional<AgentEvent> AgentTerminalSignal::event(std::string_view title, std::string_view body,
                                                     std::optional<AgentKind> agent,
                                                     std::string_view pane) {
    // The space keeps the end of the title and the start of the body from joining into a word that
    // neither holds.
    std::string text = std::string(title) + " " + std::string(body);
    text = VarekAICore::lowercased(text);
    // A given agent is taken as it is; otherwise the text must name one, and "claude" wins when
    // both names occur.
    if (!agent) {
        if (containsAny(text, {"claude"}))
            agent = AgentKind::claudeCode;
        else if (containsAny(text, {"codex"}))
            agent = AgentKind::codex;
        else
            return std::nullopt;
    }
    AgentEvent event;
    event.pane = std::string(pane);
    event.agent = *agent;
    // The order decides: "Permission request failed" becomes waitingForPermission, not error. No
    // branch yields ended, so AgentStatusBoard::apply ignores these events once the pane's hooks
    // have reported.
    if (containsAny(text, {"permission", "approve", "approval"}))
        event.state = AgentState::waitingForPermission;
    else if (containsAny(text, {"error", "failed"}))
        event.state = AgentState::error;
    else
        event.state = AgentState::waitingForInput;
    // Taken from the arguments, not from the lowercased text, so the message keeps its capitals.
    event.message = std::string(body.empty() ? title : body);
    event.source = AgentEvent::Source::terminal;
    event.time = std::chrono::system_clock::now();
    return event;
}

}  // namespace OmbryLibrary
