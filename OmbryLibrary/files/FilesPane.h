// What the Files model reads of a terminal pane, filled in by the application: the folder its
// shell was started in and the one it reported last, the SSH host it was opened for, and what
// its output reported of a shell on another host.
#pragma once

#include <optional>
#include <string>

#include "OmbryLibrary/ssh/SSHTarget.h"

namespace OmbryLibrary {

struct FilesPane {
    std::string launchDirectory;
    std::optional<std::string> reportedDirectory;
    std::optional<SSHTarget> remote;
    std::optional<std::string> trackerHost;
    std::optional<std::string> trackerPath;
};

}  // namespace OmbryLibrary
