#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/codesign/SessionDaemonDigest.h"
#include "pty/client/SessionDaemonClientTransport.h"
#include "pty/client/SessionDaemonLauncher.h"
#include "pty/client/SessionDaemonPeerIdentity.h"
#include "pty/server/SessionDaemonReactor.h"
#include "pty/tests/support/LauncherTestSupport.h"
#include "pty/wire/SessionDaemonWire.h"

// Persistent sessions under heavy output, through the real daemon program and a real bash: a
// slow client is waited for, never dropped; only one that stops reading is; the exit always
// arrives; a client killed mid-stream leaves the session to the next one.
namespace TermPTY::Testing::Launcher {
namespace {

namespace Launcher = TermPTY::SessionDaemonLauncher;
namespace Wire = TermPTY::SessionDaemonWire;
using TermPTY::SessionDaemonClientTransport;
using Frame = Wire::Frame;

const std::string daemonProgram = OMBRY_SESSIOND_PATH;

TermPTY::SessionTransport::Bytes spanOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// FNV-1a over a byte stream.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void add(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) value = (value ^ data[i]) * 1099511628211ull;
    }
};

// bash running a command line on the terminal, in the folder.
TermPTY::SessionDaemonBootstrap::Launch bashLaunch(const std::string& folder,
                                                   std::vector<std::string> arguments) {
    auto launch = shellLaunch(folder);
    launch.executable = "/bin/bash";
    launch.arguments = {"bash", "--noprofile", "--norc"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    return launch;
}

// An application's attachment that keeps only a count, a digest and the last bytes of what it
// receives, so a flood costs no memory. onChunk may slow the reader down.
class StreamClient {
  public:
    std::function<void(std::size_t received)> pace;

    // Connects, checks the daemon's code and waits for the acceptance; a daemon still letting
    // the previous client go refuses by closing, so it tries again briefly.
    bool attach(const Launcher::StartedSession& session) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            transport_.reset();  // the previous try's callbacks end before the state is cleared
            reset();
            auto peer = session.endpoint().connect();
            TermPTY::SessionDaemonPeerIdentity::verify(*peer, daemonProgram,
                                                       OmbryCodeSign::sessionDaemonDigest());
            transport_ = SessionDaemonClientTransport::create(peer, session.capability());
            wire(*transport_);
            transport_->start();
            if (waitFor([](StreamClient& c) { return c.ready_ || c.closed_; }) && ready_) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    SessionDaemonClientTransport& transport() { return *transport_; }

    bool waitFor(const std::function<bool(StreamClient&)>& condition,
                 std::chrono::milliseconds limit = 30s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return condition(*this); });
    }
    bool waitForText(const std::string& needle, std::chrono::milliseconds limit = 30s) {
        return waitFor([&](StreamClient& c) { return c.tail_.find(needle) != std::string::npos; },
                       limit);
    }
    template <typename Read>
    auto read(Read reader) {
        std::lock_guard lock(mutex_);
        return reader(*this);
    }

    std::uint64_t received_ = 0;
    Digest digest_;
    std::string tail_;  // the last bytes received
    std::vector<std::string> ends_;  // "outputEnded", "exit:<status>", "failure:<code>", "closed"
    bool ready_ = false;
    bool closed_ = false;

  private:
    void reset() {
        std::lock_guard lock(mutex_);
        received_ = 0;
        digest_ = {};
        tail_.clear();
        ends_.clear();
        ready_ = closed_ = false;
    }
    void wire(SessionDaemonClientTransport& transport) {
        transport.onReady = [this] { update([](StreamClient& c) { c.ready_ = true; }); };
        transport.onOutput = [this](TermPTY::SessionTransport::Bytes bytes) {
            std::uint64_t received = 0;
            update([&](StreamClient& c) {
                c.received_ += bytes.size();
                c.digest_.add(bytes.data(), bytes.size());
                c.tail_.append(bytes.begin(), bytes.end());
                if (c.tail_.size() > 4096) c.tail_.erase(0, c.tail_.size() - 4096);
                received = c.received_;
            });
            if (pace) pace(received);
        };
        transport.onOutputEnded = [this] { end("outputEnded"); };
        transport.onExit = [this](std::int32_t status) { end("exit:" + std::to_string(status)); };
        transport.onExitObservationFailure = [this](std::int32_t code) {
            end("failure:" + std::to_string(code));
        };
        transport.onAttachmentClosed = [this] {
            update([](StreamClient& c) {
                c.ends_.push_back("closed");
                c.closed_ = true;
            });
        };
    }
    void end(std::string entry) {
        update([&](StreamClient& c) { c.ends_.push_back(std::move(entry)); });
    }
    template <typename Change>
    void update(Change change) {
        std::lock_guard lock(mutex_);
        change(*this);
        changed_.notify_all();
    }

    // Declared before the transport, whose destruction waits for the callbacks that use them.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<SessionDaemonClientTransport> transport_;
};

