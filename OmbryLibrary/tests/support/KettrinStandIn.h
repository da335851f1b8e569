// A scripted stand-in for the companion metering program: listens on "agents.sock" in a private
// folder it makes, takes one connection, answers each request line with scripted reply pieces
// after a scripted delay, and records every byte it received.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/codesign/CodeDigest.h"
#include "pty/wire/SessionDaemonSocket.h"

namespace OmbryLibrary::Testing {

// The hello reply of the companion's read-only service (id 1).
inline nlohmann::json kettrinHelloReply() {
    return {{"v", 1},
            {"id", 1},
            {"ok", true},
            {"result",
             {{"service", "kettrin.local-agent-api"},
              {"protocol", 1},
              {"readOnly", true},
              {"methods", {"hello", "session.match"}}}}};
}

class KettrinStandIn final {
  public:
    struct Reply {
        std::vector<std::string> pieces;  // sent one by one, a moment apart
        std::chrono::milliseconds delay{0};
        bool closeAfter = false;  // ends its side of the connection once the pieces are sent
    };

    // folder must not exist yet; it is made 0700 with the socket 0600 in it.
    KettrinStandIn(const std::filesystem::path& folder, std::vector<Reply> replies)
        : listener_(TermPTY::SessionDaemonSocket::Endpoint(folder.string(), "agents.sock")),
          replies_(std::move(replies)),
          thread_([this] { serve(); }) {}

    ~KettrinStandIn() {
        stop_ = true;
        thread_.join();
    }

    KettrinStandIn(const KettrinStandIn&) = delete;
    KettrinStandIn& operator=(const KettrinStandIn&) = delete;

    // What the client sent. With a connection expected, waits (with a deadline) until the
    // client made it and closed it again.
    std::string received(bool connectionExpected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (connectionExpected && !finished_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard guard(mutex_);
        return received_;
    }
    bool wasConnected() const { return connected_; }

    // The digest of this test program: the stand-in is this very process.
    static OmbryCodeSign::CodeDigest ownDigest() {
        static const OmbryCodeSign::CodeDigest digest = [] {
            const int program = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
            const auto read = OmbryCodeSign::CodeDigest::ofDescriptor(program);
            ::close(program);
            return *read;
        }();
        return digest;
    }

  private:
    bool waitFor(int descriptor, short events) {
        while (!stop_) {
            pollfd entry{descriptor, events, 0};
            const int ready = ::poll(&entry, 1, 20);
            if (ready > 0) return true;
        }
        return false;
    }

    // One request line; false at the end of the stream.
    bool readRequest(int socket) {
        char byte = 0;
        for (;;) {
            if (!waitFor(socket, POLLIN)) return false;
            const auto count = ::recv(socket, &byte, 1, 0);
            if (count < 0 && errno == EAGAIN) continue;
            if (count <= 0) return false;
            std::lock_guard guard(mutex_);
            received_ += byte;
            if (byte == '\n') return true;
        }
    }

    void serve() {
        std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer;
        while (!peer) {
            if (!waitFor(listener_.fileDescriptor(), POLLIN)) return;
            try {
                peer = listener_.accept();
            } catch (const TermPTY::SessionDaemonSocket::Failure&) {
            }
        }
        connected_ = true;
        const int socket = peer->fileDescriptor();
        for (const auto& reply : replies_) {
            if (!readRequest(socket)) break;
            std::this_thread::sleep_for(reply.delay);
            for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
                (void)!::send(socket, reply.pieces[i].data(), reply.pieces[i].size(), MSG_NOSIGNAL);
            }
            if (reply.closeAfter) {
                ::shutdown(socket, SHUT_WR);
                break;
            }
        }
        // Holds the connection until the client closes it, keeping whatever else it sends.
        while (readRequest(socket)) {
        }
        finished_ = true;
    }

    TermPTY::SessionDaemonSocket::Listener listener_;
    std::vector<Reply> replies_;
    std::mutex mutex_;
    std::string received_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

}  // namespace OmbryLibrary::Testing
