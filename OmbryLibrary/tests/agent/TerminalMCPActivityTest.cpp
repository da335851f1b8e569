// The activity log keeps the latest 64 events in recording order, from any thread.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "OmbryLibrary/agent/TerminalMCPActivity.h"

namespace OmbryLibrary {
namespace {

using Activity = TerminalMCPActivity;

// Builds the time that stands for an event's number in the ordering test, so an entry's time alone
// shows which record call produced it.
std::chrono::system_clock::time_point at(int second) {
    return std::chrono::system_clock::time_point{std::chrono::seconds(second)};
}

TEST(TerminalMCPActivity, KeepsTheLatest64InOrder) {
    Activity log;
    for (int i = 1; i <= 64; ++i)
        log.record(Activity::Kind::readRequest, Activity::Outcome::delivered, at(i));
    // Exactly 64 events fill the log without dropping one, so event 1 is still in front; the 65th
    // then pushes it out and event 2 leads.
    EXPECT_EQ(log.entries().front().time, at(1));
    log.record(Activity::Kind::invalidRequest, Activity::Outcome::invalid, at(65));
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), Activity::capacity);
    EXPECT_EQ(entries.front().time, at(2));
    EXPECT_EQ(entries.back(), (Activity::Entry{at(65), Activity::Kind::invalidRequest,
                                               Activity::Outcome::invalid}));
    for (int i = 66; i <= 100; ++i)
        log.record(Activity::Kind::readRequest, Activity::Outcome::denied, at(i));
    entries = log.entries();
    ASSERT_EQ(entries.size(), 64u);
    // After 100 events the oldest one kept is 100 - 64 + 1 = 37, so index 0 holds second 37 and
    // index 63 holds second 100.
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].time, at(37 + int(i)));
}

TEST(TerminalMCPActivity, RecordsFromManyThreads) {
    Activity log;
    std::vector<std::thread> threads;
    // Eight threads make 800 records, so they collide both while the log fills and while it drops
    // old entries. Only the size is checked, since the interleaving differs from run to run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&log] {
            for (int i = 0; i < 100; ++i)
                log.record(Activity::Kind::proposalRequest, Activity::Outcome::queued, at(i));
        });
    // The threads hold log by reference, so they must end before it is read or destroyed;
    // destroying an unjoined std::thread would also terminate the process.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(log.entries().size(), Activity::capacity);
}

TEST(TerminalMCPActivity, Labels) {
    EXPECT_EQ(Activity::label(Activity::Kind::invalidRequest), "Unrecognized request");
    EXPECT_EQ(Activity::label(Activity::Outcome::invalid), "Invalid or incomplete");
    EXPECT_EQ(Activity::label(Activity::Outcome::unavailable), "No longer available");
    EXPECT_EQ(Activity::label(Activity::Outcome::queued), "Queued for review");
}

}  // namespace
}  // namespace OmbryLibrary
