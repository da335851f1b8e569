/*
 * Builds the launch description for the user's default shell by asking the shell integration for a
 * plan and copying its results.
 */
#include "session/TerminalLaunch.h"

#include "integration/ShellIntegration.h"
#include "process/PTYProcess.h"

namespace TermView {

TerminalLaunch TerminalLaunch::shellIn(const std::string& directory, const Environment& environment,
                                       bool integration) {
    // The executable, arguments and environment are taken from one plan and belong together.
    // integrated records the plan's own answer, not the integration argument.
    const auto plan = TermShell::ShellIntegration::launchPlan(loginShellPath(), environment,
                                                              integration, std::nullopt);
    return TerminalLaunch{.executable = plan.executable,
                          .arguments = plan.arguments,
                          .environment = plan.environment,
                          .directory = directory,
                          .requiresWorkingDirectory = false,
                          .integrated = plan.integrated};
}

std::string TerminalLaunch::loginShellPath() { return TermPTY::PTYProcess::defaultShellPath(); }

}  // namespace TermView
