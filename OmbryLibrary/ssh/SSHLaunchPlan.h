// The launch plan of a remote pane opened from a saved host profile: its program, complete
// argument vector and environment changes, the destination it was built for and the pane label.
// So far the fields that targets and the pane's launch read; the plan builder fills the rest.
#pragma once

#include "OmbryLibrary/ssh/HostProfile.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary {

struct SSHLaunchPlan {
    using Transport = HostProfile::Transport;
    enum class AgentDirective { disabled, removeInherited };

    std::string executable;
    std::vector<std::string> arguments;  // the whole argument vector, element 0 included
    std::map<std::string, std::string> environment;
    std::string destination;  // the profile's destination, unchanged
    std::optional<AgentDirective> agentDirective;
    Transport transport = Transport::ssh;
    std::string label;

    // Removes SSH_AUTH_SOCK when the plan has an agent directive, then merges the plan's
    // environment, the plan's values winning.
    void applyEnvironment(std::map<std::string, std::string>& environment) const;

    friend bool operator==(const SSHLaunchPlan&, const SSHLaunchPlan&) = default;
};

}  // namespace OmbryLibrary
