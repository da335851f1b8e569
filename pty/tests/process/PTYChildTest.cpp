/*
 * Checks PTYChild against real child processes: how an end is reported, how long the object lives
 * and how terminate escalates. Each test makes a child, wraps its pid, hands start an observer and
 * waits on a promise for the first outcome. The collected outcomes are guarded by a mutex, since
 * the observer may be called on a thread other than the test's.
 */
#include "pty/process/PTYChild.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using TermPTY::PTYChild;

namespace {

// The observer captures this, so the object must stay where it is until no more outcomes can come.
struct Outcomes {
    std::mutex mutex;
    std::vector<PTYChild::Outcome> seen;
    std::promise<PTYChild::Outcome> first;

    PTYChild::Observer observer() {
        return PTYChild::Observer{[this](PTYChild::Outcome outcome) {
            std::lock_guard guard(mutex);
            seen.push_back(outcome);
            // A promise can be fulfilled only once, and a second set_value would throw. Later
            // outcomes therefore just raise the count, where the tests look for duplicates.
            if (seen.size() == 1) first.set_value(outcome);
        }};
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return seen.size();
    }
};

pid_t forkExiting(int code) {
    pid_t pid = ::fork();
    // Leaves by _exit so that the child runs none of the exit handlers and flushes none of the
    // buffers it copied from the test.
    if (pid == 0) ::_exit(code);
    return pid;
}

// A program that writes one byte on descriptor 3 when its handler is in place and one for each
// SIGHUP, and otherwise waits for ever. A program of its own, not this one forked: a child forked
// from a process with threads runs no signal handler under ThreadSanitizer.
constexpr const char* reportingHangups =
    "import os, signal\n"
    "signal.signal(signal.SIGHUP, lambda *_: os.write(3, b'h'))\n"
    "os.write(3, b'h')\n"
    "while True: signal.pause()\n";

bool readByte(int fd, std::chrono::milliseconds limit) {
    pollfd entry{fd, POLLIN, 0};
    // A timeout gives 0 and an error gives -1, and both count as no byte. A closed pipe does too,
    // because the read then returns 0.
    if (::poll(&entry, 1, static_cast<int>(limit.count())) <= 0) return false;
    char byte;
    return ::read(fd, &byte, 1) == 1;
}

}  // namespace

TEST(PTYChild, AChildThatEndedBeforeStartIsReportedDuringStart) {
    pid_t pid = forkExiting(5);
    ASSERT_GT(pid, 0);
    // Wait until it is a zombie, without reaping it.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    Outcomes outcomes;
    auto child = PTYChild::create(pid, SIGHUP);
    child->start(outcomes.observer());
    // There is no wait before this check: the outcome must have been delivered by the time start
    // returns.
    ASSERT_EQ(outcomes.count(), 1u);
    auto outcome = outcomes.first.get_future().get();
    EXPECT_EQ(outcome.kind, PTYChild::Outcome::Kind::exited);
    EXPECT_TRUE(WIFEXITED(outcome.value));
    EXPECT_EQ(WEXITSTATUS(outcome.value), 5);
    EXPECT_EQ(child->outcome(), outcome);
    EXPECT_FALSE(child->isActive());
}

TEST(PTYChild, AChildReapedElsewhereIsUnavailableWithECHILD) {
    pid_t pid = forkExiting(0);
    ASSERT_GT(pid, 0);
    // Reaping the child here leaves nothing for a later wait on that pid, which then fails with
    // ECHILD.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    Outcomes outcomes;
    auto child = PTYChild::create(pid, SIGHUP);
    child->start(outcomes.observer());
    auto future = outcomes.first.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), PTYChild::Outcome::unavailable(ECHILD));
}

TEST(PTYChild, ALaterExitIsObservedOnceAndTheWatchKeepsTheChildAlive) {
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(gate[1]);
        // Blocks until the parent closes its write end. The child had to close its own copy first,
        // or end of file would never come.
        char byte;
        (void)!::read(gate[0], &byte, 1);
        ::_exit(9);
    }
    ::close(gate[0]);
    Outcomes outcomes;
    std::weak_ptr<PTYChild> weak;
    {
        auto child = PTYChild::create(pid, SIGHUP);
        weak = child;
        child->start(outcomes.observer());
    }
    EXPECT_FALSE(weak.expired());  // held by its watch
    ::close(gate[1]);
    auto future = outcomes.first.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(WEXITSTATUS(future.get().value), 9);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(outcomes.count(), 1u);
    // The outcome can be visible shortly before the last reference is dropped, so this polls for
    // about a second.
    for (int i = 0; i < 500 && !weak.expired(); ++i) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(weak.expired());  // the completed watch let it go
}

TEST(PTYChild, TerminateSendsTheSignalOnceThenKillsWhenForced) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The copy that dup2 makes on descriptor 3 lacks close-on-exec and so survives into
        // Python, while the pipe's original ends do not.
        if (::dup2(report[1], 3) == 3)
            ::execl("/usr/bin/python3", "python3", "-c", reportingHangups, nullptr);
        ::_exit(127);
    }
    ::close(report[1]);
    Outcomes outcomes;
    auto child = PTYChild::create(pid, SIGHUP);
    // Without this wait the SIGHUP could arrive before the handler and end Python by its default
    // action.
    ASSERT_TRUE(readByte(report[0], 5000ms));  // its handler is in place
    child->start(outcomes.observer());
    EXPECT_TRUE(child->isActive());

    child->terminate(false);
    EXPECT_TRUE(readByte(report[0], 5000ms));
    EXPECT_FALSE(child->isActive());
    bool checked = false;
    // Once terminate has been called the check passed in must not even run, which the flag proves.
    EXPECT_FALSE(child->signalWindowChange([&] { return checked = true; }));
    EXPECT_FALSE(checked);

    child->terminate(false);
    EXPECT_FALSE(readByte(report[0], 200ms));  // no second SIGHUP

    child->terminate(true);
    auto future = outcomes.first.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    auto outcome = future.get();
    ASSERT_TRUE(WIFSIGNALED(outcome.value));
    EXPECT_EQ(WTERMSIG(outcome.value), SIGKILL);
    child->terminate(true);  // after the outcome: nothing
    EXPECT_EQ(outcomes.count(), 1u);
    ::close(report[0]);
}
