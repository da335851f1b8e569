// The destination rule: a text that may be handed to ssh as its destination. Non-empty, at most
// 300 characters, not beginning with "-", and either a host or a user, "@" and a host (split at
// the first "@"; user and host rules in SSHTarget.h).
#pragma once

#include <cstddef>
#include <string_view>

namespace OmbryLibrary::SSHDestination {

inline constexpr std::size_t maximumLength = 300;

bool isValid(std::string_view destination);

}  // namespace OmbryLibrary::SSHDestination
