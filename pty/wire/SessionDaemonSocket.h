#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "common/CaseFailure.h"
#include "common/ExtendedACL.h"
#include "common/OwnedDescriptor.h"

// The filesystem and socket layer under the session daemon protocol: one Unix stream socket,
// "session.sock", in a private folder per session. Both sides trust the path only after proving,
// by device and inode, that folder and socket are theirs, owner-only and free of extended ACLs.
namespace TermPTY::SessionDaemonSocket {

inline constexpr const char* sessionSocketName = "session.sock";
inline constexpr unsigned directoryMode = 0700;
inline constexpr unsigned socketMode = 0600;
inline constexpr int listenBacklog = 4;
// The socket path must be shorter than this many bytes (terminator included in the limit).
inline constexpr std::size_t socketPathLimit = 104;

enum class SocketFailureCase : std::uint8_t {
    system,  // carries the error number
    invalidPath,
    pathOccupied,
    unsafeDirectory,
    unsafeSocket,
    wrongPeer,
    connectPending,
};

class Failure : public OmbryCommon::CaseFailure<SocketFailureCase, int> {
  public:
    static Failure system(int errorNumber) { return Failure(Case::system, errorNumber); }
    // The session behind an endpoint is gone: nothing listens on its socket any more (its
    // daemon ended or was killed), or its folder or socket was removed. Reported as the
    // refused connection it is, system with ECONNREFUSED.
    static Failure sessionGone();
    bool isSessionGone() const;
    explicit Failure(Case failureCase) : Failure(failureCase, 0) {}
    // The failing call's error number for system; 0 for the other cases.
    int errorNumber() const { return payload(); }
    const char* what() const noexcept override;

  private:
    Failure(Case failureCase, int errorNumber) : CaseFailure(failureCase, errorNumber) {}
};

std::ostream& operator<<(std::ostream& out, const Failure& failure);

// Which file a path named when it was checked.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
};

class Peer;

// Where one session's socket lives. Building one only checks the path rules.
struct Endpoint {
    std::string socketName;
    std::string directory;
    std::string socketPath;

    // The session endpoint: the socket "session.sock" in the directory.
    explicit Endpoint(std::string directory);
    // Throws invalidPath unless the directory is absolute and canonical in form (no empty, "."
    // or ".." component, no NUL), the name is made of A-Z a-z 0-9 . _ - (not "." or ".."), and
    // the socket path is shorter than 104 bytes.
    Endpoint(std::string directory, std::string socketName);

    // Connects as a client after checking folder and socket; the daemon must run as this user.
    // A missing folder or socket, or a socket nobody listens on, throws sessionGone().
    std::shared_ptr<Peer> connect() const;

    bool operator==(const Endpoint&) const = default;
};

// A connected, non-blocking, close-on-exec Unix socket; closes it when released.
class Peer final {
  public:
    Peer(int fileDescriptor, std::optional<std::uint32_t> peerUID);
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int fileDescriptor() const { return fileDescriptor_.get(); }
    // The other end's user id as the kernel reported it.
    std::optional<std::uint32_t> peerUID() const { return peerUID_; }

  private:
    OmbryCommon::OwnedDescriptor fileDescriptor_;
    std::optional<std::uint32_t> peerUID_;
};

// The daemon's listening socket. Creating it makes the endpoint's folder (which must not exist)
// and the socket; releasing it removes both, but only while they are still the objects it made.
class Listener final {
  public:
    explicit Listener(const Endpoint& endpoint);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // One pending connection, or nothing when none is pending. A peer of another user is closed
    // and refused with wrongPeer.
    std::shared_ptr<Peer> accept();

    int fileDescriptor() const { return fileDescriptor_.get(); }
    std::uint32_t ownerUID() const { return ownerUID_; }
    const Endpoint& endpoint() const { return endpoint_; }

  private:
    OmbryCommon::OwnedDescriptor fileDescriptor_;
    std::uint32_t ownerUID_ = 0;
    Endpoint endpoint_;
    Identity directoryIdentity_;
    Identity socketIdentity_;
};

// A new non-blocking, close-on-exec Unix stream socket; throws system.
int makeSocket();
// connect(2) of a socket to the socket at the path: 0, or -1 with errno set.
int connectToPath(int descriptor, const std::string& socketPath);
// The next connection of a listening socket, non-blocking and close-on-exec; throws system
// (EAGAIN when none is pending).
int acceptConfigured(int listeningDescriptor);

// True when the open file carries no extended POSIX ACL entries (access or default), or when
// its filesystem has no ACLs at all.
using OmbryCommon::hasNoExtendedACL;

// The user id of a connected Unix socket's other end (SO_PEERCRED), if the kernel tells it.
std::optional<std::uint32_t> peerUserID(int descriptor);

// What the kernel holds of the bytes written to a connected socket that its peer has not read
// yet (for a Unix socket the memory it holds for them: at least their count, 0 once all are
// read); nothing when the socket cannot tell.
std::optional<int> unreadBytes(int descriptor);

}  // namespace TermPTY::SessionDaemonSocket
