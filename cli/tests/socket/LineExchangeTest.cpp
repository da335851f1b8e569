// One exchange against a listener whose queue of waiting connections is really full (a backlog
// of zero, filled by connections nobody accepts): the call is told apart as busy, and it goes
// through once the queue drains within its deadline.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "OmbryLibrary/tests/support/TemporaryFolder.h"
#include "cli/socket/LineExchange.h"

namespace OmbryCLI {
namespace {

using Clock = LineExchange::Clock;
using namespace std::chrono_literals;

sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// A listener with a backlog of zero and its queue filled by connections nobody accepts.
struct FullListener {
    OmbryLibrary::Testing::TemporaryFolder folder{"ombry-line-exchange"};
    std::string path = (folder.path / "s").string();
    int listener = -1;
    std::vector<int> waiting;

    FullListener() {
        const auto address = addressOf(path);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 0) != 0)
            throw std::runtime_error("cannot listen");
        // Connections queue until one is refused with EAGAIN: then the queue is full.
        while (true) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                waiting.push_back(fd);
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (error == EAGAIN) break;
            throw std::runtime_error("unexpected connect failure");
        }
    }
    ~FullListener() {
        for (const int fd : waiting) ::close(fd);
        ::close(listener);
    }
    // Accepts and closes what waits, then serves one connection: one line in, one line out.
    std::string drainAndAnswer(const std::string& reply) {
        for (std::size_t i = 0; i < waiting.size(); ++i) ::close(::accept(listener, nullptr, nullptr));
        const int peer = ::accept(listener, nullptr, nullptr);
        std::string line;
        char byte = 0;
        while (::read(peer, &byte, 1) == 1 && byte != '\n') line += byte;
        (void)!::write(peer, reply.data(), reply.size());
        ::close(peer);
        return line;
    }
};

std::optional<LineExchange::Failure> failureOf(const std::string& path, Clock::time_point deadline) {
    try {
        LineExchange::exchange(path, "ping\n", 1024, deadline);
    } catch (const LineExchange::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

TEST(LineExchangeTest, AQueueThatStaysFullIsNamedBusy) {
    FullListener full;
    const auto failure = failureOf(full.path, Clock::now() + 200ms);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->failureCase(), LineExchange::Failure::Case::busy);
    EXPECT_STREQ(failure->what(), "Ombry's socket is busy: its queue of waiting connections stayed full");
}

// Whether the thread sleeps in a pause of its own (the wait before another try).
bool isPausing(pid_t thread) {
    std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    syscall >> number;
    return number == SYS_clock_nanosleep || number == SYS_nanosleep;
}

TEST(LineExchangeTest, ACallRefusedByAFullQueueGoesThroughOnceItDrains) {
    FullListener full;
    std::atomic<pid_t> caller{0};
    std::atomic<bool> ended{false};
    std::string reply;
    std::optional<std::string> error;
    std::thread call([&] {
        caller = static_cast<pid_t>(::syscall(SYS_gettid));
        try {
            reply = LineExchange::exchange(full.path, "ping\n", 1024, Clock::now() + 20s);
        } catch (const LineExchange::Failure& failure) {
            error = failure.what();
        }
        ended = true;
    });
    // The queue drains only once the call was refused and waits to try again.
    while (!ended && (caller == 0 || !isPausing(caller))) std::this_thread::yield();
    EXPECT_FALSE(ended) << error.value_or("answered at once");
    if (!ended) {
        EXPECT_EQ(full.drainAndAnswer("pong\n"), "ping");
    }
    call.join();
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(reply, "pong");
}

// A listener that closes each connection before reading its request, the way a bridge makes
// room: with the request still unread (the caller sees a reset) or before it was written (a
// broken pipe); then answers. The call tries again and gets the answer; a listener that never
// reads ends the call as busy at its deadline, never as a bare transfer failure, also when the
// deadline passes while a try waits for the listener to get round to closing it.
TEST(LineExchangeTest, AConnectionClosedBeforeItsRequestWasReadIsTriedAgain) {
    OmbryLibrary::Testing::TemporaryFolder folder{"ombry-line-exchange"};
    const std::string path = (folder.path / "s").string();
    const auto address = addressOf(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    // Closes `unread` connections once their request arrived (`hold` later), `early` ones at
    // once, then answers one; -1 answers none.
    const auto serve = [&](int unread, int early, int answered,
                           std::chrono::milliseconds hold = 0ms) {
        for (int i = 0; i < unread; ++i) {
            const int peer = ::accept(listener, nullptr, nullptr);
            pollfd request{peer, POLLIN, 0};
            ::poll(&request, 1, 5000);
            std::this_thread::sleep_for(hold);
            ::close(peer);
        }
        for (int i = 0; i < early; ++i) ::close(::accept(listener, nullptr, nullptr));
        if (answered < 0) return;
        const int peer = ::accept(listener, nullptr, nullptr);
        char byte = 0;
        while (::read(peer, &byte, 1) == 1 && byte != '\n') {
        }
        (void)!::write(peer, "pong\n", 5);
        ::close(peer);
    };
    std::thread server([&] { serve(2, 2, 1); });
    std::string reply;
    EXPECT_NO_THROW(reply = LineExchange::exchange(path, "ping\n", 1024, Clock::now() + 20s));
    server.join();
    EXPECT_EQ(reply, "pong");

    // A listener that holds each connection a while before closing it keeps the call waiting
    // through most of its deadline.
    for (const auto hold : {0ms, 100ms}) {
        std::atomic<bool> ending{false};
        std::thread closing([&] {
            while (!ending) {
                pollfd waiting{listener, POLLIN, 0};
                if (::poll(&waiting, 1, 10) == 1) serve(1, 0, -1, hold);
            }
        });
        const auto failure = failureOf(path, Clock::now() + 300ms);
        ending = true;
        closing.join();
        ASSERT_TRUE(failure) << hold.count() << " ms";
        EXPECT_EQ(failure->failureCase(), LineExchange::Failure::Case::busy) << hold.count() << " ms";
    }
    ::close(listener);
}

}  // namespace
}  // namespace OmbryCLI
