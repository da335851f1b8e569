#include "TermSession/session/OutputHandOff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TermSession/tests/support/SessionTestSupport.h"

// The hand-off between the thread that reads a terminal and the one that parses its output.
namespace TermSession::Testing {
namespace {

OutputHandOff::Bytes bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// What the consumer and the producer were told, in order; the consumer can be held back.
struct Journal {
    std::mutex mutex;
    std::condition_variable released;
    bool holding = false;
    // Chunks the consumer has begun.
    std::atomic<int> begun{0};
    std::vector<std::string> entries;

    void note(std::string entry) {
        std::lock_guard guard(mutex);
        entries.push_back(std::move(entry));
    }
    std::vector<std::string> read() {
        std::lock_guard guard(mutex);
        return entries;
    }
    void hold(bool held) {
        {
            std::lock_guard guard(mutex);
            holding = held;
        }
        released.notify_all();
    }
    // Without a join limit each chunk reaches the consumer on its own.
    std::shared_ptr<OutputHandOff> handOff(std::size_t highWater, std::size_t lowWater,
                                           std::size_t joinLimit = 0) {
        return OutputHandOff::create(
            [this](OutputHandOff::Bytes bytes) {
                ++begun;
                std::unique_lock lock(mutex);
                released.wait(lock, [&] { return !holding; });
                entries.emplace_back(bytes.begin(), bytes.end());
            },
            {[this] { note("pause"); }, [this] { note("resume"); }}, highWater, lowWater,
            joinLimit);
    }
};

TEST(OutputHandOffTest, ChunksAndEventsArriveInTheOrderTheyWereHandedOver) {
    Journal journal;
    auto handOff = journal.handOff(1 << 20, 1 << 10);
    handOff->push(bytesOf("one"));
    handOff->push(bytesOf("two"));
    handOff->post([&] { journal.note("ended"); });
    handOff->push(bytesOf(""));  // nothing: no entry
    handOff->push(bytesOf("three"));
    handOff->post([&] { journal.note("exit"); });
    ASSERT_TRUE(eventually([&] { return journal.read().size() == 5; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"one", "two", "ended", "three", "exit"}));
    EXPECT_EQ(handOff->backlog(), 0u);
}

TEST(OutputHandOffTest, ABacklogPastTheHighMarkPausesTheProducerOnceAndResumesItAtTheLowMark) {
    Journal journal;
    journal.hold(true);
    auto handOff = journal.handOff(10, 4);
    // 4, 8: under the mark; 12 passes it: one pause however much more arrives; nothing dropped.
    for (const char* chunk : {"aaaa", "bbbb", "cccc", "dddd", "eeee"}) handOff->push(bytesOf(chunk));
    EXPECT_EQ(journal.read(), std::vector<std::string>{"pause"});
    EXPECT_EQ(handOff->backlog(), 20u);
    journal.hold(false);
    ASSERT_TRUE(eventually([&] { return handOff->backlog() == 0; }));
    // The producer resumes when the backlog is down to 4 bytes: after the fourth chunk.
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"pause", "aaaa", "bbbb", "cccc", "dddd",
                                                        "resume", "eeee"}));
    // Past the mark again: paused again.
    journal.hold(true);
    for (int i = 0; i < 3; ++i) handOff->push(bytesOf("ffff"));
    journal.hold(false);
    ASSERT_TRUE(eventually([&] { return handOff->backlog() == 0; }));
    const auto entries = journal.read();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "pause"), 2);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "resume"), 2);
}

// A hold takes effect between chunks: the chunk being consumed is finished, nothing after it is
// consumed (nor events, which keep their place), and a release consumes the rest in order. The
// backlog still counts what waits, so a held hand-off still pauses its producer.
TEST(OutputHandOffTest, AHoldStopsTheConsumerBetweenChunksUntilReleased) {
    Journal journal;
    journal.hold(true);
    auto handOff = journal.handOff(10, 4);
    handOff->push(bytesOf("one"));
    ASSERT_TRUE(eventually([&] { return journal.begun == 1; }));
    handOff->push(bytesOf("two"));
    handOff->post([&] { journal.note("ended"); });
    handOff->hold(true);
    journal.hold(false);  // "one" was being consumed: it is finished
    ASSERT_TRUE(eventually([&] { return journal.read().size() == 1; }));
    for (const char* chunk : {"three", "four", "five"}) handOff->push(bytesOf(chunk));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"one", "pause"}));
    EXPECT_EQ(handOff->backlog(), 16u);
    EXPECT_EQ(journal.begun, 1);
    handOff->hold(true);  // holds need not be balanced
    handOff->hold(false);
    ASSERT_TRUE(eventually([&] { return handOff->backlog() == 0 && journal.read().size() == 8; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"one", "pause", "two", "ended", "three",
                                                        "four", "resume", "five"}));
}

