/*
 * Checks endpoint paths, proves that a session's folder and socket are the expected private
 * objects, and connects a client to them. Endpoint::connect ties it together: it records the
 * identities of folder and socket, connects, checks the peer's user, then proves both identities
 * again before handing out a Peer. The check functions and the thin system call wrappers hold no
 * state; they report through Failure, an empty optional or errno.
 */
#include "pty/wire/SessionDaemonSocket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string_view>

#include "common/OwnedDescriptor.h"
#include "pty/wire/SessionDaemonSocketChecks.h"

namespace TermPTY::SessionDaemonSocket {

namespace {

bool isSocketNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// The allowed bytes leave out "/" and NUL, so the name stays a single component inside the
// directory.
bool isValidSocketName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           std::all_of(name.begin(), name.end(), isSocketNameByte);
}

bool isValidDirectory(std::string_view directory) {
    if (directory.empty() || directory.front() != '/' ||
        directory.find('\0') != std::string_view::npos) {
        return false;
    }
    // Every component after the leading "/" must be a real name: this refuses "/", a trailing
    // "/", "//" and "." or ".." components.
    std::size_t start = 1;
    // For "/a/" the first round takes "a" (start 1, end 2). The second starts at 3, the size of
    // the string, where substr still works and gives an empty piece, so the path is refused.
    for (;;) {
        const std::size_t end = std::min(directory.find('/', start), directory.size());
        const std::string_view piece = directory.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..") {
            return false;
        }
        if (end == directory.size()) {
            return true;
        }
        start = end + 1;
    }
}

using OmbryCommon::OwnedDescriptor;

}  // namespace

const char* Failure::what() const noexcept {
    switch (failureCase()) {
        case Case::system:
            return "session daemon socket: system call failed";
        case Case::invalidPath:
            return "session daemon socket: invalid path";
        case Case::pathOccupied:
            return "session daemon socket: path occupied";
        case Case::unsafeDirectory:
            return "session daemon socket: unsafe directory";
        case Case::unsafeSocket:
            return "session daemon socket: unsafe socket";
        case Case::wrongPeer:
            return "session daemon socket: wrong peer";
        case Case::connectPending:
            return "session daemon socket: connect pending";
    }
    return "session daemon socket: failure";
}

std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    out << failure.what();
    if (failure.failureCase() == Failure::Case::system) {
        out << " (" << std::strerror(failure.errorNumber()) << ")";
    }
    return out;
}

Failure Failure::sessionGone() { return system(ECONNREFUSED); }

// A real refused connect and a missing folder or socket look the same here, because sessionGone()
// builds the same case and error number.
bool Failure::isSessionGone() const {
    return failureCase() == Case::system && errorNumber() == ECONNREFUSED;
}

Endpoint::Endpoint(std::string directory) : Endpoint(std::move(directory), sessionSocketName) {}

Endpoint::Endpoint(std::string directoryPath, std::string name)
    : socketName(std::move(name)), directory(std::move(directoryPath)) {
    // The parameters have been moved from by now, so the checks must read the members.
    if (!isValidSocketName(socketName) || !isValidDirectory(directory)) {
        throw Failure(Failure::Case::invalidPath);
    }
    socketPath = directory + "/" + socketName;
    // With the 12 bytes of "session.sock" and the slash, a directory of 90 bytes gives 103 and
    // passes, while one of 91 gives 104 and is refused.
    if (socketPath.size() >= socketPathLimit) {
        throw Failure(Failure::Case::invalidPath);
    }
}

Peer::Peer(int descriptor, std::optional<std::uint32_t> uid)
    : fileDescriptor_(descriptor), peerUID_(uid) {}

Identity identityOf(dev_t device, ino_t inode) {
    return {static_cast<std::uint64_t>(device), static_cast<std::uint64_t>(inode)};
}

// A symbolic link yields the link's own identity, not its target's. An empty result compares
// unequal to any Identity, so callers that compare directly treat a failed lstat as a mismatch.
std::optional<Identity> lstatIdentity(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status.st_dev, status.st_ino);
}

