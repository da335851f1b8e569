#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "TermSession/session/PersistentSessionsFolder.h"
#include "TermSession/tests/support/DaemonTestSupport.h"

// Whether a persistent session has ended, asked of the real ombry-sessiond: killed, it leaves
// its socket behind, and the session still counts as ended and is swept.
namespace TermSession::Testing {
namespace {

namespace Folder = TermSession::PersistentSessionsFolder;

TEST(PersistentSessionEndTest, AKilledDaemonsSessionHasEndedAndIsSwept) {
    DaemonFixture daemon;
    const auto folder = daemon.sessionsFolder();
    const auto& endpoint = daemon.daemon().endpoint();
    const auto leaf = std::filesystem::path(endpoint.directory).filename().string();
    EventLog log;
    auto session = daemon.attach(log);
    ASSERT_TRUE(session->isReady());

    EXPECT_FALSE(Folder::sessionEnded(folder, leaf));
    Folder::removeEndedSession(folder, leaf);  // a live session stays
    ASSERT_TRUE(std::filesystem::exists(endpoint.socketPath));

    ASSERT_EQ(::kill(daemon.daemon().pid(), SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return log.heard(DaemonFixture::closedIndex); }));
    EXPECT_TRUE(eventually([&] { return Folder::sessionEnded(folder, leaf); }));
    struct stat status {};
    ASSERT_EQ(::lstat(endpoint.socketPath.c_str(), &status), 0) << "the killed daemon's socket stays";
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(Folder::sessionsEnded(folder, {leaf, leaf}), (std::vector<bool>{true, true}));

    Folder::removeEndedSession(folder, leaf);
    EXPECT_FALSE(std::filesystem::exists(endpoint.directory));
    EXPECT_TRUE(Folder::sessionEnded(folder, leaf));
}

}  // namespace
}  // namespace TermSession::Testing
