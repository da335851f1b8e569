// The environment changes of a launch plan.
#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

namespace OmbryLibrary {

void SSHLaunchPlan::applyEnvironment(std::map<std::string, std::string>& env) const {
    if (agentDirective) env.erase("SSH_AUTH_SOCK");
    for (const auto& [key, value] : environment) env[key] = value;
}

}  // namespace OmbryLibrary
