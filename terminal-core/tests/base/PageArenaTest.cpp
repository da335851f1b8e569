#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "base/PageArena.h"
#include "page/PageCapacity.h"

namespace zaririrovi {
namespace {

constexpr size_t unit = systemPageSize;
constexpr size_t blocksPerRegion = PageArena::regionSize / standardPageSize;  // 21

std::byte* take(PageArena& arena, size_t bytes) {
    return static_cast<std::byte*>(arena.allocate(bytes, systemPageSize));
}

bool allZero(const std::byte* memory, size_t length) {
    return std::all_of(memory, memory + length, [](std::byte b) { return b == std::byte{0}; });
}

// How many of the range's system pages are resident; -1 when part of it is not mapped at all.
long residentPages(const std::byte* memory, size_t length) {
    std::vector<unsigned char> pages(length / unit);
    if (mincore(const_cast<std::byte*>(memory), length, pages.data()) != 0) {
        return errno == ENOMEM ? -1 : 0;
    }
    return std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
}

TEST(PageArena, BlocksAreAlignedZeroAndTakenAgainAfterAFree) {
    PageArena arena;
    EXPECT_EQ(arena.allocate(0, unit), nullptr);
    EXPECT_EQ(arena.allocate(unit, 2 * unit), nullptr);

    std::byte* first = take(arena, standardPageSize);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % PageArena::hugePageSize, 0u)
        << "a region starts on a huge-page boundary";
    std::byte* odd = take(arena, 5000);  // rounded to two units
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd, first + standardPageSize);
    EXPECT_EQ(arena.counts().bytesInUse, standardPageSize + 2 * unit);

    // A freed block beside a live one stays resident and comes back zeroed, at the same place.
    std::memset(first, 0xAB, standardPageSize);
    arena.deallocate(first, standardPageSize, unit);
    std::byte* again = take(arena, standardPageSize);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(allZero(again, standardPageSize));

    // Filling the region and one block more maps exactly one more region.
    std::vector<std::byte*> blocks{again};
    for (size_t i = 1; i < blocksPerRegion; ++i) blocks.push_back(take(arena, standardPageSize));
    EXPECT_EQ(arena.counts().regions, 1u);
    blocks.push_back(take(arena, standardPageSize));
    EXPECT_EQ(arena.counts().regions, 2u);
    for (std::byte* block : blocks) {
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % unit, 0u);
    }
    std::sort(blocks.begin(), blocks.end());
    EXPECT_TRUE(std::adjacent_find(blocks.begin(), blocks.end(), [](std::byte* a, std::byte* b) {
                    return b < a + standardPageSize;
                }) == blocks.end())
        << "no two blocks overlap";
    for (std::byte* block : blocks) arena.deallocate(block, standardPageSize, unit);
    arena.deallocate(odd, 5000, unit);
    EXPECT_EQ(arena.counts().bytesInUse, 0u);
}

TEST(PageArena, EmptyRegionsGoBackToTheSystemSaveOneHoldingNoMemory) {
    PageArena arena;
    std::vector<std::byte*> blocks;
    for (size_t i = 0; i < 2 * blocksPerRegion; ++i) {
        blocks.push_back(take(arena, standardPageSize));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x11, standardPageSize);
    }
    // A long block has a mapping of its own, unmapped when freed.
    const size_t longLength = PageArena::longestCarvedBlock + unit;
    std::byte* longBlock = take(arena, longLength);
    ASSERT_NE(longBlock, nullptr);
    EXPECT_TRUE(allZero(longBlock, longLength));
    std::memset(longBlock, 0x22, longLength);
    const PageArena::Counts mapped = arena.counts();
    EXPECT_EQ(mapped.regions, 2u);

    arena.deallocate(longBlock, longLength, unit);
    EXPECT_EQ(residentPages(longBlock, unit), -1) << "the long block is unmapped";
    for (std::byte* block : blocks) arena.deallocate(block, standardPageSize, unit);

    const PageArena::Counts freed = arena.counts();
    EXPECT_EQ(freed.regions, 1u);
    EXPECT_EQ(freed.munmaps - mapped.munmaps, 2u);
    EXPECT_EQ(freed.mmaps, mapped.mmaps);
    // The first region fell empty first and is kept; each region's first block is its start.
    const std::byte* kept = blocks.front();
    const std::byte* other = blocks[blocksPerRegion];
    EXPECT_EQ(residentPages(other, PageArena::regionSize), -1) << "the other region is unmapped";
    EXPECT_EQ(residentPages(kept, PageArena::regionSize), 0) << "the kept region holds nothing";

    // The kept region serves the next block without a system call.
    std::byte* next = take(arena, standardPageSize);
    EXPECT_EQ(next, kept);
    EXPECT_TRUE(allZero(next, standardPageSize));
    EXPECT_EQ(arena.counts().mmaps, freed.mmaps);
    arena.deallocate(next, standardPageSize, unit);
}

