/*
 * Spawns real child processes on pseudo-terminals and checks both sides of the call: the return
 * value, errno and outputs in the parent, and the directory, terminal size, signal state and
 * descriptors the child reports. A test typically builds an argument list, spawns, collects the
 * child's output from the master, closes the master and then reaps the child. The wait status
 * tells a program that ran from a child that failed before exec or died of a signal. Signal masks
 * and dispositions belong to the whole test process, so tests that alter them put them back before
 * they end.
 */
#include "pty/process/SpawnShims.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "pty/tests/support/PTYTestSupport.h"

using namespace TermPTY;
using TermPTY::Testing::Process::earlierTestsWoundDown;
using TermPTY::Testing::Process::openDescriptors;
using TermPTY::Testing::Process::otherThreads;
using TermPTY::Testing::Process::TemporaryFolder;

namespace {

// Owns the argument strings together with the null-terminated pointer array that exec expects. The
// pointers lead into storage, so storage must not change after construction, and a copy would
// still point at the strings of the object it was copied from.
struct Argv {
    std::vector<std::string> storage;
    std::vector<char*> pointers;
    Argv(std::initializer_list<std::string> items) : storage(items) {
        for (auto& item : storage) pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
    char* const* get() { return pointers.data(); }
};

// Holds just the terminator, which makes it an environment without variables.
char* noEnvironment[] = {nullptr};

// What the child writes until the terminal closes, or until `until` appears.
std::string readUntilClosed(int master, const std::string& until = {}) {
    std::string output;
    char buffer[4096];
    // The search covers everything gathered so far, so a marker split between two reads is still
    // found. An empty marker leaves only the breaks below to end the loop.
    while (until.empty() || output.find(until) == std::string::npos) {
        pollfd entry{master, POLLIN, 0};
        // The ten seconds start anew with each chunk; when they pass in silence, the caller gets
        // what has arrived until then.
        if (::poll(&entry, 1, 10000) <= 0) break;
        ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count > 0) {
            output.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            // On Linux a master whose terminal side has been closed by its last holder reads as
            // EIO, so an error is the usual end here, just as a count of 0 is.
            break;
        }
    }
    return output;
}

// Blocks until the child ends and reaps it. The result is the raw wait status, to be taken apart
// with the W macros. If waitpid fails, status stays 0, which looks like exit code 0, so the
// recorded failure is the only sign of it.
int waitStatus(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return status;
}

// The terminal turns a line feed into "\r\n" on output, so "/tmp\r\n" has to lose both characters
// to become "/tmp".
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

TEST(SpawnShims, InDirectoryRefusesAMissingOrRelativeDirectoryWithoutForking) {
    for (const char* directory : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
        Argv argv{"/bin/true"};
        // Starting from 7 shows that the call itself writes -1 to both outputs; a child still at
        // -1 is also the evidence that nothing was forked.
        int master = 7;
        pid_t child = 7;
        errno = 0;
        EXPECT_EQ(pty_spawn_in_directory("/bin/true", argv.get(), noEnvironment, directory, 80, 24,
                                         0, 0, &master, &child),
                  -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(master, -1);
        EXPECT_EQ(child, -1);
    }
}

TEST(SpawnShims, InDirectoryFailsWithTheChildsErrorAndTheChildExits126) {
    // The descriptor lists compared below cover the whole process, so a thread left from an
    // earlier test could open or close one in between and upset the comparison.
    ASSERT_TRUE(earlierTestsWoundDown()) << ::testing::PrintToString(otherThreads());
    auto before = openDescriptors(::getpid());
    Argv argv{"/bin/true"};
    int master = -1;
    pid_t child = -1;
    EXPECT_EQ(pty_spawn_in_directory("/bin/true", argv.get(), noEnvironment,
                                     "/nonexistent/ombry-test-dir", 80, 24, 0, 0, &master, &child),
              -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(master, -1);
    // The call failed, yet it hands back the pid: the child did exist and the caller has to reap
    // it.
    ASSERT_GT(child, 0);
    int status = waitStatus(child);
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), directoryFailureStatus);
    EXPECT_EQ(openDescriptors(::getpid()), before);  // master and handshake pair closed
}

TEST(SpawnShims, InDirectoryRunsTheProgramThere) {
    TemporaryFolder folder;
    Argv argv{"/bin/pwd"};
    int master = -1;
    pid_t child = -1;
    pid_t pid = pty_spawn_in_directory("/bin/pwd", argv.get(), noEnvironment,
                                       folder.path.c_str(), 80, 24, 0, 0, &master, &child);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::fcntl(master, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_EQ(trimmed(readUntilClosed(master)), folder.path.string());
    ::close(master);
    EXPECT_EQ(WEXITSTATUS(waitStatus(pid)), 0);
}

// A hang-up sent while the child waits for the handshake's answer (a terminate that came
// early) ends the child once the answer lets it go, before its program runs.
TEST(SpawnShims, AHangUpDuringTheHandshakeEndsTheChildBeforeItsProgram) {
    // This test plays the parent's part of the handshake itself, keeping pair[0] and leaving
    // pair[1] to the child, so it can place the signal exactly between report and answer.
    TemporaryFolder folder;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    Argv argv{"/bin/sh", "-c", "exit 7"};
    int master = -1;
    pid_t pid = pty_fork_exec("/bin/sh", argv.get(), noEnvironment, folder.path.c_str(), 80, 24,
                              0, 0, &master, pair);
    ASSERT_GT(pid, 0);
    ::close(pair[1]);
    int result = -1;
    // The parent's copy of the child's end is closed by now, so a child that died early makes this
    // read return 0 bytes instead of blocking forever.
    ASSERT_EQ(::read(pair[0], &result, sizeof result), static_cast<ssize_t>(sizeof result));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(::kill(pid, SIGHUP), 0);  // the child now waits for the answer
    unsigned char go = 1;
    // MSG_NOSIGNAL turns a peer that is already gone into an EPIPE error; a plain send would raise
    // SIGPIPE in the test process.
    ASSERT_EQ(::send(pair[0], &go, 1, MSG_NOSIGNAL), 1);
    int status = waitStatus(pid);
    ::close(pair[0]);
    ::close(master);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program ran: wait status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(SpawnShims, SpawnIgnoresAMissingDirectoryAndStaysInTheParentsDirectory) {
    Argv argv{"/bin/pwd"};
    int master = -1;
    pid_t pid = pty_spawn("/bin/pwd", argv.get(), noEnvironment, "/nonexistent/ombry-test-dir",
                          80, 24, 0, 0, &master);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(trimmed(readUntilClosed(master)), std::filesystem::current_path().string());
    ::close(master);
    waitStatus(pid);
}

TEST(SpawnShims, AMissingExecutableSpawnsAndExits127) {
    Argv argv{"/nonexistent/program"};
    int master = -1;
    // Exec fails only in the child, after the fork, so the parent still gets a valid pid and
    // learns of the failure from the wait status.
    pid_t pid = pty_spawn("/nonexistent/program", argv.get(), noEnvironment, nullptr, 80, 24, 0, 0,
                          &master);
    ASSERT_GT(pid, 0);
    readUntilClosed(master);
    ::close(master);
    int status = waitStatus(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), execFailureStatus);
}

TEST(SpawnShims, TheTerminalHasTheGivenSizeAndResizes) {
    // The read holds the shell between its two size reports, so the resize can be made while it
    // waits.
    Argv argv{"/bin/sh", "-c", "stty size; read line; stty size"};
    int master = -1;
    pid_t pid = pty_spawn("/bin/sh", argv.get(), noEnvironment, nullptr, 80, 24, 1280, 768, &master);
    ASSERT_GT(pid, 0);
    winsize size{};
    ASSERT_EQ(::ioctl(master, TIOCGWINSZ, &size), 0);
    EXPECT_EQ(size.ws_row, 24);
    EXPECT_EQ(size.ws_col, 80);
    EXPECT_EQ(size.ws_xpixel, 1280);
    EXPECT_EQ(size.ws_ypixel, 768);
    // Stopping at the marker matters: the shell is now blocked in read, and waiting for the
    // terminal to close would use up the whole timeout.
    std::string first = readUntilClosed(master, "24 80");
    EXPECT_NE(first.find("24 80"), std::string::npos) << first;
    // The resize must come before the newline that releases the shell, or the second report could
    // show the old size. Columns are passed first but stty prints rows first, so 132 and 50 appear
    // as "50 132".
    EXPECT_EQ(pty_set_window_size(master, 132, 50, 1056, 800), 0);
    ASSERT_EQ(::write(master, "\n", 1), 1);
    std::string output = readUntilClosed(master);
    EXPECT_NE(output.find("50 132"), std::string::npos) << output;
    ::close(master);
    waitStatus(pid);
}

TEST(SpawnShims, TheChildStartsWithDefaultSignalsAnEmptyMaskAndNoInheritedDescriptors) {
    for (bool withHandshake : {false, true}) {
        // A blocked signal, an ignored one and a descriptor without close-on-exec in the parent.
        sigset_t block, previousMask;
        sigemptyset(&block);
        sigaddset(&block, SIGINT);
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &previousMask), 0);
        struct sigaction ignore {}, previousPipe {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &previousPipe), 0);
        int leaky = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(leaky, 0);

