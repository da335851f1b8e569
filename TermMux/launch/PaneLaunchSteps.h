// The steps of a pane's launch, one concern each, in the order makePaneLaunch takes them: the
// pane's identifiers (PaneLaunch.cpp), the program and its folder (PaneLaunchProgram.cpp), and
// its environment with the agent bridge (PaneLaunchEnvironment.cpp). Private to launch/.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "TermMux/launch/PaneLaunch.h"

namespace TermMux::PaneLaunchSteps {

using Environment = std::map<std::string, std::string>;

std::string lowered(std::string text);

// A launch with its identifiers and the QA command suggestion decided, and no program yet.
PaneLaunch identifiedLaunch(const PaneLaunchRequest& request, const PaneLaunchContext& context);

// The shell the pane starts from: the QA profile's zsh in the profile's folder (a remote pane
// refused), else the user's login shell (the fallback shell, with the launch's warning, when it
// cannot be started) in the requested folder or the home folder.
PaneProgram shellProgram(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                         PaneLaunch& launch);
// ssh (or the target's plan) in place of the shell.
void runRemoteProgram(const OmbryLibrary::SSHTarget& target, const SessionServices& services,
                      PaneProgram& program);
// The editor on its argument in place of the shell, with no pane identity; refused for a remote
// pane.
void runEditorProgram(const PaneLaunchRequest& request, const PaneLaunchContext& context,
                      PaneProgram& program);

// Drops the agent-bridge variables inherited from the application, then offers the bridge to an
// integrated local shell: its token (and a valid proposal token the request carries) go into
// the launch. Answers the broker's socket; none when not offered.
std::optional<std::string> offerAgentBridge(const PaneLaunchRequest& request,
                                            const SessionServices& services, PaneLaunch& launch);
// A local pane's editor bridge, identity and typed-ssh support.
void addLocalPaneEnvironment(const PaneLaunchContext& context, const SessionServices& services,
                             const PaneLaunch& launch, Environment& env);
// The language default, then the agent bridge's variables when it was offered.
void finishEnvironment(const PaneLaunchContext& context, const std::optional<std::string>& socket,
                       PaneLaunch& launch);

}  // namespace TermMux::PaneLaunchSteps
