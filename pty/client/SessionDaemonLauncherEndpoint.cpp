#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "client/SessionDaemonLauncher.h"
#include "wire/SessionDaemonScopedDescriptor.h"

namespace TermPTY::SessionDaemonLauncher {

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ownedWithMode(const struct stat& status, unsigned mode) {
    return status.st_uid == ::geteuid() && (status.st_mode & 07777) == mode;
}

}  // namespace

void removeEndpoint(const SessionDaemonBootstrap::OwnerParent& expectedOwner,
                    const SessionDaemonSocket::Endpoint& endpoint) {
    const SessionDaemonScopedDescriptor owner(::open(expectedOwner.path.c_str(), folderFlags));
    struct stat ownerStatus {};
    if (owner.get() < 0 || ::fstat(owner.get(), &ownerStatus) != 0 ||
        static_cast<std::uint64_t>(ownerStatus.st_dev) != expectedOwner.device ||
        static_cast<std::uint64_t>(ownerStatus.st_ino) != expectedOwner.inode) {
        return;
    }
    const std::string leaf = lastComponent(endpoint.directory);
    const SessionDaemonScopedDescriptor folder(::openat(owner.get(), leaf.c_str(), folderFlags));
    struct stat folderStatus {};
    if (folder.get() < 0 || ::fstat(folder.get(), &folderStatus) != 0 ||
        !ownedWithMode(folderStatus, SessionDaemonSocket::directoryMode)) {
        return;
    }
    const std::string socketName = lastComponent(endpoint.socketPath);
    struct stat socketStatus {};
    if (::fstatat(folder.get(), socketName.c_str(), &socketStatus, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(socketStatus.st_mode) ||
            !ownedWithMode(socketStatus, SessionDaemonSocket::socketMode) ||
            ::unlinkat(folder.get(), socketName.c_str(), 0) != 0) {
            return;
        }
    } else if (errno != ENOENT) {
        return;
    }
    // Only the very folder that was checked, if the name still leads to it.
    struct stat current {};
    if (::fstatat(owner.get(), leaf.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        current.st_dev == folderStatus.st_dev && current.st_ino == folderStatus.st_ino) {
        ::unlinkat(owner.get(), leaf.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace TermPTY::SessionDaemonLauncher
