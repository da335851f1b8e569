// `ombry ssh ARGS...`: the ssh a user types in an Ombry shell. With the typed-ssh setting on
// (OMBRY_SSH_WRAPPER set, which the shell integration's ssh function follows) an interactive
// connection carries the remote shell bootstrap, so the remote shell gets Ombry's integration;
// otherwise, or for a remote command, ssh runs with the arguments unchanged.
#pragma once

#include <string>
#include <vector>

#include "cli/commands/ToolContext.h"

namespace OmbryCLI {

struct SSHCommand {
    static constexpr const char* program = "ssh";

    // The argument vector to run (element 0 "ssh").
    static std::vector<std::string> invocation(const std::vector<std::string>& arguments,
                                               const ToolContext& context);
    // Replaces the process with ssh; returns only when ssh cannot be started.
    static int run(const std::vector<std::string>& arguments, ToolContext& context);
};

}  // namespace OmbryCLI
