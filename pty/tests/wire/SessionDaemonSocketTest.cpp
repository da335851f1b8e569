/*
 * Exercises the session daemon's Unix socket against the real kernel and file system: path rules,
 * the listener's private folder and socket, connecting, ACL detection and peer credentials. The
 * listener and connect tests build an Endpoint inside a fresh TemporaryFolder, bind a Listener or
 * a plain socket there, and then connect or tamper with the files. Errors arrive as thrown Failure
 * values, which failureOf turns into optionals for comparison. Modes, owners and ACLs are read
 * back from the file system, so the tests judge the effect and not what the objects report.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "pty/tests/support/SessionDaemonAclSupport.h"
#include "pty/tests/support/SessionDaemonTestSupport.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace {

using namespace TermPTY::SessionDaemonSocket;
using TermPTY::Testing::Daemon::TemporaryFolder;
using Case = Failure::Case;

// Returns nullopt when the body finishes normally, so one EXPECT_EQ can demand a certain failure
// or none at all. Exceptions of another type pass through to the test.
template <typename Body>
std::optional<Failure> failureOf(Body&& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// The mask keeps permission, set-ID and sticky bits and drops the file type, so a socket's 0140600
// compares as 0600. A symbolic link would report its own mode, since lstat does not follow it.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A dangling symbolic link counts as existing. Any lstat error reads as absent, not just a missing
// file.
bool exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// A raw connection that skips the client's checks, as a foreign program could make.
int rawConnect(const std::string& path) {
    // The descriptor is left blocking, so a later read waits for the daemon to close instead of
    // failing with EAGAIN. The caller has to close it.
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the copy stops one byte short of the array, so the path
    // stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return descriptor;
}

TEST(SessionDaemonSocketEndpoint, PathRules) {
    const Endpoint endpoint("/tmp/a");
    EXPECT_EQ(endpoint.socketName, "session.sock");
    EXPECT_EQ(endpoint.directory, "/tmp/a");
    EXPECT_EQ(endpoint.socketPath, "/tmp/a/session.sock");
    EXPECT_EQ(Endpoint("/tmp/a", "x_y-1.sock").socketPath, "/tmp/a/x_y-1.sock");

    // Refused here are a relative path, the root alone, trailing and doubled slashes, dot
    // components and the empty string.
    for (const char* directory :
         {"tmp/a", "/", "/tmp/a/", "/tmp//a", "/tmp/./a", "/tmp/../a", "", "/tmp/a/."}) {
        EXPECT_EQ(failureOf([&] { Endpoint{directory}; }), Failure(Case::invalidPath)) << directory;
    }
    // The explicit length of 7 keeps the NUL byte and the 'a' after it. Built from the bare
    // literal, the string would end at "/tmp/" and be refused for its trailing slash instead.
    EXPECT_EQ(failureOf([&] { Endpoint{std::string("/tmp/\0a", 7)}; }), Failure(Case::invalidPath));
    for (const char* name : {"a b", ".", "..", "", "a/b", "sock\xc3\xa9"}) {
        EXPECT_EQ(failureOf([&] { Endpoint("/tmp/a", name); }), Failure(Case::invalidPath)) << name;
    }
    // "/" + directory + "/session.sock": 103 bytes pass, 104 do not.
    const std::string base = "/" + std::string(103 - 13 - 1, 'd');
    // The base is 1 + 89 = 90 bytes, and "/session.sock" adds 13 to make 103.
    EXPECT_EQ(Endpoint(base).socketPath.size(), 103u);
    EXPECT_EQ(failureOf([&] { Endpoint{base + "d"}; }), Failure(Case::invalidPath));
}

TEST(SessionDaemonSocketListener, MakesAPrivateFolderAndSocketEvenUnderAPermissiveUmask) {
    TemporaryFolder parent;
    const Endpoint endpoint(parent / "session");
    // With an empty umask nothing is masked off, so the 0700 and 0600 below must come from the
    // listener itself. The umask belongs to the whole process and is put back right after
    // construction.
    const mode_t previous = umask(0);
    auto listener = std::make_unique<Listener>(endpoint);
    umask(previous);

    EXPECT_EQ(modeOf(endpoint.directory), 0700u);
    EXPECT_EQ(modeOf(endpoint.socketPath), 0600u);
    struct stat status {};
    ASSERT_EQ(lstat(endpoint.directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, geteuid());
    ASSERT_EQ(lstat(endpoint.socketPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(listener->ownerUID(), geteuid());
    // Close-on-exec keeps the descriptor out of programs the process starts; non-blocking mode
    // lets accept report that nobody is waiting.
    EXPECT_NE(fcntl(listener->fileDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(listener->fileDescriptor(), F_GETFL) & O_NONBLOCK, 0);
    const int folder = open(endpoint.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(hasNoExtendedACL(folder));
    close(folder);

    // Destruction is the release step. A folder can be removed only when empty, so the socket has
    // to go first.
    listener.reset();
    EXPECT_FALSE(exists(endpoint.socketPath));
    EXPECT_FALSE(exists(endpoint.directory));
}

TEST(SessionDaemonSocketListener, DropsAclsInheritedFromTheParent) {
    TemporaryFolder parent;
    // The kernel copies a parent's default ACL onto folders created inside it, so the session
    // folder would start with the extra entries unless the listener removes them.
    SET_ACL_OR_SKIP(parent.path(), TermPTY::Testing::Daemon::othersAllowedAcl, ACL_TYPE_DEFAULT);
    const Endpoint endpoint(parent / "session");
    Listener listener(endpoint);
    const int folder = open(endpoint.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(hasNoExtendedACL(folder));
    close(folder);
    EXPECT_EQ(modeOf(endpoint.directory), 0700u);
    EXPECT_EQ(modeOf(endpoint.socketPath), 0600u);
    EXPECT_NE(endpoint.connect(), nullptr);
}

TEST(SessionDaemonSocketListener, RefusesAnExistingFolderAndLeavesIt) {
    TemporaryFolder parent;
    const Endpoint endpoint(parent / "session");
    // Mode 0755 differs from the listener's own 0700, so a listener that took over and tightened
    // the folder would be caught below.
    ASSERT_EQ(mkdir(endpoint.directory.c_str(), 0755), 0);
    // If open fails, close receives -1 and fails too, so the one assertion covers both calls.
    ASSERT_EQ(close(open((parent / "session/keep").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)),
              0);
    EXPECT_EQ(failureOf([&] { Listener{endpoint}; }), Failure(Case::pathOccupied));
    EXPECT_EQ(modeOf(endpoint.directory), 0755u);
    EXPECT_TRUE(exists(parent / "session/keep"));

    // Only the last path component is created; a missing parent surfaces as the plain system
    // error.
    EXPECT_EQ(failureOf([&] { Listener{Endpoint(parent / "missing/session")}; }),
              Failure::system(ENOENT));
}

TEST(SessionDaemonSocketListener, AcceptsTheOwnersPeersOnly) {
    TemporaryFolder parent;
    const Endpoint endpoint(parent / "session");
    Listener listener(endpoint);
    EXPECT_EQ(listener.accept(), nullptr);  // nothing pending is not a failure

    // The kernel completes a Unix stream connection into the listener's backlog, so a single
    // thread can connect first and accept afterwards.
    const auto client = endpoint.connect();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->peerUID(), geteuid());
    const auto server = listener.accept();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->peerUID(), geteuid());
    EXPECT_NE(fcntl(server->fileDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(server->fileDescriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(client->fileDescriptor(), F_GETFL) & O_NONBLOCK, 0);

    // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would end
    // the test process.
    ASSERT_EQ(send(client->fileDescriptor(), "hi", 2, MSG_NOSIGNAL), 2);
    char buffer[4] = {};
    EXPECT_EQ(recv(server->fileDescriptor(), buffer, sizeof buffer, 0), 2);
    EXPECT_STREQ(buffer, "hi");
    EXPECT_EQ(listener.accept(), nullptr);
}

TEST(SessionDaemonSocketListener, ClosesAPeerOfAnotherUser) {
    if (!TermPTY::Testing::Daemon::runningAsRoot()) {
        GTEST_SKIP() << "needs root to run a listener as another user";
    }
    TemporaryFolder parent;
    // The other user must own the parent, or it could not create the session folder there.
    ASSERT_EQ(chown(parent.path().c_str(), TermPTY::Testing::Daemon::otherUser, TermPTY::Testing::Daemon::otherUser), 0);
    const Endpoint endpoint(parent / "session");
    // The listener belongs to the other user; the connection comes from root.
    ASSERT_EQ(seteuid(TermPTY::Testing::Daemon::otherUser), 0);
    auto listener = std::make_unique<Listener>(endpoint);
    // Only the effective ID was switched, so root can be taken back. The listener keeps the owner
    // it recorded while the connection now carries root's ID.
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(listener->ownerUID(), TermPTY::Testing::Daemon::otherUser);

    // Endpoint::connect would refuse this folder before reaching the listener, so the connection
    // is made by hand.
    const int foreign = rawConnect(endpoint.socketPath);
    EXPECT_EQ(failureOf([&] { listener->accept(); }), Failure(Case::wrongPeer));
    // The daemon closed its end: the foreign client reads end of file.
    char byte = 0;
    EXPECT_EQ(read(foreign, &byte, 1), 0);
    close(foreign);

    // The client side refuses a daemon of another user just the same: the folder is not ours.
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), Failure(Case::unsafeDirectory));
    ASSERT_EQ(seteuid(TermPTY::Testing::Daemon::otherUser), 0);
    listener.reset();
    ASSERT_EQ(seteuid(0), 0);
    EXPECT_FALSE(exists(endpoint.directory));
}

TEST(SessionDaemonSocketListener, ReleaseRemovesOnlyWhatItMade) {
    TemporaryFolder parent;
    {
        const Endpoint endpoint(parent / "moved");
        auto listener = std::make_unique<Listener>(endpoint);
        // The listener's folder moves away and another one with a file of the same name takes its
        // path. Cleanup that trusted the path alone would delete that file.
        ASSERT_EQ(rename(endpoint.directory.c_str(), (parent / "elsewhere").c_str()), 0);
        ASSERT_EQ(mkdir(endpoint.directory.c_str(), 0700), 0);
        ASSERT_EQ(close(open((endpoint.directory + "/session.sock").c_str(),
                             O_CREAT | O_WRONLY | O_CLOEXEC, 0600)),
                  0);
        listener.reset();
        EXPECT_TRUE(exists(endpoint.socketPath));
        EXPECT_TRUE(exists(parent / "elsewhere/session.sock"));
    }
    {
        const Endpoint endpoint(parent / "replaced");
        auto listener = std::make_unique<Listener>(endpoint);
        // Here the folder is still the listener's own and only the socket inside was swapped for a
        // regular file.
        ASSERT_EQ(unlink(endpoint.socketPath.c_str()), 0);
        ASSERT_EQ(close(open(endpoint.socketPath.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)),
                  0);
        listener.reset();
        EXPECT_TRUE(exists(endpoint.socketPath));  // not the socket it bound
        EXPECT_TRUE(exists(endpoint.directory));   // and so the folder is not empty
    }
}

TEST(SessionDaemonSocketConnect, RefusesUnsafeEndpointsBeforeConnecting) {
    TemporaryFolder parent;
    const Endpoint endpoint(parent / "session");
    Listener listener(endpoint);

    ASSERT_EQ(chmod(endpoint.socketPath.c_str(), 0666), 0);
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), Failure(Case::unsafeSocket));
    ASSERT_EQ(chmod(endpoint.socketPath.c_str(), 0600), 0);
    // Restoring 0600 makes the same call succeed, which shows that the mode alone caused the
    // refusal.
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), std::nullopt);
    // The client peer is already gone, but its connection still sits in the backlog. Taking it out
    // lets the later null accept prove that no refused client got through.
    EXPECT_NE(listener.accept(), nullptr);

    ASSERT_EQ(chmod(endpoint.directory.c_str(), 0750), 0);
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), Failure(Case::unsafeDirectory));
    ASSERT_EQ(chmod(endpoint.directory.c_str(), 0700), 0);

    // The link leads to a folder that is back at 0700, so the refusal is about the link itself.
    ASSERT_EQ(symlink(endpoint.directory.c_str(), (parent / "link").c_str()), 0);
    EXPECT_EQ(failureOf([&] { Endpoint(parent / "link").connect(); }),
              Failure(Case::unsafeDirectory));

    EXPECT_EQ(listener.accept(), nullptr) << "no refused client reached the listener";

    SET_ACL_OR_SKIP(endpoint.directory, TermPTY::Testing::Daemon::maskedOtherUserAcl);
    // When an ACL has a mask, the group bits of the mode show that mask, so the mode can still
    // read 0700 despite an extra entry. Only the ACL check can refuse here.
    ASSERT_EQ(modeOf(endpoint.directory), 0700u);
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), Failure(Case::unsafeDirectory));
    EXPECT_EQ(listener.accept(), nullptr);
}

TEST(SessionDaemonSocketConnect, ASessionThatIsGoneIsARefusedConnection) {
    TemporaryFolder parent;
    const Endpoint endpoint(parent / "session");
    const auto gone = Failure::sessionGone();
    EXPECT_EQ(gone, Failure::system(ECONNREFUSED));
    EXPECT_TRUE(gone.isSessionGone());
    // A bare ENOENT does not count as gone, so connect has to report a missing folder or socket as
    // a refused connection.
    EXPECT_FALSE(Failure::system(ENOENT).isSessionGone());
    // No folder, an empty folder, and a socket nobody listens on any more.
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), gone);
    ASSERT_EQ(mkdir(endpoint.directory.c_str(), 0700), 0);
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), gone);
    const int stale = makeSocket();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, endpoint.socketPath.c_str());
    // Binding creates the socket file and closing the descriptor leaves it behind. The 0600 mode
    // gets it past connect's own check, so the attempt fails for want of a listener.
    ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(chmod(endpoint.socketPath.c_str(), 0600), 0);
    close(stale);
    EXPECT_EQ(failureOf([&] { endpoint.connect(); }), gone);
}

TEST(SessionDaemonSocketAcl, ExtendedEntriesAreSeenOnRealFolders) {
    TemporaryFolder plain;
    const int plainFolder = open(plain.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(hasNoExtendedACL(plainFolder));
    close(plainFolder);

    TemporaryFolder granted;
    SET_ACL_OR_SKIP(granted.path(), TermPTY::Testing::Daemon::othersAllowedAcl);
    const int grantedFolder = open(granted.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_FALSE(hasNoExtendedACL(grantedFolder));
    close(grantedFolder);

    // Back to the three base entries: no extended ACL again.
    SET_ACL_OR_SKIP(granted.path(), "u::rwx,g::---,o::---");
    const int resetFolder = open(granted.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(hasNoExtendedACL(resetFolder));
    close(resetFolder);
    // When the ACL cannot be read the answer is false, the same as for a folder with extra
    // entries.
    EXPECT_FALSE(hasNoExtendedACL(-1));
}

TEST(SessionDaemonSocketPeer, PeerCredentialsOfASocketPair) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    EXPECT_EQ(peerUserID(ends[0]), geteuid());
    {
        // The Peer takes over ends[0] and closes it at the end of this scope, so the test must not
        // close it again.
        Peer peer(ends[0], peerUserID(ends[0]));
        EXPECT_EQ(peer.fileDescriptor(), ends[0]);
    }
    EXPECT_EQ(fcntl(ends[0], F_GETFD), -1) << "releasing the peer closes its descriptor";
    char byte = 0;
    EXPECT_EQ(read(ends[1], &byte, 1), 0);
    close(ends[1]);

    TemporaryFolder folder;
    const int file = open((folder / "f").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // A regular file has no peer, which is reported as an empty optional and not as a thrown
    // failure.
    EXPECT_EQ(peerUserID(file), std::nullopt);
    close(file);
}

}  // namespace
