#include "platform/codesign/GuestCode.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/OwnedDescriptor.h"

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace OmbryCodeSign {

namespace {

// A process descriptor of the socket's peer: the one the kernel took at connect time where it
// offers that, otherwise one opened now for the recorded process id.
int peerProcessDescriptor(int socket, pid_t pid) {
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &descriptor, &length) == 0 &&
        length == sizeof descriptor && descriptor >= 0) {
        return descriptor;
    }
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool processAlive(int processDescriptor) {
    return ::syscall(SYS_pidfd_send_signal, processDescriptor, 0, nullptr, 0) == 0;
}

// Whether the other end still holds the connection open.
bool connectionOpen(int socket) {
    pollfd descriptor{socket, POLLRDHUP, 0};
    const int ready = ::poll(&descriptor, 1, 0);
    return ready == 0 || (ready == 1 && (descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR |
                                                               POLLNVAL)) == 0);
}

}  // namespace

std::optional<GuestCode> GuestCode::ofSocketPeer(int socket,
                                                 const std::optional<KnownProgram>& known) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials || credentials.pid <= 0) {
        return std::nullopt;
    }
    const OmbryCommon::OwnedDescriptor process(peerProcessDescriptor(socket, credentials.pid));
    if (process.get() < 0 || !processAlive(process.get())) return std::nullopt;

    const std::string folder = "/proc/" + std::to_string(credentials.pid);
    const OmbryCommon::OwnedDescriptor processFolder(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (processFolder.get() < 0) return std::nullopt;
    const OmbryCommon::OwnedDescriptor program(
        ::openat(processFolder.get(), "exe", O_RDONLY | O_CLOEXEC));
    if (program.get() < 0) return std::nullopt;
    struct stat status {};
    std::optional<CodeDigest> digest;
    if (known && ::fstat(program.get(), &status) == 0 &&
        static_cast<std::uint64_t>(status.st_dev) == known->device &&
        static_cast<std::uint64_t>(status.st_ino) == known->inode) {
        digest = known->digest;
    } else {
        digest = CodeDigest::ofDescriptor(program.get());
    }
    // The process still lives, so the process id named it, and no other, all along.
    if (!digest || !processAlive(process.get()) || !connectionOpen(socket)) return std::nullopt;
    return GuestCode{credentials.pid, credentials.uid, *digest};
}

}  // namespace OmbryCodeSign
