// The identity of a remote pane: the host it connects to, the login user and port when given,
// and the launch plan when the pane was opened from a saved host profile. Gives the pane's
// program, argument vector and short label.
//
// The host, user and destination rules that keep every word handed to ssh from being read as an
// option live here (user and host) and in SSHDestination.h (destination):
// - user alphabet: A-Z a-z 0-9 "-" "." "_"; host alphabet: the same and ":" (IPv6 literals);
// - a host is non-empty, at most 253 characters, and begins with neither "-" nor ".";
// - a user is non-empty, at most 64 characters, and does not begin with "-".
// Nothing is trimmed or lower-cased; lengths count user-perceived characters.
//
// Targets made from outside text go through the validating makers (make, fromDestination,
// fromPlan), which refuse silently; each caller decides what a refusal means.
#pragma once

#include "OmbryLibrary/ssh/SSHLaunchPlan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct SSHTarget {
    static constexpr std::size_t maximumHostLength = 253;
    static constexpr std::size_t maximumUserLength = 64;
    static constexpr const char* defaultExecutable = "/usr/bin/ssh";

    std::string host;                  // letter case preserved
    std::optional<std::string> user;   // never empty when present
    std::optional<std::uint16_t> port;
    std::optional<SSHLaunchPlan> plan;

    // A target without a plan when the host (and the user, when given) pass their rules.
    static std::optional<SSHTarget> make(std::string host, std::optional<std::string> user,
                                         std::optional<std::uint16_t> port);
    // "user@host" (split at the first "@" only) or "host"; never split at ":", so a port comes
    // only from the argument.
    static std::optional<SSHTarget> fromDestination(std::string_view destination,
                                                    std::optional<std::uint16_t> port);
    // The plan's destination without a port, with the plan attached.
    static std::optional<SSHTarget> fromPlan(SSHLaunchPlan plan);

    static bool containsInvalidUserCharacter(std::string_view text);
    static bool containsInvalidHostCharacter(std::string_view text);
    static bool isValidHost(std::string_view host);
    static bool isValidUser(std::string_view user);

    // The plan's label; otherwise [user@]host with a name cut at its first ".", while a host
    // with ":" and one of digits and dots only (an address) stay whole.
    std::string displayName() const;
    // The plan's program, else /usr/bin/ssh.
    std::string executable() const;
    // The plan's arguments, else "ssh" [-p port] [-l user] -- host.
    std::vector<std::string> arguments() const;

    friend bool operator==(const SSHTarget&, const SSHTarget&) = default;
};

}  // namespace OmbryLibrary

template <>
struct std::hash<OmbryLibrary::SSHTarget> {
    std::size_t operator()(const OmbryLibrary::SSHTarget& target) const noexcept;
};
