// What the chosen SSH agent holds, as OpenSSH's own ssh-add -l reports it: the child's
// environment for a choice, and one blocking run of the program with its printed text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/ssh/SSHAgentSetting.h"

namespace OmbryLibrary {

struct SSHAgentCheck {
    using Environment = std::map<std::string, std::string>;

    struct Result {
        bool started = false;             // false: the program could not be started
        std::optional<std::string> text;  // standard output then standard error, trimmed
        friend bool operator==(const Result&, const Result&) = default;
    };

    // The application's own environment, every variable.
    static Environment applicationEnvironment();
    // The application's environment with the agent's SSH_AUTH_SOCK applied (kept for a relative
    // or unusable typed path, set for a socket path); nothing when the Corsalis choice has no
    // ready socket, so that no other agent is asked.
    static std::optional<Environment> environment(const SSHAgentSetting& agent,
                                                  Environment application, std::string_view home);
    // ssh-add -l with exactly that environment; whatever it printed on either stream, with any
    // exit status or after the time-out, is the text; only spaces and line breaks give none.
    static Result run(const std::string& sshAdd, const Environment& environment, double timeout);
};

}  // namespace OmbryLibrary
