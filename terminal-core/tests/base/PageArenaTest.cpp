#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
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

// The fields of the mapping holding `address` in /proc/self/smaps: its sizes in kB by name
// ("Rss", "AnonHugePages", ...) and its "VmFlags" line; empty when no mapping holds it.
struct Mapping {
    std::vector<std::pair<std::string, long>> kilobytes;
    std::string flags;
    long size(const std::string& name) const {
        for (const auto& [field, value] : kilobytes) {
            if (field == name) return value;
        }
        return -1;
    }
};

Mapping mappingOf(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping found;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2) {
            if (inside) break;
            inside = start <= at && at < end;
            continue;
        }
        if (!inside) continue;
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        if (name == "VmFlags:") {
            found.flags = line.substr(name.size());
        } else if (!name.empty() && name.back() == ':') {
            long value = 0;
            fields >> value;
            found.kilobytes.emplace_back(name.substr(0, name.size() - 1), value);
        }
    }
    return found;
}

TEST(PageArena, BlocksAreAlignedZeroAndTakenAgainAfterAFree) {
    PageArena arena;
    EXPECT_EQ(arena.allocate(0, unit), nullptr);
    EXPECT_EQ(arena.allocate(unit, 2 * unit), nullptr);

    std::byte* first = take(arena, standardPageSize);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % PageArena::stretchSize, 0u)
        << "a region starts on a stretch boundary";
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

// A whole 2 MiB stretch written in a region is resident in ordinary pages, whatever the system's
// huge-page setting: a fresh huge page is what made a history's first fill slow.
TEST(PageArena, RegionsAreBackedByOrdinaryPages) {
    PageArena arena;
    std::vector<std::byte*> blocks;
    while (blocks.size() * standardPageSize < 2 * PageArena::stretchSize) {
        blocks.push_back(take(arena, standardPageSize));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x7E, standardPageSize);
    }
    const Mapping region = mappingOf(blocks.front());
    ASSERT_GE(region.size("Rss"), static_cast<long>(2 * PageArena::stretchSize / 1024))
        << "the written stretches are resident";
    EXPECT_EQ(region.size("AnonHugePages"), 0) << "no huge page backs the region";
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (setting) {
        // Where the system has huge pages at all, it records the advice against them, so that
        // a setting of "always" (or the kernel's collapsing thread) gives none to the region.
        std::istringstream flags(region.flags);
        std::vector<std::string> names{std::istream_iterator<std::string>(flags), {}};
        EXPECT_TRUE(std::find(names.begin(), names.end(), "nh") != names.end())
            << "the region's flags:" << region.flags;
    }
    for (std::byte* block : blocks) arena.deallocate(block, standardPageSize, unit);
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

TEST(PageArena, ReclaimedBlocksLeaveMemoryByWholeStretchesOnly) {
    PageArena arena;
    // Five blocks in the first 2 MiB stretch, a sixth crossing into the second, a seventh there.
    std::vector<std::byte*> blocks;
    for (int i = 0; i < 7; ++i) {
        blocks.push_back(take(arena, standardPageSize));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0x5A, standardPageSize);
    }
    const long blockPages = standardPageSize / unit;
    const uint64_t freedBefore = arena.counts().stretchesFreed;

    // While anything in the stretch is needed, reclaimed blocks stay as they are.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(arena.reclaim(blocks[i], standardPageSize));
    EXPECT_EQ(residentPages(blocks[0], standardPageSize), blockPages);
    EXPECT_EQ(blocks[0][0], std::byte{0x5A});
    EXPECT_EQ(arena.counts().stretchesFreed, freedBefore);

    // The last needed block of the stretch reclaimed: the whole stretch leaves the process, and
    // the second stretch, where the seventh block is needed, stays.
    ASSERT_TRUE(arena.reclaim(blocks[5], standardPageSize));
    EXPECT_EQ(arena.counts().stretchesFreed, freedBefore + 1);
    EXPECT_EQ(residentPages(blocks[0], PageArena::stretchSize), 0);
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

TEST(PageArena, ThreadsTakeAndFreeBlocksOfTheirOwn) {
    PageArena arena;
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
    for (int t = 0; t < threads; ++t) EXPECT_EQ(faults[t], 0) << "thread " << t;
    EXPECT_EQ(arena.counts().bytesInUse, 0u);
    EXPECT_LE(arena.counts().regions, 1u);
}

}  // namespace
}  // namespace zaririrovi
