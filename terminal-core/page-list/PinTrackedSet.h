#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "page-list/Pin.h"

namespace zaririrovi {

// The tracked pins of one page list: a set of record addresses with an insertion-ordered entry
// array (what operations that move pins walk) and an open-addressing index over it. Removal
// moves the last entry into the freed slot. Room is made before an insertion so that the
// insertion itself cannot fail.
class TrackedPinSet final {
public:
    explicit TrackedPinSet(Allocator& allocator) noexcept : allocator_(allocator) {}
    ~TrackedPinSet();

    TrackedPinSet(const TrackedPinSet&) = delete;
    TrackedPinSet& operator=(const TrackedPinSet&) = delete;

    // Room for count entries; OutOfMemory leaves the set as it was.
    Status reserve(size_t count) noexcept;
    // Adds a record; the caller reserved room for it.
    void insert(Pin* record) noexcept;
    // True when the record was a member.
    bool remove(Pin* record) noexcept;
    bool contains(const Pin* record) const noexcept { return find(record) != npos; }

    std::span<Pin* const> entries() const noexcept { return {entries_, count_}; }
    size_t size() const noexcept { return count_; }

private:
    static constexpr uint32_t npos = UINT32_MAX;

    uint32_t home(const Pin* record) const noexcept;
    // The table slot holding record, or npos.
    uint32_t find(const Pin* record) const noexcept;
    void place(uint32_t entry) noexcept;

    Allocator& allocator_;
    Pin** entries_ = nullptr;
    uint32_t count_ = 0;
    uint32_t entryCapacity_ = 0;
    // Entry index + 1 per slot, 0 when empty; at most half full.
    uint32_t* table_ = nullptr;
    uint32_t tableCapacity_ = 0;
};

}  // namespace zaririrovi
