#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pty/wire/SessionDaemonBootstrap.h"
#include "pty/wire/SessionDaemonBootstrapPipes.h"
#include "pty/wire/SessionDaemonHandshakeCapability.h"
#include "pty/wire/SessionDaemonSocket.h"
#include "pty/wire/SessionDaemonWire.h"

extern char** environ;

namespace OmbrySessionDaemonMain::Testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TermPTY::SessionDaemonWire::Frame;
namespace Bootstrap = TermPTY::SessionDaemonBootstrap;
namespace Wire = TermPTY::SessionDaemonWire;

inline std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A private parent folder for the session's socket folder, removed at the end.
class RuntimeFolder {
  public:
    RuntimeFolder() {
        std::string pattern =
            std::filesystem::canonical(std::filesystem::temp_directory_path()).string() +
            "/ombry-d-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
    }
    ~RuntimeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A bootstrap request for a program in a fresh session folder.
inline Bootstrap::Request requestFor(const std::string& endpointDirectory,
                                     const TermPTY::SessionDaemonHandshake::Capability& capability,
                                     std::vector<std::string> arguments,
                                     const std::string& workingDirectory) {
    Bootstrap::Request request;
    request.endpointDirectory = endpointDirectory;
    request.capability.assign(capability.bytes().begin(), capability.bytes().end());
    request.launch.executable = arguments.front();
    request.launch.arguments = std::move(arguments);
    request.launch.workingDirectory = workingDirectory;
    request.launch.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", workingDirectory}};
    request.launch.grid = {80, 24, 640, 384};
    return request;
}

// The real ombry-sessiond, started over two pipes as the launcher does.
class Daemon {
  public:
    // Starts the program with the given arguments; stdoutFile replaces the acknowledgement pipe.
    explicit Daemon(std::vector<std::string> extraArguments = {},
                    std::optional<std::string> stdoutFile = std::nullopt) {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        if (stdoutFile) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile->c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else {
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        }
        std::vector<std::string> arguments{OMBRY_SESSIOND_PATH};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, OMBRY_SESSIOND_PATH, &actions, nullptr, argv.data(),
                                environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        bootstrap_ = input[1];
        acknowledgement_ = output[0];
    }
    ~Daemon() {
        closeBootstrap();
        if (acknowledgement_ >= 0) ::close(acknowledgement_);
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    void sendBootstrap(const std::vector<std::uint8_t>& record) {
        Bootstrap::write(record, bootstrap_, Clock::now() + 4s);
        closeBootstrap();
    }
    void sendRequest(const Bootstrap::Request& request) { sendBootstrap(Bootstrap::encode(request)); }
    void closeBootstrap() {
        if (bootstrap_ >= 0) ::close(bootstrap_);
        bootstrap_ = -1;
    }

    // The whole text written on the acknowledgement pipe up to its end of file.
    std::string acknowledgementText(std::chrono::milliseconds limit = 10s) {
        std::string text;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd descriptor{acknowledgement_, POLLIN, 0};
            if (::poll(&descriptor, 1, 50) <= 0) continue;
            char buffer[64];
            const auto count = ::read(acknowledgement_, buffer, sizeof buffer);
            if (count <= 0) break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

    // The exit status once the daemon has ended, or nothing after the limit.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (!status_ && Clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(10ms);
            }
        }
        return status_;
    }

    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int bootstrap_ = -1;
    int acknowledgement_ = -1;
    std::optional<int> status_;
};

// One client connection over the real socket, with blocking-style calls bounded by deadlines.
class Client {
  public:
    explicit Client(const TermPTY::SessionDaemonSocket::Endpoint& endpoint)
        : peer_(endpoint.connect()) {}

    int descriptor() const { return peer_->fileDescriptor(); }

    void sendRaw(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        const auto deadline = Clock::now() + 5s;
        while (sent < bytes.size() && Clock::now() < deadline) {
            const auto count = ::send(descriptor(), bytes.data() + sent, bytes.size() - sent,
                                      MSG_NOSIGNAL);
            if (count > 0) {
                sent += static_cast<std::size_t>(count);
            } else if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                pollfd descriptorPoll{descriptor(), POLLOUT, 0};
                ::poll(&descriptorPoll, 1, 50);
            } else {
                return;  // the daemon has closed the connection
            }
        }
    }
    void send(const Frame& frame) { sendRaw(Wire::encode(frame)); }
    void hello(const TermPTY::SessionDaemonHandshake::Capability& capability) {
        send(Frame::Hello{{capability.bytes().begin(), capability.bytes().end()}});
    }
    void input(const std::string& text) { send(Frame::Input{bytesOf(text)}); }

    // The next frame, or nothing at the end of the stream, a decoding failure or the limit.
    std::optional<Frame> next(std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (frames_.empty() && !ended_ && Clock::now() < deadline) {
            pollfd descriptorPoll{descriptor(), POLLIN, 0};
            if (::poll(&descriptorPoll, 1, 50) <= 0) continue;
            std::uint8_t buffer[65536];
            const auto count = ::read(descriptor(), buffer, sizeof buffer);
            if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (count <= 0) {
                ended_ = true;
                break;
            }
            try {
                decoder_.feed(std::span(buffer, static_cast<std::size_t>(count)),
                              [this](Frame&& frame) { frames_.push_back(std::move(frame)); });
            } catch (const Wire::Failure&) {
                ended_ = true;
            }
        }
        if (frames_.empty()) return std::nullopt;
        Frame frame = std::move(frames_.front());
        frames_.erase(frames_.begin());
        return frame;
    }

    // Whether the daemon closed the connection within the limit, collecting any frames.
    bool closedWithin(std::chrono::milliseconds limit, std::vector<Frame>* frames = nullptr) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            auto frame = next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()));
            if (frame && frames) frames->push_back(*frame);
            if (!frame && ended_) return true;
        }
        return ended_;
    }

    // Collects output until it contains the needle; the collected text.
    std::string outputUntil(const std::string& needle, std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        while (output_.find(needle) == std::string::npos && Clock::now() < deadline) {
            auto frame = next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()));
            if (!frame) {
                if (ended_) break;
                continue;
            }
            if (const auto* output = frame->as<Frame::Output>()) {
                output_.append(output->bytes.begin(), output->bytes.end());
            } else {
                others_.push_back(*frame);
            }
        }
        return output_;
    }

    // Frames other than output met while collecting output, then the frames still to come.
    std::optional<Frame> nextNonOutput(std::chrono::milliseconds limit = 10s) {
        if (!others_.empty()) {
            Frame frame = others_.front();
            others_.erase(others_.begin());
            return frame;
        }
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            auto frame = next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()));
            if (!frame) return std::nullopt;
            if (const auto* output = frame->as<Frame::Output>()) {
                output_.append(output->bytes.begin(), output->bytes.end());
                continue;
            }
            return frame;
        }
        return std::nullopt;
    }

    bool ended() const { return ended_; }

  private:
    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer_;
    Wire::Decoder decoder_;
    std::vector<Frame> frames_;
    std::vector<Frame> others_;
    std::string output_;
    bool ended_ = false;
};

}  // namespace OmbrySessionDaemonMain::Testing
