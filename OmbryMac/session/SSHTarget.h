// The SSH destination of a remote pane, as far as the pane's launch needs it. The SSH subsystem
// owns the launch plans; a target may carry one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace OmbryMac {

struct SSHLaunchPlan {
    enum class Transport { ssh, mosh };
    enum class AgentDirective { disabled, removeInherited };

    std::string executable;
    std::vector<std::string> arguments;  // the whole argument vector
    std::map<std::string, std::string> environment;
    std::optional<AgentDirective> agentDirective;
    Transport transport = Transport::ssh;
    std::string label;

    // Removes SSH_AUTH_SOCK when the plan has an agent directive, then merges the plan's
    // environment, the plan's values winning.
    void applyEnvironment(std::map<std::string, std::string>& environment) const;

    friend bool operator==(const SSHLaunchPlan&, const SSHLaunchPlan&) = default;
};

struct SSHTarget {
    std::string host;
    std::optional<std::string> user;
    std::optional<std::uint16_t> port;
    std::optional<SSHLaunchPlan> plan;

    // The plan's arguments, else "ssh" [-p port] [-l user] -- host.
    std::vector<std::string> arguments() const;
    // The plan's label, else [user@]host with the host cut at its first dot unless it is an
    // address.
    std::string displayName() const;

    friend bool operator==(const SSHTarget&, const SSHTarget&) = default;
};

}  // namespace OmbryMac