TEST(PageArena, ReclaimedBlocksLeaveMemoryByWholeHugePagesOnly) {
    PageArena arena;
    // Five blocks in the first 2 MiB stretch, a sixth crossing into the second, a seventh there.
    std::vector<std::byte*> blocks;
    for (int i = 0; i < 7; ++i) {
        blocks.push_back(take(arena, standardPageSize));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x5A, standardPageSize);
    }
    const long blockPages = standardPageSize / unit;
    const uint64_t freedBefore = arena.counts().hugePagesFreed;

    // While anything in the stretch is needed, reclaimed blocks stay as they are.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(arena.reclaim(blocks[i], standardPageSize));
    EXPECT_EQ(residentPages(blocks[0], standardPageSize), blockPages);
    EXPECT_EQ(blocks[0][0], std::byte{0x5A});
    EXPECT_EQ(arena.counts().hugePagesFreed, freedBefore);

    // The last needed block of the stretch reclaimed: the whole stretch leaves the process, and
    // the second stretch, where the seventh block is needed, stays.
    ASSERT_TRUE(arena.reclaim(blocks[5], standardPageSize));
    EXPECT_EQ(arena.counts().hugePagesFreed, freedBefore + 1);
    EXPECT_EQ(residentPages(blocks[0], PageArena::hugePageSize), 0);
    EXPECT_EQ(residentPages(blocks[6], standardPageSize), blockPages);

    // Recommitted and written again: the block holds what is written, its neighbours read zero.
    arena.recommit(blocks[1], standardPageSize);
    std::memset(blocks[1], 0x33, standardPageSize);
    EXPECT_EQ(blocks[1][standardPageSize - 1], std::byte{0x33});
    EXPECT_TRUE(allZero(blocks[0], standardPageSize));

    // Memory that is not the arena's is left to the caller.
    std::vector<std::byte> heap(unit);
    EXPECT_FALSE(arena.reclaim(heap.data(), heap.size()));

    for (std::byte* block : blocks) arena.deallocate(block, standardPageSize, unit);
    EXPECT_EQ(arena.counts().bytesInUse, 0u);
}

PageArena::Warming warmingFor(bool enabled);

// Also with memory made ahead: blocks carved while the warmer writes its stretch wait for it.
TEST(PageArena, ThreadsTakeAndFreeBlocksOfTheirOwn) {
    for (const bool warming : {false, true}) {
        PageArena arena(warmingFor(warming));
        constexpr int threads = 4;
        constexpr int rounds = 300;
        std::vector<std::thread> workers;
        std::vector<int> faults(threads, 0);
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&arena, &faults, t] {
                std::mt19937 random(static_cast<unsigned>(t + 1));
                std::vector<std::pair<std::byte*, size_t>> held;
                for (int round = 0; round < rounds; ++round) {
                    const size_t length = (1 + random() % 160) * unit - random() % 100;
                    std::byte* block = take(arena, length);
                    if (block == nullptr || !allZero(block, length)) {
                        faults[t] += 1;
                        continue;
                    }
                    std::memset(block, t + 1, length);
                    held.emplace_back(block, length);
                    if (random() % 3 == 0) arena.reclaim(block, length);
                    if (held.size() > 6) {
                        const size_t at = random() % held.size();
                        const auto [memory, bytes] = held[at];
                        arena.recommit(memory, bytes);
                        faults[t] += memory[bytes - 1] != std::byte(t + 1) &&
                                     memory[bytes - 1] != std::byte{0};
                        arena.deallocate(memory, bytes, unit);
                        held.erase(held.begin() + static_cast<long>(at));
                    }
                }
                for (const auto& [memory, bytes] : held) arena.deallocate(memory, bytes, unit);
            });
        }
        for (std::thread& worker : workers) worker.join();
        for (int t = 0; t < threads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t << " warming " << warming;
        EXPECT_EQ(arena.counts().bytesInUse, 0u);
        if (!warming) {
            EXPECT_LE(arena.counts().regions, 1u);
        } else {
            EXPECT_GE(arena.counts().stretchesWarmed, 1u) << "the threads' blocks made a fill";
        }
    }
}

// --- memory made ahead of fills

constexpr size_t stretch = PageArena::hugePageSize;
constexpr size_t fillBlock = stretch / 8;  // eight blocks a stretch
constexpr long stretchPages = static_cast<long>(stretch / unit);

// Every carve counts towards one fill, however slowly a loaded machine runs the test, and what
// is made ahead stays until the test has looked at it.
PageArena::Warming fillWarming() {
    PageArena::Warming warming;
    warming.enabled = true;
    warming.fillGap = std::chrono::hours(1);
    warming.fillBytes = 2 * stretch;
    warming.stretchesAhead = 2;
    warming.handBackAfter = std::chrono::seconds(3);
    return warming;
}

