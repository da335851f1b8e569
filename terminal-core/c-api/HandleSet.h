// An insertion-ordered set of object addresses (the pins bound to a terminal). Small sets are
// searched linearly; from 16 entries on an open-addressing index keyed by the address keeps
// lookups constant-time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

class HandleSet final {
  public:
    static constexpr size_t indexThreshold = 16;

    explicit HandleSet(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~HandleSet();

    HandleSet(const HandleSet&) = delete;
    HandleSet& operator=(const HandleSet&) = delete;

    // OutOfMemory leaves the set as it was. Adding a member again does nothing.
    Status insert(void* handle) noexcept;
    // Removal moves the last entry into the freed place. False when it was no member.
    bool remove(void* handle) noexcept;
    bool contains(const void* handle) const noexcept { return find(handle) != npos; }

    std::span<void* const> entries() const noexcept { return {entries_, count_}; }
    size_t size() const noexcept { return count_; }

    // Frees the storage; the set is empty afterwards.
    void clear() noexcept;

  private:
    static constexpr uint32_t npos = UINT32_MAX;

    // The entry index of handle, or npos.
    uint32_t find(const void* handle) const noexcept;
    uint32_t slotOf(const void* handle) const noexcept;
    // The index slot holding a member.
    uint32_t indexSlotOf(const void* handle) const noexcept;
    // Empties a slot, shifting later entries of its probe chain back.
    void eraseSlot(uint32_t slot) noexcept;
    Status rebuildIndex(uint32_t capacity) noexcept;
    void indexEntry(uint32_t entry) noexcept;

    Allocator& allocator_;
    void** entries_ = nullptr;
    uint32_t count_ = 0;
    uint32_t capacity_ = 0;
    // Entry index + 1 per slot, 0 when empty; at most half full; absent below the threshold.
    uint32_t* index_ = nullptr;
    uint32_t indexCapacity_ = 0;
};

}  // namespace zaririrovi