// Chunks that wait while the consumer is busy are joined into one piece up to the limit; an
// event keeps its place between pieces, a chunk over the limit stays whole, and the chunk being
// consumed is never added to.
TEST(OutputHandOffTest, WaitingChunksAreJoinedUpToTheLimitAndEventsKeepTheirPlace) {
    Journal journal;
    journal.hold(true);
    auto handOff = journal.handOff(1 << 20, 1 << 10, 6);
    handOff->push(bytesOf("a"));
    ASSERT_TRUE(eventually([&] { return journal.begun == 1; }));
    for (const char* chunk : {"b", "cc", "ddd"}) handOff->push(bytesOf(chunk));
    handOff->post([&] { journal.note("ended"); });
    for (const char* chunk : {"eeee", "fffff", "ggggggggg", "h"}) handOff->push(bytesOf(chunk));
    EXPECT_EQ(handOff->backlog(), 26u);
    journal.hold(false);
    ASSERT_TRUE(eventually([&] { return handOff->backlog() == 0 && journal.read().size() == 7; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"a", "bccddd", "ended", "eeee", "fffff",
                                                        "ggggggggg", "h"}));
    // With nothing waiting, a lone chunk goes on its own.
    handOff->push(bytesOf("echo"));
    ASSERT_TRUE(eventually([&] { return journal.read().size() == 8; }));
    EXPECT_EQ(journal.read().back(), "echo");
}

// A flood pushed from another thread while the consumer works: every byte arrives once and in
// order, and no piece is larger than the limit.
TEST(OutputHandOffTest, AFloodArrivesWholeAndInOrderInPiecesWithinTheLimit) {
    constexpr std::size_t limit = 4096;
    std::mutex mutex;
    std::string received;
    std::size_t largest = 0;
    auto handOff = OutputHandOff::create(
        [&](OutputHandOff::Bytes bytes) {
            std::lock_guard guard(mutex);
            received.append(bytes.begin(), bytes.end());
            largest = std::max(largest, bytes.size());
        },
        {}, 1 << 20, 1 << 18, limit);
    std::string sent;
    for (int i = 0; i < 40'000; ++i) sent += std::to_string(i) + (i % 7 == 0 ? "\r\n" : " ");
    std::thread producer([&] {
        for (std::size_t at = 0; at < sent.size();) {
            const std::size_t size = std::min<std::size_t>(1 + at % 997, sent.size() - at);
            handOff->push(bytesOf(sent.substr(at, size)));
            at += size;
        }
    });
    producer.join();
    ASSERT_TRUE(eventually([&] { return handOff->backlog() == 0; }));
    std::lock_guard guard(mutex);
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size();
    EXPECT_LE(largest, limit);
}

// Producers and the consumer on their own threads: the producer's pause and resume alternate,
// each pause answered by a resume, however the threads interleave.
TEST(OutputHandOffTest, PausesAndResumesAlternateUnderConcurrentPushes) {
    std::mutex mutex;
    std::vector<char> calls;
    std::atomic<std::size_t> consumed{0};
    auto handOff = OutputHandOff::create(
        [&](OutputHandOff::Bytes bytes) { consumed += bytes.size(); },
        {[&] {
             std::lock_guard guard(mutex);
             calls.push_back('p');
         },
         [&] {
             std::lock_guard guard(mutex);
             calls.push_back('r');
         }},
        256, 64);
    const std::string chunk(100, 'x');
    for (int i = 0; i < 20'000; ++i) handOff->push(bytesOf(chunk));
    ASSERT_TRUE(eventually([&] { return consumed == 2'000'000u; }));
    std::lock_guard guard(mutex);
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], i % 2 == 0 ? 'p' : 'r') << i;
    EXPECT_EQ(calls.size() % 2, 0u);
}

}  // namespace
}  // namespace TermSession::Testing
