// An ssh command line as the user types it (the words after "ssh"): where the destination is,
// whether a remote command follows, and whether the connection ends in an interactive login
// shell into which the remote shell bootstrap may be injected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary::SSHCommandLine {

struct Parsed {
    std::optional<std::int64_t> destinationIndex;
    bool hasRemoteCommand = false;
    bool interactiveShell = false;
    friend bool operator==(const Parsed&, const Parsed&) = default;
};

Parsed parse(const std::vector<std::string>& arguments);

// "ssh", "-t", the arguments and the bootstrap when one is given and the line ends in an
// interactive shell; otherwise "ssh" and the arguments unchanged.
std::vector<std::string> invocation(const std::vector<std::string>& arguments,
                                    const std::optional<std::string>& bootstrap);

}  // namespace OmbryLibrary::SSHCommandLine
