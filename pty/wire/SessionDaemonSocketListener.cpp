// The daemon's listener: creation of the private folder and socket, accept, and removal.
#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/OwnedDescriptor.h"
#include "pty/wire/SessionDaemonSocket.h"
#include "pty/wire/SessionDaemonSocketChecks.h"

namespace TermPTY::SessionDaemonSocket {

namespace {

using OmbryCommon::OwnedDescriptor;

// Leaves the folder with exactly the owner's 0700 access: the access ACL reduced to the mode
// bits and any inherited default ACL removed. A filesystem without ACLs has nothing to remove.
bool makeOwnerOnly(int directory) {
    acl_t modeOnly = acl_from_mode(directoryMode);
    if (modeOnly == nullptr) {
        return false;
    }
    const bool accessSet = acl_set_fd(directory, modeOnly) == 0 || errno == ENOTSUP;
    acl_free(modeOnly);
    if (!accessSet) {
        return false;
    }
    if (fremovexattr(directory, "system.posix_acl_default") != 0 && errno != ENODATA &&
        errno != ENOTSUP) {
        return false;
    }
    return fchmod(directory, directoryMode) == 0;
}

// Sets the socket file's mode without following a link; falls back to a plain fchmodat where
// the C library cannot do that (the caller has just proven the name is a socket in a folder only
// the owner can write, and checks the result again).
bool restrictSocketMode(int directory, const char* name) {
    if (fchmodat(directory, name, socketMode, AT_SYMLINK_NOFOLLOW) == 0) {
        return true;
    }
    return (errno == ENOTSUP || errno == EOPNOTSUPP) &&
           fchmodat(directory, name, socketMode, 0) == 0;
}

// Undoes what a failed creation made, each removal only after proving identity.
class CreationUndo final {
  public:
    CreationUndo(const Endpoint& endpoint, Identity directory)
        : endpoint_(endpoint), directory_(directory) {}
    ~CreationUndo() {
        if (committed_) {
            return;
        }
        if (socket_ && lstatIdentity(endpoint_.socketPath) == *socket_) {
            unlink(endpoint_.socketPath.c_str());
        }
        if (lstatIdentity(endpoint_.directory) == directory_) {
            rmdir(endpoint_.directory.c_str());
        }
    }
    CreationUndo(const CreationUndo&) = delete;
    CreationUndo& operator=(const CreationUndo&) = delete;

    void socketCreated(Identity identity) { socket_ = identity; }
    void commit() { committed_ = true; }

  private:
    const Endpoint& endpoint_;
    Identity directory_;
    std::optional<Identity> socket_;
    bool committed_ = false;
};

}  // namespace

Listener::Listener(const Endpoint& endpoint) : ownerUID_(geteuid()), endpoint_(endpoint) {
    const uid_t owner = ownerUID_;
    if (mkdir(endpoint_.directory.c_str(), directoryMode) != 0) {
        throw errno == EEXIST ? Failure(Failure::Case::pathOccupied) : Failure::system(errno);
    }
    const auto created = lstatIdentity(endpoint_.directory);
    if (!created) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    directoryIdentity_ = *created;
    // From here on a failure closes what is open (in reverse order) and the undo removes what
    // is provably ours.
    CreationUndo undo(endpoint_, directoryIdentity_);

    const OwnedDescriptor directory(
        open(endpoint_.directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (directory.get() < 0) {
        throw Failure::system(errno);
    }
    struct stat status {};
    if (fstat(directory.get(), &status) != 0 ||
        identityOf(status.st_dev, status.st_ino) != directoryIdentity_ || status.st_uid != owner) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    if (!makeOwnerOnly(directory.get())) {
        throw Failure(Failure::Case::unsafeDirectory);
    }
    if (checkDirectory(endpoint_.directory, owner) != directoryIdentity_) {
        throw Failure(Failure::Case::unsafeDirectory);
    }

    OwnedDescriptor socketDescriptor(makeSocket());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, endpoint_.socketPath.c_str(), endpoint_.socketPath.size() + 1);
    if (bind(socketDescriptor.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        throw Failure::system(errno);
    }
    const char* name = endpoint_.socketName.c_str();
    if (fstatat(directory.get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISSOCK(status.st_mode) || status.st_uid != owner) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    socketIdentity_ = identityOf(status.st_dev, status.st_ino);
    undo.socketCreated(socketIdentity_);
    if (!restrictSocketMode(directory.get(), name)) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    if (checkDirectory(endpoint_.directory, owner) != directoryIdentity_) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    if (checkSocket(endpoint_.socketPath, owner) != socketIdentity_) {
        throw Failure(Failure::Case::unsafeSocket);
    }
    if (listen(socketDescriptor.get(), listenBacklog) != 0) {
        throw Failure::system(errno);
    }
    fileDescriptor_ = std::move(socketDescriptor);
    undo.commit();
}

Listener::~Listener() {
    if (lstatIdentity(endpoint_.directory) == directoryIdentity_) {
        if (lstatIdentity(endpoint_.socketPath) == socketIdentity_) {
            unlink(endpoint_.socketPath.c_str());
        }
        rmdir(endpoint_.directory.c_str());
    }
}

std::shared_ptr<Peer> Listener::accept() {
    int descriptor = -1;
    try {
        descriptor = acceptConfigured(fileDescriptor_.get());
    } catch (const Failure& failure) {
        if (failure.errorNumber() == EAGAIN || failure.errorNumber() == EWOULDBLOCK) {
            return nullptr;
        }
        throw;
    }
    OwnedDescriptor accepted(descriptor);
    const auto uid = peerUserID(accepted.get());
    if (uid != ownerUID_) {
        throw Failure(Failure::Case::wrongPeer);
    }
    return std::make_shared<Peer>(accepted.release(), uid);
}

}  // namespace TermPTY::SessionDaemonSocket