Identity checkDirectory(const std::string& path, uid_t owner) {
    const OwnedDescriptor directory(
        open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // Owner, mode and ACL are read through the open descriptor, so they all describe one object
    // even if the path is replaced meanwhile. The mask 07777 includes the set-id and sticky bits,
    // so 02700 fails as well as 0750.
    if (directory.get() < 0 || fstat(directory.get(), &status) != 0 || status.st_uid != owner ||
        (status.st_mode & 07777) != directoryMode || !hasNoExtendedACL(directory.get())) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    const Identity identity = identityOf(status.st_dev, status.st_ino);
    // Ties the path back to the object just examined; a replacement since the open has another
    // identity.
    if (lstatIdentity(path) != identity) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    return identity;
}

Identity checkSocket(const std::string& path, uid_t owner) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link to a socket fails S_ISSOCK.
    if (lstat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) || status.st_uid != owner ||
        (status.st_mode & 07777) != socketMode) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    return identityOf(status.st_dev, status.st_ino);
}

int makeSocket() {
    // Created close-on-exec and non-blocking in one step, so no spawn elsewhere in the process
    // can inherit it. Sends on it use MSG_NOSIGNAL (Linux has no per-socket SIGPIPE switch).
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        throw Failure::system(errno);
    }
    return descriptor;
}

int connectToPath(int descriptor, const std::string& socketPath) {
    sockaddr_un address{};
    // Sets errno by hand to keep the connect(2) style contract. The strict bound leaves room for
    // the terminator, which the size() + 1 below copies too.
    if (socketPath.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    return ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

int acceptConfigured(int listeningDescriptor) {
    // On Linux an accepted socket does not take over the listener's non-blocking flag, so both
    // flags are requested here.
    const int descriptor =
        accept4(listeningDescriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor < 0) {
        throw Failure::system(errno);
    }
    return descriptor;
}

std::optional<std::uint32_t> peerUserID(int descriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(credentials.uid);
}

namespace {

// Only ENOENT counts as missing. Other errors, such as a denied search, return false and are left
// to the stricter check that follows.
bool isMissing(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<int> unreadBytes(int descriptor) {
    int count = 0;
    if (::ioctl(descriptor, SIOCOUTQ, &count) != 0) return std::nullopt;
    return count;
}

std::shared_ptr<Peer> Endpoint::connect() const {
    const uid_t uid = geteuid();
    // Looked at before checkDirectory, which would report a missing folder as unsafeDirectory
    // instead of a session that is gone.
    if (isMissing(directory)) {
        throw Failure::sessionGone();
    }
    const Identity directoryIdentity = checkDirectory(directory, uid);
    if (isMissing(socketPath)) {
        throw Failure::sessionGone();
    }
    const Identity socketIdentity = checkSocket(socketPath, uid);

    OwnedDescriptor descriptor(makeSocket());
    if (connectToPath(descriptor.get(), socketPath) != 0) {
        if (errno == EINPROGRESS) {
            throw Failure(Failure::Case::connectPending);
        }
        // ENOENT means the socket vanished after its check. ECONNREFUSED needs no case of its own,
        // since system(errno) already equals sessionGone().
        throw errno == ENOENT ? Failure::sessionGone() : Failure::system(errno);
    }
    // An unknown peer user is an empty optional, which is unequal to uid and so refused too.
    if (peerUserID(descriptor.get()) != uid) {
        throw Failure(Failure::Case::wrongPeer);
    }
    // connect goes by path, not by the objects checked earlier, so folder and socket must still
    // have the identities recorded before it.
    if (checkDirectory(directory, uid) != directoryIdentity) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    if (checkSocket(socketPath, uid) != socketIdentity) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    // release hands the descriptor to the Peer; otherwise the local owner would close it on
    // return.
    return std::make_shared<Peer>(descriptor.release(), uid);
}

}  // namespace TermPTY::SessionDaemonSocket
