/*
 * Checks the handle set against std::set under random operations, and checks that a failed
 * allocation leaves its contents unchanged. Both tests allocate through a FailingAllocator, which
 * counts live blocks and can refuse requests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "c-api/HandleSet.h"
#include "support/FailingAllocator.h"

namespace zaririrovi::testing {
namespace {

// Random inserts and removals across the linear and indexed sizes, checked against std::set.
TEST(HandleSet, MatchesAReferenceSetAcrossTheIndexThreshold) {
    FailingAllocator allocator(heapAllocator());
    {
        // The inner scope destroys the set before the live blocks are counted.
        HandleSet set(allocator);
        std::set<void*> reference;
        // The addresses of these ints serve as distinct handles; the ints themselves are not read.
        std::vector<int> storage(200);
        // The fixed seed makes every run perform the same steps.
        std::mt19937 random(7);
        for (int step = 0; step < 5000; ++step) {
            // With 200 handles and 5000 steps, duplicates and absent handles come up often:
            // inserting a duplicate still succeeds, removing an absent one returns false.
            void* handle = &storage[random() % storage.size()];
            if (random() % 3 == 0) {
                EXPECT_EQ(set.remove(handle), reference.erase(handle) == 1);
            } else {
                ASSERT_TRUE(set.insert(handle));
                reference.insert(handle);
            }
            ASSERT_EQ(set.size(), reference.size());
            if (step % 97 == 0) {
                for (void* h : reference) ASSERT_TRUE(set.contains(h));
                std::vector<void*> entries(set.entries().begin(), set.entries().end());
                // The order of entries is not part of the check, while the reference iterates in
                // sorted order.
                std::sort(entries.begin(), entries.end());
                EXPECT_TRUE(std::equal(entries.begin(), entries.end(), reference.begin(),
                                       reference.end()));
            }
        }
    }
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST(HandleSet, FailedGrowthLeavesTheSetAsItWas) {
    FailingAllocator allocator(heapAllocator());
    HandleSet set(allocator);
    std::vector<int> storage(40);
    // Fifteen handles fit in what the set has allocated so far; the sixteenth needs more memory,
    // and that request is the one refused.
    for (size_t i = 0; i < 15; ++i) ASSERT_TRUE(set.insert(&storage[i]));
    allocator.failAfter(0);
    EXPECT_EQ(set.insert(&storage[15]).error(), CoreError::outOfMemory);
    EXPECT_EQ(set.size(), 15u);
    EXPECT_FALSE(set.contains(&storage[15]));
    for (size_t i = 0; i < 15; ++i) EXPECT_TRUE(set.contains(&storage[i]));
}

}  // namespace
}  // namespace zaririrovi::testing
