/*
 * Exercises a chunk allocator and a hash map that both live inside a raw byte buffer and address
 * it through offsets from a base pointer. Small templates lay out the buffer, and each call is
 * handed the base again. Fixed scenarios pin where runs land and when a request is refused.
 * Randomised runs then compare the containers with plain standard-library models after each
 * completed step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "page/BitmapAllocator.h"
#include "page/OffsetHashMap.h"
#include "page/PageLayout.h"

namespace zaririrovi {
namespace {

// A bitmap allocator over `chunks` chunks in a zeroed buffer.
template <size_t ChunkSize>
struct Storage {
    // The bitmap comes first with one bit per chunk, then the chunks. For 128 chunks of 16 bytes
    // that is 16 bytes of bitmap in two words and 2064 bytes in total. The chunk count must be a
    // multiple of 64, since the word count is a plain division.
    explicit Storage(uint64_t chunks) : memory(chunks / 8 + chunks * ChunkSize) {
        alloc.wordCount = chunks / 64;
        alloc.bitmapOffset = 0;
        alloc.chunksOffset = static_cast<uint32_t>(chunks / 8);
    }
    // Undoes the offset arithmetic, so the tests can speak of chunk numbers instead of byte
    // offsets.
    uint64_t chunkIndex(uint32_t offset) const { return (offset - alloc.chunksOffset) / ChunkSize; }
    std::byte* base() { return memory.data(); }

    std::vector<std::byte> memory;
    BitmapAllocator<ChunkSize> alloc;
};

TEST(BitmapAllocator, TakesTheLowestRunInsideAWord) {
    Storage<16> s(128);
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 3)), 0u);
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 1)), 3u);
    uint32_t five = *s.alloc.allocateChunks(s.base(), 5);
    EXPECT_EQ(s.chunkIndex(five), 4u);
    // Allocating zero bytes succeeds and takes no chunk, and freeing zero bytes changes nothing.
    s.alloc.free(s.base(), *s.alloc.allocate(s.base(), 0) /* nothing */, 0);
    s.alloc.free(s.base(), five, 5 * 16);
    // A run of 61 no longer fits behind chunk 3 in word 0 (60 free there): it goes to word 1.
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 61)), 64u);
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 60)), 4u);
    // 3 + 1 + 61 + 60 chunks; the freed run of five and the empty allocation no longer count.
    EXPECT_EQ(s.alloc.usedChunks(s.base()), 125u);
    EXPECT_EQ(s.alloc.hint, 1u);  // word 0 is full now
}

TEST(BitmapAllocator, LongRunsSpanWordsFromTheTopBitsOfTheFirst) {
    Storage<32> s(256);
    ASSERT_TRUE(s.alloc.allocateChunks(s.base(), 40).ok());  // word 0: chunks 0-39
    uint32_t run = *s.alloc.allocateChunks(s.base(), 100);    // 24 top bits of word 0 + 76
    EXPECT_EQ(s.chunkIndex(run), 40u);
    EXPECT_EQ(s.alloc.usedChunks(s.base()), 140u);
    // 140 chunks are taken, which leaves 52 free at the top of word 2. With the 64 of word 3 they
    // hold exactly these 116, up to the last chunk.
    uint32_t whole = *s.alloc.allocateChunks(s.base(), 64 + 52);  // starts in word 2
    EXPECT_EQ(s.chunkIndex(whole), 140u);
    Result<uint32_t> tooLong = s.alloc.allocateChunks(s.base(), 1000);
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error(), CoreError::outOfMemory);
    // The freed run starts in word 0, so the hint has to come back to that word, and the same
    // request then lands at chunk 40 again.
    s.alloc.free(s.base(), run, 100 * 32);
    EXPECT_EQ(s.alloc.hint, 0u);
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 100)), 40u);
}

TEST(BitmapAllocator, RefusesWhenNoRunIsFreeAndRecoversAfterFree) {
    Storage<16> s(64);
    std::vector<uint32_t> taken;
    for (int i = 0; i < 64; ++i) {
        taken.push_back(*s.alloc.allocateChunks(s.base(), 1));
    }
    EXPECT_EQ(s.alloc.allocateChunks(s.base(), 1).error(), CoreError::outOfMemory);
    // Chunks 10 and 12 are free but 11 lies between them, so two chunks are available and still no
    // run of two exists.
    s.alloc.free(s.base(), taken[10], 16);
    s.alloc.free(s.base(), taken[12], 16);
    EXPECT_EQ(s.alloc.allocateChunks(s.base(), 2).error(), CoreError::outOfMemory);
    EXPECT_EQ(s.chunkIndex(*s.alloc.allocateChunks(s.base(), 1)), 10u);
}

TEST(BitmapAllocator, RandomAllocationsNeverOverlap) {
    std::mt19937 random(5);
    Storage<16> s(512);
    std::vector<bool> used(512);
    std::vector<std::pair<uint32_t, uint64_t>> live;
    for (int step = 0; step < 5000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            // Most runs are 1 to 16 chunks long; about a quarter of the draws allow up to 150,
            // which forces runs across several 64-bit words.
            uint64_t n = 1 + random() % (random() % 4 == 0 ? 150 : 16);
            Result<uint32_t> got = s.alloc.allocateChunks(s.base(), n);
            // A refusal is not judged here, because fragmentation can cause one even when enough
            // chunks are free in total.
            if (!got) continue;
            uint64_t first = s.chunkIndex(*got);
            ASSERT_LE(first + n, 512u);
            // Longer runs are not held to this rule: as shown above, a run of 61 moves on to the
            // next word when the current one has only 60 left.
            if (n == 1) {  // a single chunk is always the lowest free one
                ASSERT_EQ(first, static_cast<uint64_t>(std::find(used.begin(), used.end(), false) -
                                                       used.begin()));
            }
            for (uint64_t i = first; i < first + n; ++i) {
                ASSERT_FALSE(used[i]);
                used[i] = true;
            }
            live.emplace_back(*got, n);
        } else {
            size_t k = random() % live.size();
            uint64_t first = s.chunkIndex(live[k].first);
            for (uint64_t i = first; i < first + live[k].second; ++i) used[i] = false;
            // Freeing takes a size in bytes, so the chunk count is multiplied by the chunk size.
            s.alloc.free(s.base(), live[k].first, live[k].second * 16);
            live.erase(live.begin() + static_cast<long>(k));
        }
        uint64_t count = 0;
        for (bool u : used) count += u;
        ASSERT_EQ(s.alloc.usedChunks(s.base()), count);
    }
}

