/*
 * Exercises dispatch sources against real pipes, sockets, timers, signals and child processes,
 * with handlers running on a SerialQueue. Handlers report through atomics or promises, which the
 * test thread polls with eventually() or waits on with a time limit. To show that something does
 * not happen, a test sleeps briefly and then calls an empty sync, which returns only after the
 * work posted before it has run.
 */
#include "platform/dispatch/DispatchSource.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

using namespace std::chrono_literals;
using OmbryDispatch::DispatchSource;
using OmbryDispatch::SerialQueue;

namespace {

// Owns both ends of a pipe and closes them on destruction. The ends are nonblocking, so the loops
// below that read or write until failure stop at an empty or full pipe instead of hanging.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::system_error(errno, std::generic_category());
        read = fds[0];
        write = fds[1];
    }
    ~Pipe() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
    }
};

// Waits (briefly) for a condition that other threads make true.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(DispatchSource, ReadSourceIsLevelTriggeredAndRunsOnItsQueue) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe pipe;
    std::atomic<int> bytesRead{0};
    std::atomic<bool> offQueue{false};
    auto source = DispatchSource::read(queue, pipe.read);
    source.setEventHandler([&] {
        if (!queue->isCurrent()) offQueue = true;
        char byte;
        // One byte per event: the rest must bring the handler back.
        if (::read(pipe.read, &byte, 1) == 1) ++bytesRead;
    });
    ASSERT_EQ(::write(pipe.write, "abcdefgh", 8), 8);  // readable before activation
    source.activate();
    EXPECT_TRUE(eventually([&] { return bytesRead == 8; }));
    // The first eight bytes have been consumed, so this write checks that an idle source wakes
    // again: two more bytes take the count from 8 to 10.
    ASSERT_EQ(::write(pipe.write, "ij", 2), 2);
    EXPECT_TRUE(eventually([&] { return bytesRead == 10; }));
    EXPECT_FALSE(offQueue);
}

TEST(DispatchSource, SuspendHoldsEventsUntilResumed) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe pipe;
    std::atomic<int> events{0};
    auto source = DispatchSource::read(queue, pipe.read);
    source.setEventHandler([&] {
        char buffer[64];
        // Empties the pipe in one run, so the single byte written below gives exactly one event.
        while (::read(pipe.read, buffer, sizeof buffer) > 0) {
        }
        ++events;
    });
    source.activate();
    // Suspended twice, so that the first resume below must not be enough to let the event through.
    source.suspend();
    source.suspend();
    queue->sync([] {});
    ASSERT_EQ(::write(pipe.write, "x", 1), 1);
    // Leaves time for a wrongly delivered event to show up before the count is checked.
    std::this_thread::sleep_for(50ms);
    queue->sync([] {});
    EXPECT_EQ(events, 0);
    source.resume();
    std::this_thread::sleep_for(20ms);
    queue->sync([] {});
    EXPECT_EQ(events, 0);  // still suspended once
    source.resume();
    EXPECT_TRUE(eventually([&] { return events == 1; }));
}

TEST(DispatchSource, CancelHandlerRunsOnceAfterResumeAndNoEventFollows) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe pipe;
    std::atomic<int> events{0};
    std::atomic<int> cancels{0};
    auto source = DispatchSource::read(queue, pipe.read);
    source.setEventHandler([&] { ++events; });
    source.setCancelHandler([&] { ++cancels; });
    source.activate();
    source.suspend();
    source.cancel();
    // The second cancel checks that repeating it does not bring a second cancel handler call.
    source.cancel();
    queue->sync([] {});
    EXPECT_TRUE(source.isCancelled());
    EXPECT_EQ(cancels, 0);  // a suspended source holds its cancel handler back
    // Makes the descriptor readable while the source is cancelled but still suspended. The resume
    // must then release the cancel handler and not the event.
    ASSERT_EQ(::write(pipe.write, "x", 1), 1);
    source.resume();
    EXPECT_TRUE(eventually([&] { return cancels == 1; }));
    std::this_thread::sleep_for(20ms);
    queue->sync([] {});
    EXPECT_EQ(events, 0);
    EXPECT_EQ(cancels, 1);
}

TEST(DispatchSource, DroppingTheHandleCancelsEvenWhenSuspendedAndReleasesHandlers) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe pipe;
    std::promise<void> cancelled;
    auto captured = std::make_shared<int>(7);
    std::weak_ptr<int> watch = captured;
    {
        auto source = DispatchSource::read(queue, pipe.read);
        source.setEventHandler([captured] {});
        source.setCancelHandler([&cancelled] { cancelled.set_value(); });
        // Leaves the event handler's copy as the sole owner of the int, so watch expires only when
        // the source lets go of that handler.
        captured.reset();
        source.activate();
        // Still suspended when the handle goes out of scope. An ordinary cancel would hold its
        // handler back here, so the promise is fulfilled only if dropping the handle forces the
        // cancellation.
        source.suspend();
    }
    EXPECT_EQ(cancelled.get_future().wait_for(5s), std::future_status::ready);
    queue->sync([] {});
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

