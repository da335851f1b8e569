// The daemon's cost as the application sees it: an input frame's round trip through the real
// ombry-sessiond and its pseudo-terminal, and bulk shell output carried as output frames.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapPipes.h"
#include "pty/wire/SessionDaemonHandshakeCapability.h"
#include "pty/wire/SessionDaemonSocket.h"
#include "pty/wire/SessionDaemonWire.h"

// Handed to posix_spawn, so the daemon inherits this process's environment. The program it runs is
// given its own, with only PATH, through the bootstrap request.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using TermPTY::SessionDaemonWire::Frame;
namespace Wire = TermPTY::SessionDaemonWire;
namespace Bootstrap = TermPTY::SessionDaemonBootstrap;

// One daemon with an attached client; the program runs in a private folder.
class DaemonSession {
  public:
    // Returns once the daemon has accepted the client or the connection has failed. The order is
    // fixed: spawn, request on the daemon's standard input, acknowledgement on its standard
    // output, connect, Hello, then reading until accepted_ is set.
    explicit DaemonSession(std::vector<std::string> program) {
        std::string pattern =
            std::filesystem::canonical(std::filesystem::temp_directory_path()).string() +
            "/ombry-b-XXXXXX";
        folder_ = ::mkdtemp(pattern.data());
        // In each pair index 0 is the read end and 1 the write end. The parent closes the two ends
        // it gave away after the spawn; if it kept output[1] open, a daemon that died early would
        // not show as end of file on output[0].
        int input[2];
        int output[2];
        ::pipe2(input, O_CLOEXEC);
        ::pipe2(output, O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates made by dup2 do not carry the close-on-exec flag, so standard input and
        // output survive into the daemon while the original pipe ends close.
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(OMBRY_SESSIOND_PATH), nullptr};
        ::posix_spawn(&pid_, OMBRY_SESSIOND_PATH, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);

        // The same capability bytes travel twice: in the bootstrap request over the pipe, and in
        // the Hello frame over the socket.
        const auto capability = TermPTY::SessionDaemonHandshake::Capability::generate();
        Bootstrap::Request request;
        request.endpointDirectory = folder_ + "/session";
        request.capability.assign(capability.bytes().begin(), capability.bytes().end());
        request.launch.executable = program.front();
        // The argument list includes the program's own name: for {"/bin/cat"}, both the executable
        // and the first argument are "/bin/cat".
        request.launch.arguments = program;
        request.launch.workingDirectory = folder_;
        request.launch.environment = {{"PATH", "/usr/bin:/bin"}};
        request.launch.grid = {80, 24, 640, 384};
        Bootstrap::write(Bootstrap::encode(request), input[1], std::chrono::steady_clock::now() + 4s);
        ::close(input[1]);
        // Connecting waits for this acknowledgement, with a deadline of 10 seconds.
        Bootstrap::readAcknowledgement(output[0], std::chrono::steady_clock::now() + 10s);
        ::close(output[0]);

        peer_ = TermPTY::SessionDaemonSocket::Endpoint(request.endpointDirectory).connect();
        send(Frame::Hello{Wire::Bytes(capability.bytes().begin(), capability.bytes().end())});
        // Nothing may be sent before the acceptance has arrived.
        while (!accepted_ && readSome()) {
        }
    }
    // Waiting after the signal reaps the child and makes sure the daemon has ended before its
    // folder is removed.
    ~DaemonSession() {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        // With an error code, remove_all reports a file system failure there and not by an
        // exception, which must not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void send(const Frame& frame) {
        const auto bytes = Wire::encode(frame);
        // A stream socket may take only part of a frame. If 60 of 100 bytes go out, the next pass
        // starts at offset 60 with the remaining 40.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const auto count = ::send(peer_->fileDescriptor(), bytes.data() + sent,
                                      bytes.size() - sent, MSG_NOSIGNAL);
            if (count > 0) {
                sent += std::size_t(count);
            } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
                return;  // the daemon closed the connection
            } else {
                // Waits up to 100 ms for room and then tries again whatever poll returned.
                pollfd descriptor{peer_->fileDescriptor(), POLLOUT, 0};
                ::poll(&descriptor, 1, 100);
            }
        }
    }

    // The payload of the next output frame (other frames are skipped); empty when the
    // connection ended or stayed silent for 5 seconds.
    Wire::Bytes nextOutput() {
        // One read may complete no frame or several, so the queue is checked again after each
        // read, and frames already queued are returned without touching the socket.
        while (outputs_.empty()) {
            if (!readSome()) return {};
        }
        Wire::Bytes bytes = std::move(outputs_.front());
        outputs_.pop_front();
        return bytes;
    }

  private:
    // Reads and decodes what has arrived; false when the connection ended or stayed silent.
    bool readSome() {
        pollfd descriptor{peer_->fileDescriptor(), POLLIN, 0};
        if (::poll(&descriptor, 1, 5000) <= 0) return false;
        const auto count = ::read(peer_->fileDescriptor(), buffer_.data(), buffer_.size());
        if (count <= 0) return false;
        // The decoder is a member, so a frame cut off at the end of one read can be finished by
        // the next.
        decoder_.feed(std::span(buffer_.data(), std::size_t(count)), [this](Frame&& frame) {
            if (auto* output = std::get_if<Frame::Output>(&frame.value)) {
                outputs_.push_back(std::move(output->bytes));
            } else if (frame.as<Frame::HelloAccepted>()) {
                accepted_ = true;
            }
        });
        // True means that bytes arrived, not that a frame was completed; callers loop on their own
        // condition.
        return true;
    }

    std::string folder_;
    pid_t pid_ = -1;
    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer_;
    Wire::Decoder decoder_;
    std::deque<Wire::Bytes> outputs_;
    bool accepted_ = false;
    // Written as a vector expression because a default member initialiser cannot use plain
    // parentheses.
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(65536);
};