// An offset hash map laid out as a page lays it out, in a zeroed buffer.
template <typename Map, bool AlignValues, size_t ValueSize>
struct MapBuffer {
    explicit MapBuffer(uint32_t capacity) {
        // Metadata starts at byte 4 with one byte per slot, and the keys follow at the next
        // multiple of 4. Capacity 64 gives 68.
        uint64_t keys = (capacity + 7) / 4 * 4;
        uint64_t values = keys + 4ull * capacity;
        // For maps whose values need it, rounds up to 8. With capacity 64 the keys end at 324, so
        // the values start at 328.
        if (AlignValues) values = (values + 7) / 8 * 8;
        memory.assign(values + ValueSize * capacity + 8, std::byte{0});
        map.metadataOffset = 4;
        map.keysOffset = static_cast<uint32_t>(keys);
        map.valuesOffset = static_cast<uint32_t>(values);
        map.capacity = capacity;
    }
    std::byte* base() { return memory.data(); }
    std::vector<std::byte> memory;
    Map map;
};

// 102 is 80 percent of 128, rounded down; the free slots beyond that are never handed out.
TEST(OffsetHashMap, HyperlinkMapOfCapacity128HoldsAtMost102Cells) {
    MapBuffer<HyperlinkMap, false, 2> m(128);
    for (uint32_t i = 0; i < 102; ++i) {
        Result<HyperlinkMap::Entry> e = m.map.getOrPut(m.base(), 8 * i);
        ASSERT_TRUE(e.ok()) << i;
        EXPECT_FALSE(e->foundExisting);
        *e->value = static_cast<uint16_t>(i + 1);
    }
    Result<HyperlinkMap::Entry> refused = m.map.getOrPut(m.base(), 8 * 500);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), CoreError::outOfMemory);
    // A key already present needs no new slot, so looking it up succeeds even at the limit. Key 8
    // * 7 was stored with the value 7 + 1.
    Result<HyperlinkMap::Entry> existing = m.map.getOrPut(m.base(), 8 * 7);
    ASSERT_TRUE(existing.ok());
    EXPECT_TRUE(existing->foundExisting);
    EXPECT_EQ(*existing->value, 8);
    EXPECT_EQ(m.map.liveCount(m.base()), 102u);
}

TEST(OffsetHashMap, SmallMapsRefuseNewKeys) {
    // 80 percent of one slot rounds down to none, so even the first key is refused.
    MapBuffer<HyperlinkMap, false, 2> one(1);
    EXPECT_EQ(one.map.getOrPut(one.base(), 8).error(), CoreError::outOfMemory);
    MapBuffer<HyperlinkMap, false, 2> none(0);
    EXPECT_EQ(none.map.getOrPut(none.base(), 8).error(), CoreError::outOfMemory);
    // With no slots at all, lookup and removal must report a miss without probing.
    EXPECT_EQ(none.map.get(none.base(), 8), nullptr);
    EXPECT_FALSE(none.map.remove(none.base(), 8));
}

TEST(OffsetHashMap, GraphemeMapFillsToCapacityAndRemovalKeepsEveryKeyReachable) {
    std::mt19937 random(9);
    MapBuffer<GraphemeMap, true, 16> m(64);
    std::map<uint32_t, uint64_t> model;
    for (int step = 0; step < 20000; ++step) {
        // 200 possible keys with equal chances of insertion and removal would settle near 100
        // entries, so the 64 slots are full again and again.
        uint32_t key = 8 * static_cast<uint32_t>(random() % 200);
        if (random() % 2 == 0) {
            Result<GraphemeMap::Entry> e = m.map.getOrPut(m.base(), key);
            // Unlike the hyperlink map, this one may use its last slot. When full it refuses only
            // keys it does not already hold.
            if (model.count(key) == 0 && model.size() == 64) {
                ASSERT_FALSE(e.ok());
                continue;
            }
            ASSERT_TRUE(e.ok());
            ASSERT_EQ(e->foundExisting, model.count(key) == 1);
            e->value->count = step;
            model[key] = step;
        } else {
            ASSERT_EQ(m.map.remove(m.base(), key), model.erase(key) == 1);
        }
        ASSERT_EQ(m.map.liveCount(m.base()), model.size());
        if (step % 97 == 0) {
            // Looking up each surviving key catches a removal that cuts off others which had been
            // probed past the removed slot.
            for (const auto& [k, v] : model) {
                const GraphemeEntry* found = m.map.get(m.base(), k);
                ASSERT_NE(found, nullptr);
                ASSERT_EQ(found->count, v);
            }
            // The walk must meet as many entries as the model holds, which catches stale or
            // duplicate slots that single lookups would miss.
            size_t entries = 0;
            m.map.forEach(m.base(), [&](uint32_t, const GraphemeEntry&) { ++entries; });
            ASSERT_EQ(entries, model.size());
        }
    }
}

}  // namespace
}  // namespace zaririrovi
