#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "TermMux/persistent/PersistentTerminalSessions.h"
#include "TermMux/persistent/TicketReservation.h"

using namespace TermMux;
using Case = PersistentTerminalSessions::FailureCase;
using OmbryLibrary::Testing::TemporaryFolder;

namespace {

std::optional<Case> reserveFailure(const std::string& folder) {
    try {
        TicketReservation reservation(folder);
        return std::nullopt;
    } catch (const PersistentTerminalSessions::Failure& failure) {
        return failure.failureCase();
    }
}

std::string lockPath(const TemporaryFolder& folder) {
    return (folder.path / TicketReservation::lockFileName).string();
}

// `flock --close LOCK -c COMMAND` in a process group of its own; it holds the lock until it is
// killed. Its output comes through the pipe.
struct LockHolder {
    explicit LockHolder(const std::string& lock) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::dup2(ends[1], STDOUT_FILENO);
            ::execlp("flock", "flock", "--close", lock.c_str(), "-c", "echo held; exec sleep 60",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid > 0) ::setpgid(pid, pid);  // either side may run first
        ::close(ends[1]);
        output = ends[0];
    }
    ~LockHolder() {
        kill();
        if (output >= 0) ::close(output);
    }
    // True once the helper said it holds the lock.
    bool holding() const {
        char word[5] = {};
        std::size_t got = 0;
        while (got < 4) {
            const auto n = ::read(output, word + got, 4 - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return std::string(word) == "held";
    }
    void kill() {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
    pid_t pid = -1;
    int output = -1;
};

}  // namespace

// The lock is taken without waiting: a second reservation fails at once while the first holds
// it, and succeeds once it is released. The file is made 0600.
TEST(TicketReservationTest, OneHolderAtATime) {
    TemporaryFolder folder{"ombry-tickets"};
    {
        TicketReservation first(folder.path.string());
        EXPECT_EQ(reserveFailure(folder.path.string()), Case::unavailable);
        struct stat status {};
        ASSERT_EQ(::stat(lockPath(folder).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
    }
    EXPECT_EQ(reserveFailure(folder.path.string()), std::nullopt);
}

// Another process holding the lock (flock in a helper) makes a reservation fail at once, and
// the lock is free again once the helper is gone (its command does not inherit the lock).
TEST(TicketReservationTest, HelperHoldingTheLockRefusesAtOnce) {
    TemporaryFolder folder{"ombry-tickets"};
    { TicketReservation made(folder.path.string()); }
    LockHolder helper(lockPath(folder));
    ASSERT_GT(helper.pid, 0);
    ASSERT_TRUE(helper.holding());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(reserveFailure(folder.path.string()), Case::unavailable);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    helper.kill();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (reserveFailure(folder.path.string()) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reserveFailure(folder.path.string()), std::nullopt);
}

// A lock file that is a symbolic link, has other permission bits, a second hard link or another
// owner is refused and left as it is.
TEST(TicketReservationTest, UnsafeLockFilesAreRefusedAndNotRepaired) {
    const struct {
        const char* name;
        std::function<void(const std::string& lock, const std::string& folder)> spoil;
    } cases[] = {
        {"symbolic link",
         [](const std::string& lock, const std::string& folder) {
             ::close(::open((folder + "/target").c_str(), O_CREAT | O_WRONLY, 0600));
             ::symlink((folder + "/target").c_str(), lock.c_str());
         }},
        {"mode 0644",
         [](const std::string& lock, const std::string&) {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
             ::chmod(lock.c_str(), 0644);
         }},
        {"second link",
         [](const std::string& lock, const std::string& folder) {
             ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
             ::link(lock.c_str(), (folder + "/again").c_str());
         }},
        {"a folder",
         [](const std::string& lock, const std::string&) { ::mkdir(lock.c_str(), 0700); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder{"ombry-tickets"};
        const std::string lock = lockPath(folder);
        row.spoil(lock, folder.path.string());
        struct stat before {};
        ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
        EXPECT_EQ(reserveFailure(folder.path.string()), Case::unavailable);
        struct stat after {};
        ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_nlink, after.st_nlink);
    }
    if (::geteuid() == 0) {
        TemporaryFolder folder{"ombry-tickets"};
        const std::string lock = lockPath(folder);
        ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0600));
        ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
        EXPECT_EQ(reserveFailure(folder.path.string()), Case::unavailable);
    }
}
