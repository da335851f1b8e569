// The words that name this user and computer, blacked out by identity redaction: the login
// name, the full name and its words, the host name and its first label, and the pretty host
// name when the machine has one. Only words longer than 2 characters, without repeats.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Ombry::IdentityWords {

inline constexpr std::size_t minimumLength = 3;

struct Sources {
    std::string loginName;
    std::string fullName;
    std::optional<std::string> hostName;
    std::optional<std::string> prettyHostName;
};

std::vector<std::string> from(const Sources& sources);
// The sources of the current user and machine: the password entry (its GECOS field's first
// part as the full name), the host name and PRETTY_HOSTNAME of /etc/machine-info.
Sources currentSources();
std::vector<std::string> current();

}  // namespace Ombry::IdentityWords