// One byte typed, echoed by the terminal, back as an output frame.
void BM_SessionDaemonInputEchoRoundTrip(benchmark::State& state) {
    // Built outside the loop, so the spawn and the handshake are not timed.
    DaemonSession session({"/bin/cat"});
    for (auto _ : state) {
        session.send(Frame::Input{Wire::Bytes{'x'}});
        for (;;) {
            const auto output = session.nextOutput();
            // Only one byte is outstanding, so a frame ending in x completes the trip. An empty
            // result ends the wait when the connection is gone or silent.
            if (output.empty() || output.back() == 'x') break;
        }
    }
}
BENCHMARK(BM_SessionDaemonInputEchoRoundTrip)->Unit(benchmark::kMicrosecond);

// 128 KiB of shell output per iteration carried to the client as output frames.
void BM_SessionDaemonBulkOutput(benchmark::State& state) {
    constexpr std::size_t size = 128 * 1024;
    // Echo is switched off before the first read, to keep typed lines out of the output. Each line
    // read then releases 131072 zero bytes, which tr turns into the letter a, then a line end and
    // the END marker, which that run of letters cannot contain.
    DaemonSession session({"/bin/sh", "-c",
                           "stty -echo; while read x; do head -c " + std::to_string(size) +
                               " /dev/zero | tr '\\0' a; echo; echo END; done"});
    std::size_t total = 0;
    for (auto _ : state) {
        session.send(Frame::Input{Wire::Bytes{'g', 'o', '\n'}});
        std::size_t received = 0;
        std::string tail;
        for (;;) {
            const auto output = session.nextOutput();
            if (output.empty()) break;
            received += output.size();
            tail.append(output.begin(), output.end());
            // The marker may be split across frames, such as "EN" and then "D", so the last 16
            // bytes are carried over. Trimming before the search loses nothing, as only a line end
            // follows END until the next input.
            if (tail.size() > 16) tail.erase(0, tail.size() - 16);
            if (tail.find("END") != std::string::npos) break;
        }
        total += received;
    }
    // Counts the bytes that really arrived, line ends and markers included, not the nominal size.
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}
// Real time is used because the work happens largely in other processes while this one waits in
// poll, which costs it little CPU time.
BENCHMARK(BM_SessionDaemonBulkOutput)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
