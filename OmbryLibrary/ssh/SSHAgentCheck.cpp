// The ssh-add -l run behind the agent's status text.
#include "OmbryLibrary/ssh/SSHAgentCheck.h"

#include "OmbryLibrary/process/LossyText.h"
#include "OmbryLibrary/process/ProcessRunner.h"
#include "OmbryLibrary/ssh/TextLines.h"

namespace OmbryLibrary {

// Applies an agent choice to a child's environment and runs ssh-add -l in it. The variables from
// applicationEnvironment() go through environment(), and what that returns is what run() takes.
// run() blocks until the process runner returns or fails. The three share no state, so everything
// they need comes in as an argument.
SSHAgentCheck::Environment SSHAgentCheck::applicationEnvironment() {
    return ProcessRunner::currentEnvironment();
}

std::optional<SSHAgentCheck::Environment> SSHAgentCheck::environment(const SSHAgentSetting& agent,
                                                                     Environment application,
                                                                     std::string_view home) {
    const auto selection = agent.environmentSelection(home);
    using Kind = SSHAgentSetting::EnvironmentSelection::Kind;
    switch (selection.kind) {
        case Kind::corsalisUnavailable:
            return std::nullopt;
        case Kind::socket:
            application[SSHAgentSetting::variable] = selection.path;
            break;
        case Kind::inherit:
            break;
    }
    return application;
}

SSHAgentCheck::Result SSHAgentCheck::run(const std::string& sshAdd, const Environment& environment,
                                         double timeout) {
    ProcessRunner::Output output;
    try {
        output = ProcessRunner::runBlocking(sshAdd, {"-l"}, environment, std::nullopt, timeout);
    } catch (const ProcessRunner::Failure&) {
        return {false, std::nullopt};
    }
    // The exit status is not looked at: ssh-add ends with a non-zero one for an agent without
    // keys, yet its message is still the answer.
    const std::string printed = output.text() + lossyUTF8(output.stderr);
    const std::string_view trimmed = trimmingWhiteSpace(printed);
    if (trimmed.empty()) return {true, std::nullopt};
    // trimmed only points into printed, so the text is copied before printed goes out of scope.
    return {true, std::string(trimmed)};
}

}  // namespace OmbryLibrary