        Argv argv{OMBRY_SPAWN_PROBE_PATH};
        int master = -1;
        pid_t failed = -1;
        pid_t pid = withHandshake
                        ? pty_spawn_in_directory(OMBRY_SPAWN_PROBE_PATH, argv.get(), noEnvironment, "/",
                                                 80, 24, 0, 0, &master, &failed)
                        : pty_spawn(OMBRY_SPAWN_PROBE_PATH, argv.get(), noEnvironment, nullptr, 80, 24,
                                    0, 0, &master);
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
        ::sigaction(SIGPIPE, &previousPipe, nullptr);
        ::close(leaky);
        // Checked only once the mask, the disposition and the descriptor are restored, because a
        // failed ASSERT leaves the test at once and later tests would run with the altered state.
        ASSERT_GT(pid, 0);

        std::string output = readUntilClosed(master);
        ::close(master);
        waitStatus(pid);
        // Signal n is bit n-1 of these hexadecimal masks: an inherited block of SIGINT (2) would
        // show as a final 2, and an inherited ignore of SIGPIPE (13) as a final 1000.
        EXPECT_NE(output.find("SigBlk:\t0000000000000000"), std::string::npos) << output;
        EXPECT_NE(output.find("SigIgn:\t0000000000000000"), std::string::npos) << output;
        // The program's own descriptors: the terminal as 0, 1 and 2, nothing else.
        EXPECT_NE(output.find("fds: 0 1 2\r\n"), std::string::npos) << output;
    }
}