// A client on a bare socket: proves the capability, types, and then reads only when told to.
class RawClient {
  public:
    explicit RawClient(const Launcher::StartedSession& session)
        : peer_(session.endpoint().connect()) {
        sendFrame(Frame::Hello{Wire::Bytes(session.capability().bytes().begin(),
                                           session.capability().bytes().end())});
    }
    int descriptor() const { return peer_->fileDescriptor(); }

    // Waits for the acceptance (the first frame, with no payload).
    bool accepted() {
        std::array<std::uint8_t, Wire::headerSize> header{};
        return readExactly(header.data(), header.size()) &&
               header[5] == static_cast<std::uint8_t>(Wire::Kind::helloAccepted);
    }
    void type(const std::string& text) {
        sendFrame(Frame::Input{Wire::Bytes(text.begin(), text.end())});
    }
    // Reads whatever arrives until the count is reached; false when the connection ended.
    bool readAtLeast(std::size_t count) {
        std::vector<std::uint8_t> buffer(65536);
        for (std::size_t total = 0; total < count;) {
            pollfd entry{descriptor(), POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0) return false;
            const auto got = ::read(descriptor(), buffer.data(), buffer.size());
            if (got <= 0) return false;
            total += static_cast<std::size_t>(got);
        }
        return true;
    }
    // Reads a chunk, then pauses, for the whole duration; false when the connection ended.
    bool readSlowly(std::chrono::milliseconds duration, std::size_t chunk,
                    std::chrono::milliseconds pause) {
        std::vector<std::uint8_t> buffer(chunk);
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            pollfd entry{descriptor(), POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0) return false;
            if (::read(descriptor(), buffer.data(), buffer.size()) <= 0) return false;
            std::this_thread::sleep_for(pause);
        }
        return true;
    }
    // Whether the daemon closed the connection within the limit, without reading a byte.
    bool closedByDaemonWithin(std::chrono::milliseconds limit) {
        pollfd entry{descriptor(), POLLRDHUP, 0};
        return ::poll(&entry, 1, static_cast<int>(limit.count())) == 1 &&
               (entry.revents & (POLLRDHUP | POLLHUP)) != 0;
    }

  private:
    void sendFrame(const Frame& frame) {
        const auto bytes = Wire::encode(frame);
        for (std::size_t sent = 0; sent < bytes.size();) {
            pollfd entry{descriptor(), POLLOUT, 0};
            ::poll(&entry, 1, 1000);
            const auto count =
                ::send(descriptor(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count > 0) sent += static_cast<std::size_t>(count);
            if (count < 0 && errno != EAGAIN && errno != EINTR) return;
        }
    }
    bool readExactly(std::uint8_t* into, std::size_t count) {
        for (std::size_t got = 0; got < count;) {
            pollfd entry{descriptor(), POLLIN, 0};
            if (::poll(&entry, 1, 10000) <= 0) return false;
            const auto read = ::read(descriptor(), into + got, count - got);
            if (read <= 0) return false;
            got += static_cast<std::size_t>(read);
        }
        return true;
    }

    std::shared_ptr<TermPTY::SessionDaemonSocket::Peer> peer_;
};

TEST(SessionDaemonUnderLoad, A256MiBCatArrivesWholeAndInOrderThroughASlowThenFastReader) {
    RuntimeRoot root;
    constexpr std::size_t size = 256u << 20;
    const std::string file = root / "big.txt";
    Digest expected;
    {
        std::ofstream out(file, std::ios::binary);
        std::vector<std::uint8_t> block(1 << 20);
        std::uint32_t state = 12345;
        for (std::size_t written = 0; written < size; written += block.size()) {
            for (auto& byte : block) {
                state = state * 1103515245u + 12345u;
                byte = static_cast<std::uint8_t>(' ' + (state >> 16) % 94);
            }
            expected.add(block.data(), block.size());
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
        }
    }
    // Without output processing the terminal passes the bytes unchanged.
    const auto session = Launcher::launch(
        daemonProgram, root.path(), bashLaunch(root.path(), {"-c", "stty -opost -echo; cat " + file}));
    StreamClient client;
    // Slower than cat for the first 2 seconds (far longer than the stall deadline), then as
    // fast as it can.
    const auto slowUntil = std::chrono::steady_clock::now() + 2s;
    client.pace = [slowUntil](std::size_t) {
        if (std::chrono::steady_clock::now() < slowUntil) std::this_thread::sleep_for(20ms);
    };
    ASSERT_TRUE(client.attach(*session));
    ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.closed_; }, 300s));
    client.read([&](StreamClient& c) {
        EXPECT_EQ(c.received_, size);
        EXPECT_EQ(c.digest_.value, expected.value);
        EXPECT_EQ(c.ends_, (std::vector<std::string>{"outputEnded", "exit:0", "closed"}));
    });
}

