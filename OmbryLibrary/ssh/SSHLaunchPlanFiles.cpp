// What a launch plan needs of the file system: the private connection-sharing folder and the
// mosh program.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "OmbryLibrary/ssh/SSHLaunchPlan.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"

namespace OmbryLibrary {

std::string SSHLaunchPlan::controlDirectory(std::string_view home,
                                            const std::optional<std::string>& runtimeDirectory,
                                            unsigned userID) {
    std::string inHome = std::string(home) + "/.ombry/cm";
    // The added part is 10 bytes long, so a home of up to 35 bytes stays below the limit of 46,
    // and one of 36 moves on to the runtime folder.
    if (inHome.size() < controlDirectoryLengthLimit) return inHome;
    if (runtimeDirectory && !runtimeDirectory->empty() && runtimeDirectory->front() == '/')
        return *runtimeDirectory + "/ombry/cm";
    // The user ID keeps the folders of different accounts apart in the shared /tmp.
    return "/tmp/ombry-" + std::to_string(userID);
}

std::string SSHLaunchPlan::controlDirectory(std::string_view home) {
    const auto runtime = OmbryCommon::RuntimeFolder::session();
    return controlDirectory(home, runtime ? std::optional<std::string>(*runtime) : std::nullopt,
                            ::getuid());
}

bool SSHLaunchPlan::preparePrivateDirectory(const std::string& directory) {
    // A step that fails shows in the checks below.
    OmbryCommon::makePrivateFolders(directory);
    // The checks below work on this descriptor, so they and the mode change concern one and the
    // same folder even if the path is replaced meanwhile. O_NOFOLLOW refuses a link as the last
    // part of the path.
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool privateFolder = false;
    if (::fstat(fd, &info) == 0 && info.st_uid == ::getuid()) {
        if ((info.st_mode & 0777) == 0700) {
            privateFolder = true;
        } else if (::fchmod(fd, 0700) == 0 && ::fstat(fd, &info) == 0) {
            // Read again after fchmod, since a file system may accept the call without keeping the
            // mode.
            privateFolder = (info.st_mode & 0777) == 0700;
        }
    }
    ::close(fd);
    return privateFolder;
}

std::optional<std::string> SSHLaunchPlan::moshExecutable(
    const std::function<bool(const std::string&)>& exists) {
    // The order of the candidates decides: /usr/bin wins when both exist.
    for (std::string_view candidate : moshCandidates)
        if (exists(std::string(candidate))) return std::string(candidate);
    return std::nullopt;
}

bool SSHLaunchPlan::isExecutableFile(const std::string& path) {
    struct stat info {};
    // stat follows links, so a linked program counts. Folders carry execute bits too, hence the
    // test for a regular file.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & 0111) != 0 && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace OmbryLibrary
