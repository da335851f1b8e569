/*
 * Finds the home and data folders from the environment, read again on each call, and creates
 * private folders on disk. An unset, empty or relative variable falls through to the next choice.
 */
#include "OmbryLibrary/agent/AgentFiles.h"

#include <sys/stat.h>

#include <cstdlib>

#include "OmbryLibrary/ssh/UserHome.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary::AgentFiles {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
    return userHome();
}

std::filesystem::path dataFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base =
        data && data[0] == '/' ? std::filesystem::path(data) : homeFolder() / ".local" / "share";
    return base / "ombry";
}

bool makePrivateFolders(const std::filesystem::path& folder) {
    // A step that fails shows in the check below.
    (void)OmbryCommon::makePrivateFolders(folder);
    // The result rests on what exists afterwards, so a folder that was already there counts as
    // success. stat follows symbolic links, so a link to a folder passes too.
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace OmbryLibrary::AgentFiles