TEST(DispatchSource, ReadAndWriteSourcesShareOneDescriptor) {
    auto queue = SerialQueue::create("ombry.test");
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    std::atomic<bool> wrote{false};
    std::atomic<bool> readBack{false};
    auto writer = DispatchSource::write(queue, fds[0]);
    auto reader = DispatchSource::read(queue, fds[0]);
    writer.setEventHandler([&] {
        // The write happens on the first run only, so the peer receives a single "ping" even if
        // the handler runs again.
        if (!wrote.exchange(true)) {
            EXPECT_EQ(::write(fds[0], "ping", 4), 4);
        }
        // A socket with room in its buffer stays writable, and the source would keep firing
        // without this.
        writer.suspend();
    });
    reader.setEventHandler([&] {
        char buffer[8];
        if (::read(fds[0], buffer, sizeof buffer) == 4) readBack = true;
    });
    writer.activate();
    reader.activate();
    char buffer[8];
    ASSERT_TRUE(eventually([&] { return ::read(fds[1], buffer, sizeof buffer) == 4; }));
    // Sent after the writer has suspended or is about to, so the reader must work on the shared
    // descriptor while the other source is held.
    ASSERT_EQ(::write(fds[1], "pong", 4), 4);
    EXPECT_TRUE(eventually([&] { return readBack.load(); }));
    reader.cancel();
    // Balances the suspend made in the handler, so that the cancel below is not held back.
    writer.resume();
    writer.cancel();
    queue->sync([] {});
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(DispatchSource, WriteSourceFiresWhenAFullPipeDrains) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe pipe;
    std::array<char, 4096> chunk{};
    // Fills the pipe until a write fails, which leaves the descriptor not writable when the source
    // is activated.
    while (::write(pipe.write, chunk.data(), chunk.size()) > 0) {
    }
    std::atomic<int> events{0};
    auto source = DispatchSource::write(queue, pipe.write);
    source.setEventHandler([&] {
        // Suspending first keeps the count at 1, because the drained pipe stays writable. It also
        // means the handler no longer uses the handle once the count lets the test finish.
        source.suspend();
        ++events;
    });
    source.activate();
    std::this_thread::sleep_for(30ms);
    queue->sync([] {});
    EXPECT_EQ(events, 0);
    while (::read(pipe.read, chunk.data(), chunk.size()) > 0) {
    }
    EXPECT_TRUE(eventually([&] { return events == 1; }));
}

TEST(DispatchSource, TimersFireOnceOrRepeat) {
    auto queue = SerialQueue::create("ombry.test");
    std::atomic<int> once{0};
    std::atomic<int> repeating{0};
    auto oneShot = DispatchSource::timer(queue, 5ms);
    oneShot.setEventHandler([&] { ++once; });
    oneShot.activate();
    // Ticks are due at 1, 3, 5, 7 and 9 ms at the earliest, so by the fifth one the 5 ms one-shot
    // has also come due.
    auto ticker = DispatchSource::timer(queue, 1ms, 2ms);
    ticker.setEventHandler([&] { ++repeating; });
    ticker.activate();
    EXPECT_TRUE(eventually([&] { return repeating >= 5; }));
    ticker.cancel();
    // Lets a tick that was already under way finish before the count is taken as the final one.
    std::this_thread::sleep_for(20ms);
    queue->sync([] {});
    int afterCancel = repeating;
    std::this_thread::sleep_for(20ms);
    queue->sync([] {});
    EXPECT_EQ(repeating, afterCancel);
    EXPECT_EQ(once, 1);
}

TEST(DispatchSource, SignalSourceSeesARaisedSignal) {
    auto queue = SerialQueue::create("ombry.test");
    std::atomic<int> events{0};
    // SIGUSR1 ends a process by default, so the source has to exist before the signal is sent.
    auto source = DispatchSource::signal(queue, SIGUSR1);
    source.setEventHandler([&] { ++events; });
    source.activate();
    // Lets the pump posted by activate run, so the wait is under way when the signal arrives.
    queue->sync([] {});
    ::kill(::getpid(), SIGUSR1);
    EXPECT_TRUE(eventually([&] { return events >= 1; }));
}

TEST(DispatchSource, ProcessExitSourceFiresForAChildThatEnds) {
    auto queue = SerialQueue::create("ombry.test");
    Pipe release;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has no queue thread, as fork copies only the calling one. It polls the nonblocking
    // pipe until the parent writes a byte, then leaves through _exit, which skips the exit
    // handlers inherited from the test program.
    if (child == 0) {
        char byte;
        while (::read(release.read, &byte, 1) < 0 && errno == EAGAIN) ::usleep(1000);
        ::_exit(3);
    }
    std::promise<void> exited;
    auto source = DispatchSource::processExit(queue, child);
    source.setEventHandler([&] {
        source.cancel();  // the handle is not touched after the test is released
        exited.set_value();
    });
    source.activate();
    auto future = exited.get_future();
    // The child is still waiting for its byte, so an event within these 50 ms would be a false
    // one.
    EXPECT_EQ(future.wait_for(50ms), std::future_status::timeout);
    ASSERT_EQ(::write(release.write, "x", 1), 1);
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // the source does not reap
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(DispatchSource, ProcessExitOfAReapedChildThrowsESRCH) {
    auto queue = SerialQueue::create("ombry.test");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Once reaped, the pid no longer names this child, so creating the source must fail at once
    // instead of waiting for an exit that has already been collected.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    try {
        auto source = DispatchSource::processExit(queue, child);
        // Records the failure and returns from the test when no exception came.
        FAIL() << "expected a failure";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ESRCH);
    }
}