// Types ^C and a marker the shell computes, and waits for the marker.
void interruptAndCheckShell(StreamClient& client, int round) {
    client.transport().write(spanOf("\x03"));
    const auto marker = "back-" + std::to_string(round * 1000 + 7);
    client.transport().write(spanOf("echo back-$((" + std::to_string(round) + "*1000+7))\n"));
    EXPECT_TRUE(client.waitForText(marker)) << "round " << round;
}

TEST(SessionDaemonUnderLoad, EveryReattachAfterAClientKilledDuringYesStaysAndReachesTheShell) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), bashLaunch(root.path(), {"-i"}));
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // A client in a process of its own starts yes, reads a little and is killed.
        pid_t killed = -1;
        {
            RawClient raw(*session);
            ASSERT_TRUE(raw.accepted());
            raw.type("yes\n");
            killed = ::fork();
            if (killed == 0) {
                while (raw.readAtLeast(1 << 20)) {
                }
                ::_exit(0);
            }
            ASSERT_GT(killed, 0);
        }  // only the child holds the connection now
        std::this_thread::sleep_for(300ms);
        ASSERT_EQ(::kill(killed, SIGKILL), 0);
        ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);

        StreamClient client;
        ASSERT_TRUE(client.attach(*session));
        // Under the flood the new client stays: it keeps receiving and is never closed.
        ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.received_ > (16u << 20); }));
        std::this_thread::sleep_for(500ms);
        EXPECT_FALSE(client.read([](StreamClient& c) { return c.closed_; }));
        interruptAndCheckShell(client, round);
        client.transport().terminate();
        ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.closed_; }));
        EXPECT_EQ(client.read([](StreamClient& c) { return c.ends_; }),
                  (std::vector<std::string>{"outputEnded", "closed"}));
    }
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonUnderLoad, TypingThroughExitStillDeliversTheExitStatus) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        RuntimeRoot root;
        const auto session =
            Launcher::launch(daemonProgram, root.path(), bashLaunch(root.path(), {"-i"}));
        StreamClient client;
        ASSERT_TRUE(client.attach(*session));
        std::atomic<bool> typing{true};
        std::thread typist([&] {
            client.transport().write(spanOf("exit 3\n"));
            while (typing) {
                client.transport().write(spanOf("x"));
                std::this_thread::sleep_for(200us);
            }
        });
        const bool closed = client.waitFor([](StreamClient& c) { return c.closed_; });
        typing = false;
        typist.join();
        ASSERT_TRUE(closed);
        EXPECT_EQ(client.read([](StreamClient& c) { return c.ends_; }),
                  (std::vector<std::string>{"outputEnded", "exit:" + std::to_string(3 << 8),
                                            "closed"}));
    }
}

// A consumer that takes 20 ms over every output callback, far slower than the programs print:
// the client keeps reading the socket between callbacks, the daemon waits, and every byte
// arrives in order with the exit status.
TEST(SessionDaemonUnderLoad, ASlowConsumerOfSmallFramesReceivesEveryByteAndTheExit) {
    std::string numbers;
    for (int i = 1; i <= 300000; ++i) numbers += std::to_string(i) + "\n";
    std::string lines;
    for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + " printed on its own\n";
    const struct {
        const char* name;
        std::string command;
        std::string expected;
    } cases[] = {
        {"seq", "seq 300000", numbers},
        // A pause after each line (a short busy loop) lets the daemon read every line on its
        // own, so the socket fills with tiny frames.
        {"line by line",
         "for ((i = 0; i < 3000; i++)); do echo \"line $i printed on its own\"; "
         "for ((j = 0; j < 100; j++)); do :; done; done",
         lines},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RuntimeRoot root;
        const auto session = Launcher::launch(
            daemonProgram, root.path(),
            bashLaunch(root.path(), {"-c", "stty -opost -echo; " + testCase.command}));
        StreamClient client;
        client.pace = [](std::size_t) { std::this_thread::sleep_for(20ms); };
        ASSERT_TRUE(client.attach(*session));
        ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.closed_; }, 120s));
        Digest expected;
        expected.add(reinterpret_cast<const std::uint8_t*>(testCase.expected.data()),
                     testCase.expected.size());
        client.read([&](StreamClient& c) {
            EXPECT_EQ(c.received_, testCase.expected.size());
            EXPECT_EQ(c.digest_.value, expected.value);
            EXPECT_EQ(c.ends_, (std::vector<std::string>{"outputEnded", "exit:0", "closed"}));
        });
    }
}

