/*
 * Runs the reactor with real child processes and a real socket in a temporary folder, in contrast
 * to driving an attachment by hand. The fixture creates the process, hands it to a reactor and
 * collects completions through a handler guarded by a mutex. Since the work goes on beside the
 * test, results are awaited with a time limit instead of being read at once. The last test also
 * connects as a client and exchanges encoded frames with the shell.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dispatch/SerialQueue.h"
#include "pty/server/SessionDaemonReactor.h"
#include "pty/tests/support/PTYTestSupport.h"

namespace {

using namespace std::chrono_literals;
using TermPTY::PTYProcess;
using TermPTY::SessionDaemonReactor;
using TermPTY::SessionDaemonWire::Frame;
using Capability = TermPTY::SessionDaemonHandshake::Capability;
using Completion = SessionDaemonReactor::Completion;
namespace Wire = TermPTY::SessionDaemonWire;

// Completions as the reactor reports them.
struct Completions {
    // Guards the list, which the handler fills while a test may be waiting on it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Completion> seen;

    SessionDaemonReactor::CompletionHandler handler() {
        // The handler keeps a bare pointer to this object, so the object has to outlive the last
        // completion.
        return [this](Completion completion) {
            std::lock_guard guard(mutex);
            seen.push_back(completion);
            changed.notify_all();
        };
    }
    // Leaves the completion in the list, so a repeated call gives the same one and count() still
    // includes it. Nothing comes back if the limit passes first.
    std::optional<Completion> first(std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, limit, [&] { return !seen.empty(); });
        return seen.empty() ? std::nullopt : std::optional(seen.front());
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return seen.size();
    }
};

struct ReactorTest : ::testing::Test {
    // Declared before the endpoint, whose path is resolved from it: canonical() needs a folder
    // that exists. Being first, it is also destroyed after the other members here.
    TermPTY::Testing::Process::TemporaryFolder folder;
    TermPTY::SessionDaemonSocket::Endpoint endpoint{
        std::filesystem::canonical(folder.path).string() + "/session"};
    Capability capability = Capability::generate();
    Completions completions;

    // The program's first word serves both as the path to run and as argument zero. The optional
    // results are filled in before the reactor is created. The pointer stored in started does not
    // keep the process alive, so it is for use while the reactor is held. The same queue goes to
    // the process and to the reactor.
    std::shared_ptr<SessionDaemonReactor> start(std::vector<std::string> program,
                                                SessionDaemonReactor::PTYStartup startup,
                                                pid_t* pid = nullptr,
                                                PTYProcess** started = nullptr,
                                                std::shared_ptr<OmbryDispatch::SerialQueue> queue = nullptr) {
        auto process = PTYProcess::create(program.front(), program, TermPTY::Testing::Process::gridSize,
                                          std::nullopt, {{"PATH", "/usr/bin:/bin"}}, false, queue);
        if (pid) *pid = process->pid();
        if (started) *started = process.get();
        return SessionDaemonReactor::create(process, endpoint, capability, startup,
                                            completions.handler(), queue);
    }

    bool endpointGoneWithin(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        // Watches the directory rather than the socket in it, so this succeeds once the whole
        // endpoint is cleared away.
        while (std::filesystem::exists(endpoint.directory)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
};

template <class Condition>
bool waitUntil(std::chrono::milliseconds limit, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it is tried at least once even with a limit of
    // zero.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The process's state letter as the kernel tells it ('Z': ended, not yet reaped), for a failure
// message; "gone" once no such process exists.
std::string processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return "gone";
    // The name in parentheses may itself hold spaces or a closing parenthesis, so the last one is
    // searched for. In "42 (sh) Z 1" it is at index 6, and the state letter follows two places on,
    // at 8. A line too short for that is returned whole.
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? line : line.substr(close + 2, 1);
}

bool processGoneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Signal 0 delivers nothing and just asks whether the process exists. One that has ended but
    // is not yet reaped still exists, so this waits for the reaping too.
    while (::kill(pid, 0) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST_F(ReactorTest, ShellExitWithoutClientCompletesWithItsStatusAndRemovesTheSocket) {
    auto reactor = start({"/bin/sh", "-c", "exit 3"}, SessionDaemonReactor::PTYStartup::immediate);
    auto completion = completions.first();
    ASSERT_TRUE(completion);
    // The status is the raw wait form: exit code 3 is stored as 3 << 8, or 768.
    EXPECT_EQ(*completion, (Completion{Completion::Kind::child,
                                       {TermPTY::SessionDaemonAttachment::Exit::Kind::status, 3 << 8}}));
    // Waited for separately, because the completion may be reported before the directory is gone.
    EXPECT_TRUE(endpointGoneWithin(2s));
}

TEST_F(ReactorTest, StopTerminatesTheShellOnceWithOneCompletion) {
    pid_t pid = -1;
    // With exec the shell becomes the sleep itself, so the pid checked below is the one process to
    // end. No client connects, so the stop comes before any grant.
    auto reactor = start({"/bin/sh", "-c", "exec sleep 1000"},
                         SessionDaemonReactor::PTYStartup::afterFirstAuthenticatedGrant, &pid);
    struct stat folderStatus {};
    ASSERT_EQ(::stat(endpoint.directory.c_str(), &folderStatus), 0);
    // The mask removes the file type and keeps the permission bits: the folder must be open to its
    // owner alone.
    EXPECT_EQ(folderStatus.st_mode & 07777, 0700u);
    reactor->stop();
    // Repeated at once here and again after the completion below; neither call may lead to a
    // second report.
    reactor->stop();
    auto completion = completions.first();
    ASSERT_TRUE(completion);
    EXPECT_EQ(completion->kind, Completion::Kind::ownerShutdown);
    EXPECT_TRUE(endpointGoneWithin(2s));
    EXPECT_TRUE(processGoneWithin(pid, 5s)) << "state " << processState(pid);
    reactor->stop();
    // The absence of another completion cannot be awaited, so a late one is given this long to
    // show up.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(completions.count(), 1u);
}

TEST_F(ReactorTest, ListenerFailureThrowsAndLeavesTheShellUnstarted) {
    // The directory is already there when the reactor tries to set up its endpoint, and that is
    // what makes the listener fail.
    std::filesystem::create_directory(endpoint.directory);
    // Created here and not through start(), because the test still needs the process after the
    // reactor's creation has thrown.
    auto process = PTYProcess::create("/bin/sh", {"sh", "-c", "exec sleep 1000"},
                                      TermPTY::Testing::Process::gridSize, std::nullopt, {});
    EXPECT_THROW(SessionDaemonReactor::create(process, endpoint, capability,
                                              SessionDaemonReactor::PTYStartup::immediate,
                                              completions.handler()),
                 TermPTY::SessionDaemonSocket::Failure);
    EXPECT_FALSE(process->onOutput);  // never wired, never started
    // No reactor exists to end the process, so that falls to the test.
    process->terminate();
}

TEST_F(ReactorTest, OutputWithoutAClientIsNotKeptForALaterOne) {
    const std::string printed = (folder.path / "printed").string();
    pid_t pid = -1;
    PTYProcess* process = nullptr;
    // The terminal is read, and its output handed over, on one queue, as in the daemon.
    const auto queue = OmbryDispatch::SerialQueue::create("reactor-test");
    // The marker file is created after the first echo, so its existence proves that BEFORE was
    // written. The read then holds the shell until a client sends a line, so AFTER cannot be
    // printed while nobody is attached.
    auto reactor = start({"/bin/sh", "-c",
                          "echo BEFORE; : > '" + printed + "'; read line; echo AFTER; exec sleep 1000"},
                         SessionDaemonReactor::PTYStartup::immediate, &pid, &process, queue);
    // BEFORE has been written once the marker exists. It has been read once the master polls
    // empty (a poll first moves what the kernel still holds in its buffers to the master; the
    // count of unread bytes does not, so it may be zero before BEFORE even arrives); and it has
    // been dropped, with no client attached, once the queue that read it has finished that work.
    ASSERT_TRUE(waitUntil(10s, [&] {
        pollfd readable{process->masterDescriptor(), POLLIN, 0};
        return std::filesystem::exists(printed) && ::poll(&readable, 1, 0) == 0;
    }));
    queue->sync([] {});
    auto peer = endpoint.connect();
    const auto hello = Wire::encode(
        Frame::Hello{Wire::Bytes(capability.bytes().begin(), capability.bytes().end())});
    // The newline completes the line the shell is reading. It is sent when the acceptance arrives
    // and not along with the hello, since input before that point breaks the protocol.
    const auto line = Wire::encode(Frame::Input{Wire::Bytes{'x', '\n'}});
    ASSERT_EQ(::send(peer->fileDescriptor(), hello.data(), hello.size(), MSG_NOSIGNAL),
              ssize_t(hello.size()));
    Wire::Decoder decoder;
    std::string output;
    bool accepted = false;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Searches the joined output, because the word may be split over two frames.
    while (output.find("AFTER") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{peer->fileDescriptor(), POLLIN, 0};
        // The short poll brings the loop back to its deadline even when the daemon sends nothing.
        if (::poll(&descriptor, 1, 50) <= 0) continue;
        std::uint8_t buffer[4096];
        const auto count = ::read(peer->fileDescriptor(), buffer, sizeof buffer);
        if (count <= 0) break;
        decoder.feed(std::span(buffer, std::size_t(count)), [&](Frame&& frame) {
            if (frame.as<Frame::HelloAccepted>()) {
                accepted = true;
                ::send(peer->fileDescriptor(), line.data(), line.size(), MSG_NOSIGNAL);
            } else if (const auto* bytes = frame.as<Frame::Output>()) {
                output.append(bytes->bytes.begin(), bytes->bytes.end());
            }
        });
    }
    // Tells a failed handshake apart from a shell that did not answer.
    EXPECT_TRUE(accepted);
    EXPECT_NE(output.find("AFTER"), std::string::npos) << output;
    EXPECT_EQ(output.find("BEFORE"), std::string::npos) << output;
    reactor->stop();
    // Waits for the handler to have run while the list it writes to still exists.
    EXPECT_TRUE(completions.first());
}

}  // namespace
