#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "common/testing/SmallFileSystem.h"
#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermSession/session/PersistentSessionsFolder.h"

using Sessions = TermMux::PersistentTerminalSessions;

namespace {

// Points XDG_RUNTIME_DIR at a private folder for one test and puts the old value back.
struct RuntimeFolder {
    RuntimeFolder() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous = old;
        ::chmod(folder.path.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (previous)
            ::setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::filesystem::path sessions() const {
        return folder.path / "ombry" / "Ombry Sessions";
    }
    OmbryLibrary::Testing::TemporaryFolder folder{"ombry-sessions"};
    std::optional<std::string> previous;
};

bool refused(const std::function<void()>& body) {
    try {
        body();
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

// The sessions folder is made 0700 under the runtime folder, named for the build.
TEST(PersistentTerminalSessionsTest, SessionsFolderIsMadePrivate) {
    RuntimeFolder runtime;
    const auto folder = Sessions::sessionsFolder("com.vareklab.ombry");
    EXPECT_EQ(folder, runtime.sessions());
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(Sessions::sessionsFolder("com.vareklab.ombry"), folder);
    EXPECT_EQ(Sessions::sessionsFolder("com.vareklab.ombry.dev").filename(),
              "Ombry Dev Sessions");
    EXPECT_STREQ(Sessions::sessionsFolderNameFor(""), "Ombry Sessions");
}

// A sessions folder that others may enter, that holds an entry of the probe's name, that has
// an extended ACL entry or whose path is too long for a socket is refused.
TEST(PersistentTerminalSessionsTest, UnsafeSessionsFoldersAreRefused) {
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
    } cases[] = {
        {"mode 0755", [](const auto& folder) { ::chmod(folder.c_str(), 0755); }},
        {"probe entry",
         [](const auto& folder) { ::mkdir((folder / ".ombry-check-000").c_str(), 0700); }},
        {"ACL entry",
         [](const auto& folder) {
             ASSERT_EQ(std::system(("setfacl -m u:65534:rwx '" + folder.string() + "'").c_str()),
                       0);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        RuntimeFolder runtime;
        const auto folder = Sessions::sessionsFolder("com.vareklab.ombry");
        row.spoil(folder);
        EXPECT_TRUE(refused([] { Sessions::sessionsFolder("com.vareklab.ombry"); }));
    }
    RuntimeFolder runtime;
    const auto deep =
        runtime.folder.path / std::string(80, 'd');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    EXPECT_TRUE(refused([] { Sessions::sessionsFolder("com.vareklab.ombry"); }));
}

// The sessions and data folders on a file system that fills up: the full one is named with
// ENOSPC; while there is room, nothing is named.
TEST(PersistentTerminalSessionsTest, AFullFileSystemUnderTheFoldersIsNamed) {
    OmbryLibrary::Testing::TemporaryFolder folder{"ombry-sessions-full"};
    const auto small = folder.path / "small";
    const auto run = OmbryCommon::Testing::withSmallFileSystem(small, 64 * 1024, [&]() -> std::string {
        ::chmod(small.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", small.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (small / "data").c_str(), 1);
        const auto sessions = Sessions::sessionsFolder("com.vareklab.ombry");
        if (Sessions::storageRefusal(sessions)) return "named while there is room";
        OmbryCommon::Testing::fillUp(small / "filler");
        const auto refusal = Sessions::storageRefusal(sessions);
        if (!refusal) return "nothing named on a full disk";
        if (refusal->first != sessions || refusal->second != ENOSPC)
            return "named " + refusal->first.string() + " with " + std::to_string(refusal->second);
        // A data folder not yet made is judged by the folder it would be made in.
        const auto fromData = Sessions::storageRefusal({});
        if (!fromData || fromData->first != small || fromData->second != ENOSPC)
            return "the data folder's disk was not named";
        return {};
    });
    if (!run.available) GTEST_SKIP() << run.failure;
    EXPECT_EQ(run.failure, "");
}

// Only the seven allowed keys reach the daemon, HOME and SHELL always set.
TEST(PersistentTerminalSessionsTest, DaemonEnvironmentKeepsOnlyTheAllowedKeys) {
    const auto kept = Sessions::daemonEnvironment({{"HOME", "/elsewhere"},
                                                     {"PATH", "/usr/bin"},
                                                     {"LANG", "C.UTF-8"},
                                                     {"SECRET", "x"},
                                                     {"DISPLAY", ":0"},
                                                     {"TMPDIR", "/tmp/u"}},
                                                    "/home/u", "/bin/bash");
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"HOME", "/home/u"},
                                                        {"LANG", "C.UTF-8"},
                                                        {"PATH", "/usr/bin"},
                                                        {"SHELL", "/bin/bash"},
                                                        {"TMPDIR", "/tmp/u"}}));
    EXPECT_EQ(Sessions::windowTitle("3f2a9c1e-0000-4000-8000-000000000000"),
              "Persistent Terminal 3F2A9C1E");
}

// A session has ended when its socket path does not exist or is a socket nothing listens on
// (what a killed daemon leaves); a live socket, or anything else in its place, is no end. What
// an ended session left is removed; a live one stays.
TEST(PersistentTerminalSessionsTest, SessionEndsWhenItsSocketIsGoneOrDead) {
    namespace Folder = TermSession::PersistentSessionsFolder;
    RuntimeFolder runtime;
    const auto folder = Sessions::sessionsFolder("com.vareklab.ombry");
    const std::string leaf = "AbCdEfGhIjKlMn-_";
    EXPECT_TRUE(Folder::sessionEnded(folder.string(), leaf));
    ASSERT_EQ(::mkdir((folder / leaf).c_str(), 0700), 0);
    EXPECT_TRUE(Folder::sessionEnded(folder.string(), leaf));
    ASSERT_EQ(::symlink("/nonexistent", (folder / leaf / "session.sock").c_str()), 0);
    EXPECT_FALSE(Folder::sessionEnded(folder.string(), leaf));
    Folder::removeEndedSession(folder.string(), leaf);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / leaf / "session.sock"));

    // Sockets of the user's, mode 0600, as a daemon makes them: one listening, one whose
    // listener is gone.
    const auto socketAt = [](const std::filesystem::path& path, bool listening) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::chmod(path.c_str(), 0600);
        EXPECT_EQ(::listen(fd, 4), 0);
        if (!listening) ::close(fd);
        return listening ? fd : -1;
    };
    const std::string dead = "DeadDeadDeadDea-", live = "LiveLiveLiveLiv-";
    for (const auto& name : {dead, live}) ASSERT_EQ(::mkdir((folder / name).c_str(), 0700), 0);
    socketAt(folder / dead / "session.sock", false);
    const int listener = socketAt(folder / live / "session.sock", true);
    EXPECT_EQ(Folder::sessionsEnded(folder.string(), {dead, live, leaf}),
              (std::vector<bool>{true, false, false}));
    Folder::removeEndedSession(folder.string(), live);
    Folder::removeEndedSession(folder.string(), dead);
    EXPECT_FALSE(std::filesystem::exists(folder / dead));
    EXPECT_TRUE(std::filesystem::exists(folder / live / "session.sock"));
    EXPECT_FALSE(Folder::sessionEnded(folder.string(), live));
    ::close(listener);
    EXPECT_TRUE(Folder::sessionEnded(folder.string(), live));
}
