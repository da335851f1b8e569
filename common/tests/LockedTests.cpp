/*
 * Exercises Locked as a box whose value is reached through withLock() or exchange(). The tests
 * cover the lock's release when a body throws, the old value coming back from an exchange, updates
 * from competing threads, the end of the held value with its box, and a box without a value used
 * as a plain mutex.
 */
#include "common/Locked.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using OmbryCommon::Locked;

TEST(Locked, ThrowingBodyReleasesLockKeepsChangesAndRethrows) {
    Locked<int> box(1);
    struct Marker : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    EXPECT_THROW(box.withLock([](int& value) {
        value = 7;
        throw Marker("body failed");
    }),
                 Marker);
    // The lock was released (this would deadlock otherwise) and the change stayed.
    EXPECT_EQ(box.withLock([](int& value) { return value; }), 7);
}

// Each exchange returns the value from before it, so of several callers setting true just one sees
// false.
TEST(Locked, ExchangeIsTestAndSet) {
    Locked<bool> flag(false);
    EXPECT_FALSE(flag.exchange(true));
    EXPECT_TRUE(flag.exchange(true));
    EXPECT_TRUE(flag.exchange(false));
    EXPECT_FALSE(flag.withLock([](bool& value) { return value; }));
}

TEST(Locked, ConcurrentIncrementsLoseNoUpdate) {
    Locked<long> counter(0);
    constexpr int threads = 8;
    constexpr int perThread = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i) counter.withLock([](long& value) { ++value; });
        });
    }
    for (auto& worker : workers) worker.join();
    // 8 threads times 20000 steps must give 160000. A read and write not held under one lock could
    // fall short.
    EXPECT_EQ(counter.withLock([](long& value) { return value; }), long{threads} * perThread);
}

TEST(Locked, DestroyingTheBoxReleasesHeldReferences) {
    auto shared = std::make_shared<int>(5);
    std::weak_ptr<int> watch = shared;
    {
        // The move empties the outer pointer, leaving the box as sole owner; otherwise the weak
        // pointer could not expire with it.
        Locked<std::shared_ptr<int>> box(std::move(shared));
        EXPECT_FALSE(watch.expired());
    }
    EXPECT_TRUE(watch.expired());
}

TEST(Locked, ValuelessBoxSerialisesBodiesAndReturnsTheirResults) {
    Locked<> engineLock;
    // A plain int outside the box, protected solely because both threads change it inside bodies
    // of the same lock.
    int shared = 0;
    std::thread other([&] {
        for (int i = 0; i < 10000; ++i) engineLock.withLock([&](auto&) { ++shared; });
    });
    for (int i = 0; i < 10000; ++i) engineLock.withLock([&](auto&) { ++shared; });
    other.join();
    EXPECT_EQ(engineLock.withLock([&](auto&) { return shared; }), 20000);
}
