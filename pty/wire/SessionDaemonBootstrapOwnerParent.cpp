/*
 * Proves that the parent of a session folder is private to the user before the folder is created.
 * The path is first compared with its real path, then opened, and the owner, mode and ACL are read
 * from the open descriptor. Any failed check ends in the same invalidLaunch failure, so a caller
 * does not learn which one it was.
 */
#include "pty/wire/SessionDaemonBootstrapOwnerParent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "common/OwnedDescriptor.h"
#include "pty/wire/SessionDaemonBootstrap.h"

namespace TermPTY::SessionDaemonBootstrap {

namespace {

[[noreturn]] void refuse() {
    throw Failure(Failure::Case::invalidLaunch);
}

std::string parentOf(const std::string& directory) {
    const auto slash = directory.rfind('/');
    if (slash == std::string::npos) {
        refuse();
    }
    return slash == 0 ? std::string("/") : directory.substr(0, slash);
}

// Equality rules out symbolic links in any component, as well as ".", ".." and doubled slashes.
// realpath allocates the result with malloc, hence the free deleter.
bool isOwnRealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved != nullptr && path == resolved.get();
}

}  // namespace

OwnerParent OwnerParent::resolve(const std::string& directory) {
    const std::string parent = parentOf(directory);
    if (!isOwnRealPath(parent)) {
        refuse();
    }
    const OmbryCommon::OwnedDescriptor opened(
        open(parent.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0) {
        refuse();
    }
    struct stat openedStatus {};
    struct stat pathStatus {};
    // Equal device and inode numbers show that the path still names the folder that was opened.
    // The mask 07777 includes the setuid, setgid and sticky bits, so 01700 is refused too.
    if (fstat(opened.get(), &openedStatus) != 0 || lstat(parent.c_str(), &pathStatus) != 0 ||
        openedStatus.st_dev != pathStatus.st_dev || openedStatus.st_ino != pathStatus.st_ino ||
        openedStatus.st_uid != geteuid() || (openedStatus.st_mode & 07777) != 0700 ||
        !SessionDaemonSocket::hasNoExtendedACL(opened.get())) {
        refuse();
    }
    struct stat existing {};
    // lstat does not follow links, so even a dangling link counts as existing. Any error but
    // ENOENT leaves the question open and is refused as well.
    if (lstat(directory.c_str(), &existing) == 0 || errno != ENOENT) {
        refuse();  // the session folder must not exist yet
    }
    OwnerParent result;
    result.path = parent;
    result.device = static_cast<std::uint64_t>(openedStatus.st_dev);
    result.inode = static_cast<std::uint64_t>(openedStatus.st_ino);
    return result;
}

OwnerParent::OwnerParent(const SessionDaemonSocket::Endpoint& endpoint)
    : OwnerParent(resolve(endpoint.directory)) {}

}  // namespace TermPTY::SessionDaemonBootstrap
