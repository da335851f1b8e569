#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"

namespace zaririrovi {

// Chunked storage inside a page: a bitmap of u64 words (bit 1 = chunk used, chunk index =
// word × 64 + bit) followed by the chunk area. Every position is an offset from the page's
// memory base, which each call is given, so the page can move.
template <size_t ChunkSize>
struct BitmapAllocator {
    static constexpr size_t chunkSize = ChunkSize;

    uint64_t wordCount = 0;
    uint64_t hint = 0;  // first bitmap word that may hold a free bit
    uint32_t bitmapOffset = 0;
    uint32_t chunksOffset = 0;

    // Bytes needed for length bytes of content.
    static constexpr uint64_t chunksFor(uint64_t bytes) noexcept {
        return (bytes + ChunkSize - 1) / ChunkSize;
    }

    uint64_t chunkCount() const noexcept { return wordCount * 64; }

    // n chunks; the offset of the first from the memory base, or OutOfMemory. Zero chunks
    // succeed without taking anything.
    Result<uint32_t> allocateChunks(std::byte* base, uint64_t n) noexcept;
    // ceil(bytes / chunk size) chunks.
    Result<uint32_t> allocate(std::byte* base, uint64_t bytes) noexcept {
        return allocateChunks(base, chunksFor(bytes));
    }
    // Frees what allocate(bytes) returned at offset.
    void free(std::byte* base, uint32_t offset, uint64_t bytes) noexcept;

    uint64_t usedChunks(const std::byte* base) const noexcept;

    template <typename T = std::byte>
    T* at(std::byte* base, uint32_t offset) const noexcept {
        return reinterpret_cast<T*>(base + offset);
    }

private:
    uint64_t* bitmap(std::byte* base) const noexcept {
        return reinterpret_cast<uint64_t*>(base + bitmapOffset);
    }
    void markUsed(uint64_t* words, uint64_t first, uint64_t count) noexcept;
    Result<uint32_t> allocateOne(uint64_t* words) noexcept;
};

using GraphemeAllocator = BitmapAllocator<16>;
using StringAllocator = BitmapAllocator<32>;

extern template struct BitmapAllocator<16>;
extern template struct BitmapAllocator<32>;

}  // namespace zaririrovi
