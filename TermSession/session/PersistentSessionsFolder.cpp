// The sessions folder's check, through the daemon layer's own endpoint and owner checks.
#include "TermSession/session/PersistentSessionsFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "pty/client/SessionDaemonLauncher.h"
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermSession::PersistentSessionsFolder {

void check(const std::string& folder) {
    const TermPTY::SessionDaemonSocket::Endpoint probe(folder + "/" + probeName);
    (void)TermPTY::SessionDaemonBootstrap::OwnerParent::resolve(probe.directory);
}

bool sessionEnded(const std::string& folder, const std::string& launcherLeaf) {
    const TermPTY::SessionDaemonSocket::Endpoint endpoint(folder + "/" + launcherLeaf);
    struct stat status {};
    return ::lstat(endpoint.socketPath.c_str(), &status) != 0 && errno == ENOENT;
}

std::optional<std::string> daemonExecutablePath() {
    const std::string path = TermPTY::SessionDaemonLauncher::installedHelperPath();
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::access(path.c_str(), X_OK) != 0)
        return std::nullopt;
    return path;
}

}  // namespace TermSession::PersistentSessionsFolder
