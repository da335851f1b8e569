#include "TermSession/session/TerminalLaunch.h"

#include "TermShell/integration/ShellIntegration.h"
#include "pty/process/PTYProcess.h"

namespace TermSession {

TerminalLaunch TerminalLaunch::shell(const std::string& executable, const Environment& environment, bool integration,
                                     const std::optional<std::string>& reportingID) {
    const auto plan = TermShell::ShellIntegration::launchPlan(executable, environment, integration, reportingID);
    return TerminalLaunch{.executable = plan.executable,
                          .arguments = plan.arguments,
                          .environment = plan.environment,
                          .directory = {},
                          .requiresWorkingDirectory = false,
                          .integrated = plan.integrated};
}

TerminalLaunch TerminalLaunch::shellIn(const std::string& directory, const Environment& environment,
                                       bool integration) {
    TerminalLaunch launch = shell(loginShellPath(), environment, integration, std::nullopt);
    launch.directory = directory;
    return launch;
}

std::string TerminalLaunch::loginShellPath() { return TermPTY::PTYProcess::defaultShellPath(); }

}  // namespace TermSession
