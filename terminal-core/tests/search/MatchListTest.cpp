// Match lists in blocks: order at both ends across block edges, matches with several chunks,
// filtering, and allocation failures that leave the list as it was.
#include <gtest/gtest.h>

#include <vector>

#include "search/SearchMatch.h"
#include "support/FailingAllocator.h"

namespace zaririrovi {
namespace {

using testing::FailingAllocator;

// Match k: a one-chunk match whose serial is k, or, every 97th, a match over three pages.
struct MadeMatch {
    MatchChunk chunks[3];
    SearchMatch match;
};

// Serials 0, 97 and 194 get three chunks and their neighbours one; startX wraps at 160, so serial
// 200 starts at column 40. A match can thus be rebuilt from its serial alone.
MadeMatch made(uint64_t k) {
    MadeMatch m{};
    const size_t count = k % 97 == 0 ? 3 : 1;
    for (size_t i = 0; i < count; ++i) {
        m.chunks[i] = MatchChunk{nullptr, k, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
    }
    m.match = SearchMatch{m.chunks, count, static_cast<uint16_t>(k % 160), 7};
    return m;
}

// A failed ASSERT returns from this helper only; the calling test carries on.
void expectMatches(const MatchList& list, const std::vector<uint64_t>& serials) {
    ASSERT_EQ(list.size(), serials.size());
    for (size_t i = 0; i < serials.size(); ++i) {
        const SearchMatch m = list.at(i);
        const MadeMatch want = made(serials[i]);
        ASSERT_EQ(m.chunkCount, want.match.chunkCount) << "match " << i;
        for (size_t c = 0; c < m.chunkCount; ++c) {
            ASSERT_EQ(m.chunks[c].serial, serials[i]) << "match " << i;
            ASSERT_EQ(m.chunks[c].firstRow, c) << "match " << i;
        }
        ASSERT_EQ(m.startX, want.match.startX) << "match " << i;
    }
}

TEST(MatchListTest, KeepsOrderAtBothEndsAcrossBlocksAndFilters) {
    FailingAllocator allocator(heapAllocator());
    {
        MatchList list(allocator);
        std::vector<uint64_t> expected;
        // Three full blocks and a started fourth, so reading crosses block edges and ends inside a
        // block.
        const uint64_t count = 3 * MatchList::blockMatches + 5;
        for (uint64_t k = 0; k < count; ++k) {
            // The chunks belong to a temporary that ends with this statement, so later reads need
            // the list to hold its own copy.
            ASSERT_TRUE(list.add(made(k).match));
            expected.push_back(k);
        }
        // Newer matches go in front, the last of them first.
        MatchList front(allocator);
        for (uint64_t k = count; k < 2 * count; ++k) ASSERT_TRUE(front.add(made(k).match));
        ASSERT_TRUE(list.prependReversed(front));
        EXPECT_TRUE(front.empty());
        // Inserting one by one at the front reverses the order: 5, 6, 7 end up as 7, 6, 5.
        for (uint64_t k = count; k < 2 * count; ++k) expected.insert(expected.begin(), k);
        expectMatches(list, expected);

        // The index must be the position before filtering, or it would not agree with i in the
        // loop below.
        list.retain([](size_t index, const SearchMatch& m) {
            return index % 3 == 0 || m.chunkCount == 3;
        });
        std::vector<uint64_t> kept;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (i % 3 == 0 || expected[i] % 97 == 0) kept.push_back(expected[i]);
        }
        expectMatches(list, kept);

        // Still growing at both ends after filtering.
        ASSERT_TRUE(list.add(made(1).match));
        kept.push_back(1);
        ASSERT_TRUE(front.add(made(2).match));
        ASSERT_TRUE(list.prependReversed(front));
        kept.insert(kept.begin(), 2);
        expectMatches(list, kept);

        list.retain([](size_t, const SearchMatch&) { return false; });
        EXPECT_TRUE(list.empty());
    }
    // Counted after the inner scope, once the destructors of both lists have run.
    EXPECT_EQ(allocator.liveBlocks(), 0u);
    EXPECT_EQ(allocator.mismatchedFrees(), 0u);
}

TEST(MatchListTest, FailedGrowthLeavesBothListsAsTheyWere) {
    FailingAllocator allocator(heapAllocator());
    MatchList list(allocator);
    std::vector<uint64_t> expected;
    // Fills exactly one block, while front below gets three, so the prepend has to allocate.
    for (uint64_t k = 1; k <= MatchList::blockMatches; ++k) {
        ASSERT_TRUE(list.add(made(k).match));
        expected.push_back(k);
    }
    MatchList front(allocator);
    for (uint64_t k = 5000; k < 5000 + 3 * MatchList::blockMatches; ++k) {
        ASSERT_TRUE(front.add(made(k).match));
    }
    // The failure moves one allocation further each round, interrupting the prepend at different
    // depths until it goes through.
    for (size_t failing = 0; failing < 6; ++failing) {
        allocator.failAfter(failing);
        const Status prepended = list.prependReversed(front);
        allocator.noFailures();
        // Only a failed round reaches the checks. Both lists must be unchanged, since the next
        // round prepends the same front again.
        if (prepended) break;
        expectMatches(list, expected);
        EXPECT_EQ(front.size(), 3 * MatchList::blockMatches);
    }
    EXPECT_TRUE(front.empty()) << "the prepend never succeeded";

    // A full block: the next match needs a new one.
    MatchList full(allocator);
    for (uint64_t k = 1; k <= MatchList::blockMatches; ++k) ASSERT_TRUE(full.add(made(k).match));
    allocator.failAll(true);
    // 194 is a multiple of 97, so this match brings three chunks as well.
    EXPECT_FALSE(full.add(made(194).match));
    allocator.noFailures();
    EXPECT_EQ(full.size(), MatchList::blockMatches);
}

}  // namespace
}  // namespace zaririrovi
