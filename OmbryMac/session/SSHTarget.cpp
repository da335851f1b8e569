// Arguments and labels of SSH targets.
#include "session/SSHTarget.h"

#include <arpa/inet.h>

namespace OmbryMac {
namespace {

// Tries the text as IPv4, then as IPv6; 16 bytes hold either binary form, and only the success of
// the parse counts.
bool isAddress(const std::string& host) {
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

}  // namespace

void SSHLaunchPlan::applyEnvironment(std::map<std::string, std::string>& env) const {
    // Erasing comes before the merge, so an SSH_AUTH_SOCK from the plan's own environment
    // survives.
    if (agentDirective) env.erase("SSH_AUTH_SOCK");
    for (const auto& [key, value] : environment) env[key] = value;
}

std::vector<std::string> SSHTarget::arguments() const {
    if (plan) return plan->arguments;
    std::vector<std::string> out{"ssh"};
    if (port) out.insert(out.end(), {"-p", std::to_string(*port)});
    if (user) out.insert(out.end(), {"-l", *user});
    // After "--" ssh reads no more options, so a host that starts with a dash stays a host.
    out.insert(out.end(), {"--", host});
    return out;
}

std::string SSHTarget::displayName() const {
    if (plan && !plan->label.empty()) return plan->label;
    std::string shortHost = host;
    // The name a.b.c becomes a; a name without a dot stays whole, since substr accepts npos as the
    // length.
    if (!isAddress(host)) shortHost = host.substr(0, host.find('.'));
    return user ? *user + "@" + shortHost : shortHost;
}

}  // namespace OmbryMac
