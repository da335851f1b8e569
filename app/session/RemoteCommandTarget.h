// The remote host a finished command ran on, read from the host current when it started: none
// for the commands that open a connection themselves (ssh, mosh, et and the ombry ssh wrapper),
// which run on this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OmbryLibrary/ssh/SSHTarget.h"

namespace Ombry {

std::optional<OmbryLibrary::SSHTarget> remoteTarget(
    std::string_view commandLine, const std::optional<std::string>& hostAtCommandStart);

}  // namespace Ombry
