/*
 * Hands out runs of fixed-size chunks, taking the lowest place that its search accepts, and
 * records them in a bitmap held in page memory. allocateChunks() sends single chunks to
 * allocateOne() and searches for longer runs itself; free() clears the same bits again. Both sides
 * share hint: the words below it are full, so searches start there, allocation moves it up past
 * full words and free() pulls it back.
 */
#include "page/BitmapAllocator.h"

#include <algorithm>
#include <bit>

namespace zaririrovi {

namespace {

// Bit i of the result is set when bits i .. i+n-1 of free are all set (1 <= n <= 64).
uint64_t runStarts(uint64_t free, uint64_t n) {
    uint64_t runs = free;
    uint64_t length = 1;
    // After each step, bit i stands for a free run of the current length, so lengths can double.
    // For n = 5 the length goes 1, 2, 4, 5 with shifts of 1, 2 and 1.
    while (length < n) {
        uint64_t shift = std::min(length, n - length);
        runs &= runs >> shift;
        length += shift;
    }
    return runs;
}

// A count of 64 needs its own case, because shifting a 64-bit value by 64 is undefined. Callers
// keep first + count within 64.
uint64_t bitsFrom(uint64_t first, uint64_t count) {
    uint64_t mask = count >= 64 ? ~0ull : ((1ull << count) - 1);
    return mask << first;
}

}  // namespace

// Splits the run at word boundaries: first 60 and count 10 set four bits in word 0 and six in word
// 1. The hint is left to the caller.
template <size_t ChunkSize>
void BitmapAllocator<ChunkSize>::markUsed(uint64_t* words, uint64_t first, uint64_t count) noexcept {
    while (count > 0) {
        uint64_t word = first / 64;
        uint64_t bit = first % 64;
        uint64_t n = std::min<uint64_t>(count, 64 - bit);
        words[word] |= bitsFrom(bit, n);
        first += n;
        count -= n;
    }
}

// The lowest free chunk from the hint on: the commonest request (one small grapheme) without
// the run search.
template <size_t ChunkSize>
Result<uint32_t> BitmapAllocator<ChunkSize>::allocateOne(uint64_t* words) noexcept {
    for (uint64_t w = hint; w < wordCount; ++w) {
        const uint64_t free = ~words[w];
        if (free == 0) {
            continue;
        }
        // Keeps only the lowest set bit: 0110 becomes 0010.
        const uint64_t lowest = free & (0 - free);
        words[w] |= lowest;
        hint = w;
        while (hint < wordCount && words[hint] == ~0ull) {
            ++hint;
        }
        return static_cast<uint32_t>(chunksOffset +
                                     (w * 64 + static_cast<uint64_t>(std::countr_zero(lowest))) *
                                         ChunkSize);
    }
    return CoreError::outOfMemory;
}

template <size_t ChunkSize>
Result<uint32_t> BitmapAllocator<ChunkSize>::allocateChunks(std::byte* base, uint64_t n) noexcept {
    if (n == 0) {
        return chunksOffset;
    }
    if (n > chunkCount()) {
        return CoreError::outOfMemory;
    }
    uint64_t* words = bitmap(base);
    if (n == 1) {
        return allocateOne(words);
    }
    // chunkCount() stands for "not found", as real starts lie below it.
    uint64_t start = chunkCount();
    for (uint64_t w = hint; w < wordCount && start == chunkCount(); ++w) {
        uint64_t free = ~words[w];
        if (free == 0) {
            continue;
        }
        // Runs of up to 64 chunks are looked for inside a single word and do not cross into the
        // next.
        if (n <= 64) {
            uint64_t runs = runStarts(free, n);
            if (runs != 0) {
                start = w * 64 + static_cast<uint64_t>(std::countr_zero(runs));
            }
            continue;
        }
        // A longer run starts in the free top bits of one word, covers whole free words and
        // ends in the free low bits of the last word it needs.
        auto top = static_cast<uint64_t>(std::countl_one(free));
        if (top == 0) {
            continue;
        }
        // For n = 150 with 20 free top bits, rest is 130: two whole free words, then two low bits
        // of a third.
        uint64_t rest = n - top;
        uint64_t k = w + 1;
        bool fits = true;
        for (; rest >= 64; rest -= 64, ++k) {
            if (k >= wordCount || words[k] != 0) {
                fits = false;
                break;
            }
        }
        if (fits && rest > 0) {
            fits = k < wordCount &&
                   static_cast<uint64_t>(std::countr_one(~words[k])) >= rest;
        }
        if (fits) {
            start = w * 64 + (64 - top);
        }
    }
    if (start == chunkCount()) {
        return CoreError::outOfMemory;
    }
    markUsed(words, start, n);
    // Only full words are passed over; a word too fragmented for this request stays open to
    // smaller ones.
    while (hint < wordCount && words[hint] == ~0ull) {
        ++hint;
    }
    return static_cast<uint32_t>(chunksOffset + start * ChunkSize);
}

template <size_t ChunkSize>
void BitmapAllocator<ChunkSize>::free(std::byte* base, uint32_t offset, uint64_t bytes) noexcept {
    uint64_t count = chunksFor(bytes);
    if (count == 0 || offset < chunksOffset) {
        return;
    }
    uint64_t first = (offset - chunksOffset) / ChunkSize;
    if (first >= chunkCount()) {
        return;
    }
    count = std::min(count, chunkCount() - first);
    uint64_t* words = bitmap(base);
    // Without this, chunks freed below the hint would not be found again. Freeing chunk 130 with
    // the hint at 5 lowers it to 2.
    hint = std::min(hint, first / 64);
    while (count > 0) {
        uint64_t word = first / 64;
        uint64_t bit = first % 64;
        uint64_t n = std::min<uint64_t>(count, 64 - bit);
        words[word] &= ~bitsFrom(bit, n);
        first += n;
        count -= n;
    }
}

template <size_t ChunkSize>
uint64_t BitmapAllocator<ChunkSize>::usedChunks(const std::byte* base) const noexcept {
    const auto* words = reinterpret_cast<const uint64_t*>(base + bitmapOffset);
    uint64_t used = 0;
    for (uint64_t w = 0; w < wordCount; ++w) {
        used += static_cast<uint64_t>(std::popcount(words[w]));
    }
    return used;
}

template struct BitmapAllocator<16>;
template struct BitmapAllocator<32>;

}  // namespace zaririrovi
