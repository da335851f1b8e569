// The per-pane session factory's decisions: which program runs in a pane (the user's shell, the
// QA profile's zsh, ssh or an editor program), in which folder, with exactly which environment,
// and the pane's identifiers and agent-bridge tokens. The session is then made from the result.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/launch/LaunchProfile.h"
#include "TermMux/launch/SessionServices.h"
#include "TermMux/launch/ShellLocale.h"
#include "TermMux/workspace/PaneSpawner.h"

namespace TermMux {

// What to run: the six fields of the base session's launch description.
struct PaneProgram {
    std::string executable;
    std::vector<std::string> arguments;  // argv[0] included
    std::map<std::string, std::string> environment;
    std::optional<std::string> directory;
    bool requiresWorkingDirectory = false;
    bool integrated = false;
    friend bool operator==(const PaneProgram&, const PaneProgram&) = default;
};

// A pane the factory refuses when the context names no refusal of its own.
class PaneLaunchRefused final : public std::exception {
  public:
    const char* what() const noexcept override { return "This pane cannot be opened."; }
};

// Everything the factory reads of the application.
struct PaneLaunchContext {
    using Environment = std::map<std::string, std::string>;
    Environment applicationEnvironment;
    const LaunchProfile* profile = nullptr;       // the valid QA profile, if any
    std::optional<bool> shellIntegrationDefault;  // user default "shellIntegration" when a Bool
    std::optional<bool> wrapTypedSSHDefault;      // "remote.wrapTypedSSH" when a Bool
    std::optional<bool> remoteShellIntegrationDefault;  // "remote.shellIntegration" when a Bool
    ShellLocale locale;
    std::string loginShell;  // the account's shell
    std::string homeFolder;
    std::optional<std::string> commandLineToolFolder;
    const SessionServices* services = nullptr;  // null: AbsentSessionServices
    // Sets up a local pane's environment for ssh typed at its prompt (agent socket, wrapper).
    std::function<void(Environment&, const PaneLaunchContext&)> applyTypedSSHEnvironment;
    // Throws the application's refusal of a pane (a QA profile pane for a remote target, an
    // editor pane with a remote target); unset, or when it returns, PaneLaunchRefused is thrown.
    std::function<void()> refuse;
};

struct PaneLaunch {
    std::string historySessionID;  // upper-case UUID
    std::string paneID;            // lower-case UUID
    bool isEditorPane = false;
    bool commandSuggestionQAEnabled = false;
    std::optional<std::string> terminalMCPToken;
    std::optional<std::string> terminalMCPProposalToken;
    PaneProgram program;
    // Said to the user when the login shell could not be used and the fallback shell runs.
    std::optional<std::string> shellWarning;
};

// The factory's steps 1 to 12 (identifiers, QA rules, base launch, editor bridge, pane
// identifiers, SSH support, remote and editor programs, LANG default, agent-bridge variables).
// Throws the context's refusal when the QA profile refuses the pane, and when an editor launch
// comes with a remote target; the profile's own refusal for a folder outside it.
PaneLaunch makePaneLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context);

// The fallback when the login shell cannot be run: /bin/zsh when present, else /bin/sh.
std::string fallbackShellPath();

// "ombry-proposal-" followed by exactly 64 lower-case hexadecimal characters.
bool isValidProposalToken(const std::string& token);
// 32 random bytes as 64 lower-case hexadecimal characters; none when the random source fails.
std::optional<std::string> makeAgentToken();
// A new random UUID in its canonical upper-case text.
std::string makeUUID();

}  // namespace TermMux
