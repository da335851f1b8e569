/*
 * Checks that a claim succeeds once per key until the slots run out, after which new and old keys
 * alike are refused, even with threads racing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/LogOnceSet.h"

namespace zaririrovi {
namespace {

TEST(LogOnceSet, AKeyIsClaimedOnlyOnce) {
    LogOnceSet once;
    EXPECT_TRUE(once.claim(5));
    EXPECT_FALSE(once.claim(5));
    // Both ends of the 16-bit range are ordinary keys, so 0 must not pass for an empty slot.
    EXPECT_TRUE(once.claim(0));
    EXPECT_TRUE(once.claim(65535));
    EXPECT_FALSE(once.claim(0));
}

TEST(LogOnceSet, AFullSetAdmitsNothingMore) {
    LogOnceSet once;
    // Keys 100 to 115 take 16 slots, leaving none for 116.
    for (std::uint16_t key = 100; key < 116; ++key) EXPECT_TRUE(once.claim(key)) << key;
    EXPECT_FALSE(once.claim(116));
    EXPECT_FALSE(once.claim(116));
    EXPECT_FALSE(once.claim(100));
}

TEST(LogOnceSet, RacingThreadsClaimEachKeyOnce) {
    LogOnceSet once;
    constexpr int kThreads = 8;
    constexpr std::uint16_t kKeys = 24;  // more keys than slots
    std::vector<std::atomic<int>> wins(kKeys);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (std::uint16_t i = 0; i < kKeys; ++i) {
                // Staggered starts vary the order: thread 3 at i = 22 claims key (22 + 3) % 24 =
                // 1.
                const std::uint16_t key = static_cast<std::uint16_t>((i + t) % kKeys);
                if (once.claim(key)) wins[key].fetch_add(1);
            }
        });
    }
    go.store(true);
    for (auto& thread : threads) thread.join();

    int total = 0;
    for (auto& w : wins) {
        EXPECT_LE(w.load(), 1);
        total += w.load();
    }
    // A slot wasted in a lost race would leave the total short.
    EXPECT_EQ(total, static_cast<int>(LogOnceSet::kSlotCount));
}

TEST(LogOnceSet, TheSharedSetIsOneProcessWideInstance) {
    EXPECT_EQ(&LogOnceSet::shared(), &LogOnceSet::shared());
}

}  // namespace
}  // namespace zaririrovi
