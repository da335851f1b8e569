/*
 * Lets a test watch a client transport from both sides. CallbackLog records what the transport
 * reports to its owner, and FakeDaemon holds the other end of the socket and speaks the daemon's
 * part frame by frame. A test usually gives the transport the peer from takePeer(), accepts its
 * hello, and then compares frames sent with callbacks logged. The log has a mutex because
 * callbacks may come from another thread; the fake daemon has none and belongs to one thread at a
 * time.
 */
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/wire/SessionDaemonHandshakeCapability.h"
#include "pty/wire/SessionDaemonSocket.h"
#include "pty/wire/SessionDaemonWire.h"

namespace TermPTY::Testing::ClientTransport {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TermPTY::SessionDaemonClientTransport;
using TermPTY::SessionDaemonWire::Frame;
using Capability = TermPTY::SessionDaemonHandshake::Capability;
namespace Wire = TermPTY::SessionDaemonWire;

inline Wire::Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
// Only a view: the string must live as long as the result is used, whereas bytesOf() makes a copy.
inline TermPTY::SessionTransport::Bytes spanOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every callback of one transport, in order, with the output joined between other callbacks.
class CallbackLog {
  public:
    // Sets the transport's handlers in place of earlier ones. They point back to this log, which
    // must therefore outlive the last callback.
    void attach(SessionDaemonClientTransport& transport) {
        transport.onReady = [this] { add("ready"); };
        transport.onOutput = [this](TermPTY::SessionTransport::Bytes bytes) {
            std::lock_guard lock(mutex_);
            const std::string text(bytes.begin(), bytes.end());
            output_ += text;
            // How output is cut into callbacks depends on timing, so neighbouring pieces share an
            // entry: "ab" and "cd" become "output:abcd", while a callback in between starts a new
            // one. The colon keeps "outputEnded" from being taken for output.
            if (!entries_.empty() && entries_.back().starts_with("output:")) {
                entries_.back() += text;
            } else {
                entries_.push_back("output:" + text);
            }
            changed_.notify_all();
        };
        transport.onOutputEnded = [this] { add("outputEnded"); };
        transport.onExit = [this](std::int32_t status) { add("exit:" + std::to_string(status)); };
        transport.onExitObservationFailure = [this](std::int32_t code) {
            add("failure:" + std::to_string(code));
        };
        transport.onAttachmentClosed = [this] { add("closed"); };
        transport.onWriteRejected = [this] { add("rejected"); };
    }

    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::string output() {
        std::lock_guard lock(mutex_);
        return output_;
    }

    bool waitUntil(const std::function<bool(const std::vector<std::string>&, const std::string&)>&
                       condition,
                   std::chrono::milliseconds limit = 10s) {
        std::unique_lock lock(mutex_);
        // The condition runs with the mutex held, so it must use its arguments; calling entries()
        // or output() from it would lock the same mutex twice.
        return changed_.wait_for(lock, limit, [&] { return condition(entries_, output_); });
    }
    bool waitForEntry(const std::string& entry, std::chrono::milliseconds limit = 10s) {
        return waitUntil(
            [&](const auto& entries, const auto&) {
                // Compares whole entries, so for output it would need the full joined text.
                // waitForOutput() is the one for a part of it.
                return std::find(entries.begin(), entries.end(), entry) != entries.end();
            },
            limit);
    }
    bool waitForOutput(const std::string& needle, std::chrono::milliseconds limit = 10s) {
        return waitUntil(
            [&](const auto&, const auto& output) { return output.find(needle) != std::string::npos; },
            limit);
    }

    // Removes what was logged so far.
    void clear() {
        // Output that arrives after this starts a fresh entry, and later waits no longer see the
        // earlier callbacks.
        std::lock_guard lock(mutex_);
        entries_.clear();
        output_.clear();
    }