// A hang-up sent the moment the child exists (a pane closed as it opens) ends it, whatever this
// process does with hang-ups itself: until the child reset them it had this process's
// dispositions, under which the signal was dropped or taken by a handler and the program ran on.
namespace {
// Swallows the signal without ending the process. Exec resets a handled signal to its default but
// keeps an ignored one ignored, so this handler can only matter before exec, while SIG_IGN could
// last into the program.
void takeHangUp(int) {}
}  // namespace

TEST(SpawnShims, AHangUpSentAtOnceEndsTheChildWhateverTheParentDoesWithHangUps) {
    // Enough tries that a child which takes the signal with the parent's disposition shows.
    constexpr int tries = 30;
    for (const auto disposition : {SIG_IGN, &takeHangUp}) {
        struct sigaction own {}, previous {};
        own.sa_handler = disposition;
        ::sigemptyset(&own.sa_mask);
        ASSERT_EQ(::sigaction(SIGHUP, &own, &previous), 0);
        int survived = 0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            Argv argv{"/bin/sh", "-c", "read line"};
            int master = -1;
            const pid_t pid =
                pty_spawn("/bin/sh", argv.get(), noEnvironment, nullptr, 80, 24, 0, 0, &master);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(pid, SIGHUP), 0);
            // The terminal stays open, so only the signal can end the program's read.
            int status = 0;
            pid_t waited = 0;
            for (int poll = 0; poll < 500 && waited == 0; ++poll) {
                // WNOHANG gives 0 while the child still runs, so the loop allows 500 waits of 10
                // ms, about five seconds, before the child counts as a survivor.
                waited = ::waitpid(pid, &status, WNOHANG);
                if (waited == 0) ::usleep(10'000);
            }
            ::close(master);
            if (waited == 0) {
                // One survivor settles the result, so it is killed, reaped and the remaining tries
                // are skipped; the count is never above 1.
                ++survived;
                ::kill(pid, SIGKILL);
                waitStatus(pid);
                break;
            }
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "wait status " << status;
        }
        ::sigaction(SIGHUP, &previous, nullptr);
        EXPECT_EQ(survived, 0) << (disposition == SIG_IGN ? "ignored" : "handled")
                               << " by the parent: the program outlived the hang-up";
    }
}
