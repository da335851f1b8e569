// The sweep at start: broker folders that ended instances left behind go, with their socket; a
// running broker's folder, a folder whose process lives, and anything not named like a broker
// folder stay.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"
#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/agent/TerminalMCPBrokerFolder.h"
#include "OmbryLibrary/tests/support/ScopedEnvironment.h"
#include "OmbryLibrary/tests/support/TemporaryFolder.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Testing::TemporaryFolder;

// A socket file nobody listens on, as a killed process leaves it.
void deadSocketAt(const fs::path& path) {
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void, and a
    // failed bind ends only the helper and not the calling test.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the copy stops one byte short, so the path stays
    // null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // bind() creates the socket file, and closing the descriptor does not unlink it. That leftover
    // is what the sweep has to deal with.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Yields the pid of a process that is gone. Without waitpid the child would linger as a zombie and
// its pid would still exist; _exit keeps the child from running the test program's exit handlers.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

fs::path privateFolder(const fs::path& path) {
    fs::create_directories(path);
    // create_directories is subject to the umask, so the mode is set to exactly 0700 afterwards.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(TerminalMCPBrokerFolderSweep, RemovesOnlyWhatEndedInstancesLeft) {
    TemporaryFolder runtime("ombry-sweep");
    OmbryLibrary::Testing::ScopedEnvironment environment;
    // Has to come before the broker is made and the sweep runs: neither is told a folder, and both
    // are expected to work below this one.
    environment.set("XDG_RUNTIME_DIR", runtime.path.string());
    const fs::path folder = privateFolder(runtime.path / "ombry");
    const std::string ended = std::to_string(endedProcess());
    const std::string living = std::to_string(::getpid());

    const fs::path stale = privateFolder(folder / ("ombry-mcp-" + ended + "-AbCdEf12"));
    deadSocketAt(stale / "s");
    const fs::path empty = privateFolder(folder / ("ombry-mcp-" + ended + "-Empty123"));
    const fs::path withMore = privateFolder(folder / ("ombry-mcp-" + ended + "-MoreIn12"));
    deadSocketAt(withMore / "s");
    std::ofstream(withMore / "kept") << "not the broker's";
    const fs::path livingOwner = privateFolder(folder / ("ombry-mcp-" + living + "-Living12"));
    deadSocketAt(livingOwner / "s");
    // The pid has ended here too, but "short" has five characters where the other names end in
    // eight, so the name alone must save this folder.
    const fs::path otherName = privateFolder(folder / ("ombry-mcp-" + ended + "-short"));
    TerminalMCPActivity log;
    // No client connects, so these callbacks only satisfy make(). The broker's folder carries this
    // test's own, living pid.
    const auto running = TerminalMCPBroker::make(
        log, [](std::function<void()>) {}, [](const std::string&, const std::string&) { return false; },
        [](const std::string&) { return std::nullopt; });

    TerminalMCPBrokerFolder::sweepAbandoned();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(empty));
    // One foreign file is enough to keep the folder; whether the dead socket beside it goes is
    // left open.
    EXPECT_TRUE(fs::exists(withMore / "kept"));
    EXPECT_TRUE(fs::exists(livingOwner / "s"));
    EXPECT_TRUE(fs::exists(otherName));
    EXPECT_TRUE(fs::exists(running->socketPath()));
    running->stop();
}

}  // namespace
}  // namespace OmbryLibrary