  private:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
    std::string output_;
};

// The daemon's end of a socket pair, driven by the test: reads and writes frames with limits.
class FakeDaemon {
  public:
    FakeDaemon() {
        int ends[2];
        // Created blocking; just the client's end is switched to non-blocking below. The test's
        // own sends therefore wait when the socket is full, until the client reads.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        server_ = ends[0];
        ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        client_ = ends[1];
        peer_ = std::make_shared<TermPTY::SessionDaemonSocket::Peer>(
            ends[1], TermPTY::SessionDaemonSocket::peerUserID(ends[1]));
    }
    ~FakeDaemon() { closeServer(); }

    // The client's end, handed over once: its owner alone decides when it closes.
    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> takePeer() { return std::move(peer_); }
    // A bare number that gives no ownership. Once the peer's owner has closed it, the system may
    // reuse it for something else.
    int clientDescriptor() const { return client_; }

    // Goes on after a short send until the bytes are out. MSG_NOSIGNAL turns a client that has
    // gone into an error instead of a signal that would end the test program. That error is not
    // reported; the function simply returns.
    void sendRaw(const Wire::Bytes& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const auto count =
                ::send(server_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) return;
            sent += static_cast<std::size_t>(count);
        }
    }
    void send(const Frame& frame) { sendRaw(Wire::encode(frame)); }

    // The next frame from the client; nothing at its end of stream or after the limit.
    std::optional<Frame> next(std::chrono::milliseconds limit = 10s) {
        const auto deadline = Clock::now() + limit;
        // Frames already decoded are handed out first, even after the client has closed, because
        // one read may bring several.
        while (frames_.empty() && !ended_ && Clock::now() < deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd descriptor{server_, POLLIN, 0};
            // The cast drops fractions: with 0.4 ms left it gives 0, and the added 1 makes poll
            // wait instead of spinning until the deadline.
            if (::poll(&descriptor, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
            std::vector<std::uint8_t> buffer(1 << 16);
            const auto count = ::read(server_, buffer.data(), buffer.size());
            // A read error counts as the end too, and the mark stays set, so later calls return
            // without waiting once the stored frames are used up.
            if (count <= 0) {
                ended_ = true;
                break;
            }
            decoder_.feed(std::span(buffer.data(), static_cast<std::size_t>(count)),
                          [this](Frame&& frame) { frames_.push_back(std::move(frame)); });
        }
        if (frames_.empty()) return std::nullopt;
        Frame frame = std::move(frames_.front());
        frames_.erase(frames_.begin());
        return frame;
    }

    // Whether the client closed its end within the limit; frames met on the way are kept.
    bool endedWithin(std::chrono::milliseconds limit, std::vector<Frame>* frames = nullptr) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            auto frame = next(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - Clock::now()));
            // Frames are passed on if the caller gave a vector; otherwise they are read and
            // dropped, so that the end behind them can be reached.
            if (frame && frames) frames->push_back(std::move(*frame));
            if (!frame && ended_) return true;
        }
        return ended_;
    }

    // Reads the hello, checks its capability and accepts it.
    void accept(const Capability& capability) {
        const auto hello = next();
        // A failed assertion leaves this function but not the calling test. A wrong capability is
        // recorded as a failure, yet the hello is still accepted.
        ASSERT_TRUE(hello);
        ASSERT_TRUE(hello->as<Frame::Hello>());
        EXPECT_TRUE(capability.matches(hello->as<Frame::Hello>()->capability));
        send(Frame::HelloAccepted{});
    }

    // May be called early to let the client see the stream end; the -1 keeps the destructor from
    // closing the descriptor again.
    void closeServer() {
        if (server_ >= 0) ::close(server_);
        server_ = -1;
    }

  private:
    int server_ = -1;
    int client_ = -1;
    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer_;
    Wire::Decoder decoder_;
    std::vector<Frame> frames_;
    bool ended_ = false;
};

}  // namespace TermPTY::Testing::ClientTransport
