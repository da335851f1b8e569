// Validation of host profiles.
#include "OmbryLibrary/ssh/HostProfile.h"

#include "OmbryLibrary/safety/DisguisingCharacters.h"
#include "OmbryLibrary/ssh/NameCharacters.h"
#include "OmbryLibrary/ssh/PortRule.h"
#include "OmbryLibrary/ssh/SSHDestination.h"

#include "ai-core/base/UnicodeText.h"

namespace OmbryLibrary {
namespace {

std::string doubleQuoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The limit counts user-perceived characters, not bytes. An empty name fails too, so a profile
// must keep a session name even when it does not use tmux.
bool isValidTmuxSession(std::string_view name) {
    return !name.empty() && !containsInvalidNameCharacter(name) &&
           VarekAICore::graphemeCount(name) <= HostProfile::maximumTmuxSessionLength;
}

// Only "~/" is taken as a home path; "~" alone or "~user/x" fails. A NUL is refused because a C
// string would end there and name another path.
bool isValidAgentSocket(std::string_view path) {
    return (path.starts_with("/") || path.starts_with("~/")) && path.find('\0') == std::string_view::npos;
}

}  // namespace

bool HostProfile::isValidJump(std::string_view jump) {
    // Splits at the first colon: "ops@bastion:2222" gives "ops@bastion" and "2222". Without a
    // colon, substr with npos takes the whole text and no port is needed; a second colon ends up
    // in the port part and fails it.
    const std::size_t colon = jump.find(':');
    if (!SSHDestination::isValid(jump.substr(0, colon))) return false;
    return colon == std::string_view::npos || isDecimalPort(jump.substr(colon + 1));
}

std::vector<std::string> HostProfile::validationMessages() const {
    std::vector<std::string> messages;
    if (!SSHDestination::isValid(destination))
        messages.push_back("Destination " + doubleQuoted(destination) + " is not a valid host or alias.");
    // The name and the badge's label are shown in lists and title bars: nothing in them may hide.
    if (displayName)
        if (auto problem = disguisedNameProblem(*displayName, "Name")) messages.push_back(std::move(*problem));
    if (auto problem = disguisedNameProblem(environment.label(), "Label")) messages.push_back(std::move(*problem));
    // The range is enforced here, not on decoding: a stored 70000 loads and is reported by this
    // line. No port at all is valid.
    if (port && (*port < 1 || *port > 65535)) messages.push_back("Port must be between 1 and 65535.");
    for (const auto& jump : jumps)
        if (!isValidJump(jump)) messages.push_back("Jump host " + doubleQuoted(jump) + " is not valid.");
    for (const auto& forward : forwards)
        if (!forward.isValid()) messages.push_back("Forward " + forward.summary() + " is not valid.");
    if (!isValidTmuxSession(tmuxSession))
        messages.push_back("tmux session name may use letters, digits, - and _ only.");
    if (agentSocket && !isValidAgentSocket(*agentSocket))
        messages.push_back("Agent socket must be an absolute path.");
    return messages;
}

}  // namespace OmbryLibrary