// Waits (at most 30 s, so a starved warmer fails rather than hangs) for the counts to hold.
PageArena::Warming warmingFor(bool enabled) {
    PageArena::Warming warming = fillWarming();
    warming.enabled = enabled;
    return warming;
}

template <typename Check>
bool eventually(const PageArena& arena, Check check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!check(arena.counts())) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool noneLeftAhead(const PageArena::Counts& counts) {
    return counts.stretchesWarmed == counts.stretchesWarmTaken + counts.stretchesHandedBack;
}

TEST(PageArenaWarming, AFillFindsItsNextStretchesResidentAndWhatItLeftGoesBack) {
    PageArena arena(fillWarming());
    std::vector<std::byte*> blocks;
    const auto takeWritten = [&] {
        blocks.push_back(take(arena, fillBlock));
        std::memset(blocks.back(), static_cast<int>(blocks.size()), fillBlock);
    };
    for (int i = 0; i < 16; ++i) takeWritten();  // stretches 0 and 1: the fill is under way
    std::byte* const base = blocks.front();
    ASSERT_TRUE(eventually(arena, [](const auto& c) { return c.stretchesWarmed >= 2; }));
    EXPECT_EQ(residentPages(base + 3 * stretch, 2 * stretch), 2 * stretchPages)
        << "two stretches the fill takes soon are resident while still free";
    EXPECT_EQ(residentPages(base + 2 * stretch, stretch), 0)
        << "the stretch right after the writer's is left to the writer";
    EXPECT_EQ(residentPages(base + 5 * stretch, stretch), 0) << "no further ahead than two";
    EXPECT_TRUE(allZero(base + 3 * stretch, 2 * stretch));

    // The fill goes on into them: from stretch 3 on, each block is resident before it is first
    // written, and the warmer keeps two ahead of it.
    for (int i = 16; i < 40; ++i) {
        blocks.push_back(take(arena, fillBlock));
        if (i >= 24) {
            EXPECT_EQ(residentPages(blocks.back(), fillBlock), static_cast<long>(fillBlock / unit))
                << "block " << i << " was not made ahead";
        }
        EXPECT_TRUE(allZero(blocks.back(), fillBlock));
        std::memset(blocks.back(), i + 1, fillBlock);
        // Let the warmer keep pace, as a fill slowed by its writer's own work does.
        ASSERT_TRUE(eventually(arena, [](const auto& c) {
            return c.stretchesWarmed >= c.stretchesWarmTaken + 2;
        }));
    }
    EXPECT_EQ(arena.counts().stretchesWarmTaken, 2u) << "stretches 3 and 4";

    // The fill stops: the stretches made ahead and never taken leave the process.
    ASSERT_TRUE(eventually(arena, noneLeftAhead));
    EXPECT_GE(arena.counts().stretchesHandedBack, 1u);
    EXPECT_EQ(residentPages(base + 5 * stretch, PageArena::regionSize - 5 * stretch), 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i][fillBlock - 1], std::byte(i + 1)) << "block " << i;
    }

    // A closed pane's memory: every block freed, the region holds nothing resident.
    for (std::byte* block : blocks) arena.deallocate(block, fillBlock, unit);
    EXPECT_EQ(arena.counts().bytesInUse, 0u);
    EXPECT_EQ(residentPages(base, PageArena::regionSize), 0);
}

TEST(PageArenaWarming, BlocksTakenApartOrBelowAFillMakeNothingAhead) {
    struct Case {
        const char* name;
        std::chrono::milliseconds fillGap;
        int blocks;
    };
    // Below the fill's length; and many blocks, each carved after a gap longer than the limit.
    const Case cases[] = {{"short", std::chrono::hours(1), 15},
                          {"apart", std::chrono::milliseconds(0), 40}};
    for (const Case& c : cases) {
        PageArena::Warming warming = fillWarming();
        warming.fillGap = c.fillGap;
        PageArena arena(warming);
        std::vector<std::byte*> blocks;
        for (int i = 0; i < c.blocks; ++i) {
            if (c.fillGap.count() == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
            blocks.push_back(take(arena, fillBlock));
            std::memset(blocks.back(), 1, fillBlock);
        }
        EXPECT_EQ(arena.counts().fillsSeen, 0u) << c.name;
        const size_t used = static_cast<size_t>(c.blocks) * fillBlock;
        const size_t after = (used + stretch - 1) / stretch * stretch;
        EXPECT_EQ(residentPages(blocks.front() + after, PageArena::regionSize - after), 0) << c.name;
        for (std::byte* block : blocks) arena.deallocate(block, fillBlock, unit);
    }

    // Without warming nothing is made ahead however long the fill.
    PageArena plain;
    std::vector<std::byte*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(take(plain, fillBlock));
    EXPECT_EQ(plain.counts().fillsSeen, 0u);
    for (std::byte* block : blocks) plain.deallocate(block, fillBlock, unit);
}

}  // namespace
}  // namespace zaririrovi
