// The sessions folder's check, through the daemon layer's own endpoint and owner checks.
#include "TermSession/session/PersistentSessionsFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <set>

#include "pty/client/SessionDaemonLauncher.h"
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace TermSession::PersistentSessionsFolder {

void check(const std::string& folder) {
    const TermPTY::SessionDaemonSocket::Endpoint probe(folder + "/" + probeName);
    (void)TermPTY::SessionDaemonBootstrap::OwnerParent::resolve(probe.directory);
}

namespace {

bool ended(const TermPTY::SessionDaemonSocket::Endpoint& endpoint,
           const std::set<std::string>& listening) {
    struct stat status {};
    if (::lstat(endpoint.socketPath.c_str(), &status) != 0) return errno == ENOENT;
    return S_ISSOCK(status.st_mode) &&
           TermPTY::SessionDaemonLauncher::daemonGone(endpoint, listening);
}

}  // namespace

bool sessionEnded(const std::string& folder, const std::string& launcherLeaf) {
    return sessionsEnded(folder, {launcherLeaf}).front();
}

std::vector<bool> sessionsEnded(const std::string& folder, const std::vector<std::string>& leaves) {
    const auto listening = TermPTY::SessionDaemonLauncher::listeningSocketPaths();
    std::vector<bool> answers;
    for (const auto& leaf : leaves)
        answers.push_back(ended(TermPTY::SessionDaemonSocket::Endpoint(folder + "/" + leaf), listening));
    return answers;
}

void removeEndedSession(const std::string& folder, const std::string& launcherLeaf) {
    try {
        const TermPTY::SessionDaemonSocket::Endpoint endpoint(folder + "/" + launcherLeaf);
        if (!ended(endpoint, TermPTY::SessionDaemonLauncher::listeningSocketPaths())) return;
        // The folder as the daemon checks it, through a name that is never there.
        const auto owner = TermPTY::SessionDaemonBootstrap::OwnerParent::resolve(
            TermPTY::SessionDaemonSocket::Endpoint(folder + "/" + probeName).directory);
        TermPTY::SessionDaemonLauncher::removeEndpoint(owner, endpoint);
    } catch (const std::exception&) {
        // A path or folder that fails its checks is left as it is.
    }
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
