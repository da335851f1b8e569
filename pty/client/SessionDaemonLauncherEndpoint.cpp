/*
 * Decides which endpoint folders belong to dead daemons and removes them. sweepDeadEndpoints()
 * walks the owner folder, picks out old enough folders with a launcher's kind of name, and asks
 * daemonGone() about each, using one listing from listeningSocketPaths(). Both the sweep and a
 * failed start end in removeEndpoint(), which repeats its own checks on open descriptors instead
 * of relying on the caller's. Doubt at any step means that the files stay.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "common/OwnedDescriptor.h"
#include "pty/client/SessionDaemonLauncher.h"

namespace TermPTY::SessionDaemonLauncher {

namespace {

// O_NOFOLLOW makes the open fail when the last path component is a symbolic link, and O_DIRECTORY
// when it is anything but a folder.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string lastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ownedWithMode(const struct stat& status, unsigned mode) {
    return status.st_uid == ::geteuid() && (status.st_mode & 07777) == mode;
}

bool isLauncherLeaf(std::string_view name) {
    // 12 random bytes give 12 / 3 * 4 = 16 characters, which must match what drawLeaf() produces.
    // The cast matters because isalnum is undefined for negative char values.
    return name.size() == leafRandomLength / 3 * 4 &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
           });
}

bool untouchedFor(const struct stat& status, std::chrono::seconds period) {
    // Uses the status change time, which also moves when an entry is created in the folder, such
    // as the daemon's socket. If the clock was set back, the difference is negative and the folder
    // counts as just touched.
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::seconds(status.st_ctim.tv_sec) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(status.st_ctim.tv_nsec)));
    return std::chrono::system_clock::now() - changed >= period;
}

}  // namespace

std::set<std::string> listeningSocketPaths() {
    // "Num RefCount Protocol Flags Type St Inode Path", the flags in hexadecimal.
    constexpr unsigned long acceptingConnections = 0x10000;
    std::set<std::string> paths;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    // A line with flags "00010000" parses to 0x10000 and is listening; "00000000" is not. The path
    // is read as the rest of the line, so spaces in it survive, and sockets without a path are
    // skipped. If the table cannot be opened the set is empty, and daemonGone() falls back to
    // probing.
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode;
        fields >> slot >> references >> protocol >> flags >> type >> state >> inode;
        std::string path;
        std::getline(fields >> std::ws, path);
        unsigned long flagBits = 0;
        const auto parsed = std::from_chars(flags.data(), flags.data() + flags.size(), flagBits, 16);
        if (parsed.ec == std::errc() && (flagBits & acceptingConnections) != 0 && !path.empty()) {
            paths.insert(path);
        }
    }
    return paths;
}

bool daemonGone(const SessionDaemonSocket::Endpoint& endpoint,
                const std::set<std::string>& listening) {
    // The cheap answer comes first and keeps a listening daemon from receiving a stray connection.
    if (listening.contains(endpoint.socketPath)) return false;
    int socket = -1;
    try {
        socket = SessionDaemonSocket::makeSocket();
    } catch (const SessionDaemonSocket::Failure&) {
        return false;
    }
    const OmbryCommon::OwnedDescriptor probe(socket);
    if (SessionDaemonSocket::connectToPath(probe.get(), endpoint.socketPath) == 0) {
        return false;
    }
    // Only these two errors prove that nothing listens. Anything else, such as a refused
    // permission or a full backlog, counts as alive, because a wrong "gone" would cost a live
    // session its socket.
    return errno == ECONNREFUSED || errno == ENOENT;
}

void sweepDeadEndpoints(const SessionDaemonBootstrap::OwnerParent& owner) {
    const OmbryCommon::OwnedDescriptor folder(::open(owner.path.c_str(), folderFlags));
    struct stat ownerStatus {};
    // The path may lead to another folder by now, so device and inode must match those recorded in
    // the owner.
    if (folder.get() < 0 || ::fstat(folder.get(), &ownerStatus) != 0 ||
        static_cast<std::uint64_t>(ownerStatus.st_dev) != owner.device ||
        static_cast<std::uint64_t>(ownerStatus.st_ino) != owner.inode) {
        return;
    }
    // closedir() closes the descriptor given to fdopendir(), so the listing gets a duplicate and
    // the original stays open for fstatat() in the loop.
    const int listing = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        if (listing >= 0) ::close(listing);
        return;
    }
    // Names are collected first and removed after closedir(), so the folder does not change while
    // readdir() walks it.
    std::vector<std::string> dead;
    const auto listening = listeningSocketPaths();
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name(entry->d_name);
        struct stat status {};
        if (!isLauncherLeaf(name) ||
            ::fstatat(folder.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(status.st_mode) || !untouchedFor(status, sweepGracePeriod)) {
            continue;
        }
        try {
            const SessionDaemonSocket::Endpoint endpoint(owner.path + "/" + std::string(name));
            if (daemonGone(endpoint, listening)) dead.emplace_back(name);
        } catch (const SessionDaemonSocket::Failure&) {
        }
    }
    ::closedir(entries);
    for (const auto& name : dead) {
        removeEndpoint(owner, SessionDaemonSocket::Endpoint(owner.path + "/" + name));
    }
}

void removeEndpoint(const SessionDaemonBootstrap::OwnerParent& expectedOwner,
                    const SessionDaemonSocket::Endpoint& endpoint) {
    // Each level is opened relative to the one above: owner, then leaf, then socket name. A path
    // component renamed or replaced meanwhile cannot lead these calls into another tree.
    const OmbryCommon::OwnedDescriptor owner(::open(expectedOwner.path.c_str(), folderFlags));
    struct stat ownerStatus {};
    if (owner.get() < 0 || ::fstat(owner.get(), &ownerStatus) != 0 ||
        static_cast<std::uint64_t>(ownerStatus.st_dev) != expectedOwner.device ||
        static_cast<std::uint64_t>(ownerStatus.st_ino) != expectedOwner.inode) {
        return;
    }
    const std::string leaf = lastComponent(endpoint.directory);
    const OmbryCommon::OwnedDescriptor folder(::openat(owner.get(), leaf.c_str(), folderFlags));
    struct stat folderStatus {};
    if (folder.get() < 0 || ::fstat(folder.get(), &folderStatus) != 0 ||
        !ownedWithMode(folderStatus, SessionDaemonSocket::directoryMode)) {
        return;
    }
    const std::string socketName = lastComponent(endpoint.socketPath);
    struct stat socketStatus {};
    // A missing socket is no obstacle, as a daemon may have died before creating it; the empty
    // folder still goes. A socket of the wrong type, owner or mode stops everything.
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
    // AT_REMOVEDIR works only on an empty folder, so one holding any other file stays, without an
    // error to the caller.
    if (::fstatat(owner.get(), leaf.c_str(), &current, AT_SYMLINK_NOFOLLOW) == 0 &&
        current.st_dev == folderStatus.st_dev && current.st_ino == folderStatus.st_ino) {
        ::unlinkat(owner.get(), leaf.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace TermPTY::SessionDaemonLauncher