// A consumer whose time grows with what it is handed (3 µs a byte, as a terminal parsing a flood
// of questions under load): it reads nothing while it works, so the frames it gets must stay
// small enough for it to read again within the daemon's stall deadline; it stays attached and
// receives every byte and the exit.
TEST(SessionDaemonUnderLoad, AConsumerSlowInProportionToItsFramesIsKeptThroughAFlood) {
    constexpr std::size_t floodBytes = 3u << 20;
    RuntimeRoot root;
    const auto session = Launcher::launch(
        daemonProgram, root.path(),
        bashLaunch(root.path(), {"-c", "stty -opost -echo; head -c " + std::to_string(floodBytes) +
                                           " /dev/zero | tr '\\0' x"}));
    StreamClient client;
    std::size_t paced = 0;  // only the transport's callback touches it
    client.pace = [&paced](std::size_t received) {
        std::this_thread::sleep_for(std::chrono::microseconds(3 * (received - paced)));
        paced = received;
    };
    ASSERT_TRUE(client.attach(*session));
    ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.closed_; }, 120s));
    const std::string expected(floodBytes, 'x');
    Digest digest;
    digest.add(reinterpret_cast<const std::uint8_t*>(expected.data()), expected.size());
    client.read([&](StreamClient& c) {
        EXPECT_EQ(c.received_, floodBytes);
        EXPECT_EQ(c.digest_.value, digest.value);
        EXPECT_EQ(c.ends_, (std::vector<std::string>{"outputEnded", "exit:0", "closed"}));
    });
}

// A client that reads, only more slowly than the socket would let the daemon write again
// (4 KiB every 100 ms for three stall deadlines), is alive: the daemon keeps it.
TEST(SessionDaemonUnderLoad, AClientReadingSlowerThanTheSocketDrainsIsKept) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), bashLaunch(root.path(), {"-i"}));
    {
        RawClient raw(*session);
        ASSERT_TRUE(raw.accepted());
        raw.type("yes\n");
        EXPECT_TRUE(raw.readSlowly(3 * TermPTY::SessionDaemonReactor::writeStallDeadline, 4096, 100ms));
        EXPECT_FALSE(raw.closedByDaemonWithin(0ms));
    }
    StreamClient client;
    ASSERT_TRUE(client.attach(*session));
    interruptAndCheckShell(client, 1);
    session->terminate();
    EXPECT_TRUE(eventually([&] { return processGone(session->pid()); }));
}

TEST(SessionDaemonUnderLoad, AClientThatStopsReadingIsClosedAfterTheStallDeadlineAndTheShellLives) {
    RuntimeRoot root;
    const auto session = Launcher::launch(daemonProgram, root.path(), bashLaunch(root.path(), {"-i"}));
    {
        RawClient raw(*session);
        ASSERT_TRUE(raw.accepted());
        raw.type("yes\n");
        const auto stopped = std::chrono::steady_clock::now();
        // It reads nothing: once its queue is full the daemon waits the stall deadline out.
        EXPECT_TRUE(raw.closedByDaemonWithin(20s));
        EXPECT_GE(std::chrono::steady_clock::now() - stopped,
                  TermPTY::SessionDaemonReactor::writeStallDeadline);
    }
    StreamClient client;
    ASSERT_TRUE(client.attach(*session));
    interruptAndCheckShell(client, 1);
    client.transport().write(spanOf("exit 5\n"));
    ASSERT_TRUE(client.waitFor([](StreamClient& c) { return c.closed_; }));
    EXPECT_EQ(client.read([](StreamClient& c) { return c.ends_; }),
              (std::vector<std::string>{"outputEnded", "exit:" + std::to_string(5 << 8), "closed"}));
}

}  // namespace
}  // namespace TermPTY::Testing::Launcher
