#include "c-api/HandleSet.h"

#include <cstring>

namespace zaririrovi {

namespace {

uint64_t mixAddress(const void* handle) {
    uint64_t x = reinterpret_cast<uintptr_t>(handle);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x;
}

}  // namespace

HandleSet::~HandleSet() { clear(); }

void HandleSet::clear() noexcept {
    allocator_.deallocateArray(entries_, capacity_);
    allocator_.deallocateArray(index_, indexCapacity_);
    entries_ = nullptr;
    index_ = nullptr;
    count_ = capacity_ = indexCapacity_ = 0;
}

uint32_t HandleSet::slotOf(const void* handle) const noexcept {
    return static_cast<uint32_t>(mixAddress(handle) & (indexCapacity_ - 1));
}

uint32_t HandleSet::find(const void* handle) const noexcept {
    if (index_ == nullptr) {
        for (uint32_t i = 0; i < count_; ++i) {
            if (entries_[i] == handle) return i;
        }
        return npos;
    }
    for (uint32_t slot = slotOf(handle);; slot = (slot + 1) & (indexCapacity_ - 1)) {
        const uint32_t entry = index_[slot];
        if (entry == 0) return npos;
        if (entries_[entry - 1] == handle) return entry - 1;
    }
}

void HandleSet::indexEntry(uint32_t entry) noexcept {
    uint32_t slot = slotOf(entries_[entry]);
    while (index_[slot] != 0) slot = (slot + 1) & (indexCapacity_ - 1);
    index_[slot] = entry + 1;
}

Status HandleSet::rebuildIndex(uint32_t capacity) noexcept {
    uint32_t* table = allocator_.allocateArray<uint32_t>(capacity);
    if (table == nullptr) return CoreError::outOfMemory;
    std::memset(table, 0, capacity * sizeof(uint32_t));
    allocator_.deallocateArray(index_, indexCapacity_);
    index_ = table;
    indexCapacity_ = capacity;
    for (uint32_t i = 0; i < count_; ++i) indexEntry(i);
    return Status::success();
}

Status HandleSet::insert(void* handle) noexcept {
    if (contains(handle)) return Status::success();
    if (count_ == capacity_) {
        const uint32_t grown = capacity_ == 0 ? 4 : capacity_ * 2;
        void** entries = allocator_.allocateArray<void*>(grown);
        if (entries == nullptr) return CoreError::outOfMemory;
        if (count_ != 0) std::memcpy(entries, entries_, count_ * sizeof(void*));
        allocator_.deallocateArray(entries_, capacity_);
        entries_ = entries;
        capacity_ = grown;
    }
    const uint32_t needed = count_ + 1;
    if (needed >= indexThreshold && uint64_t{needed} * 2 > indexCapacity_) {
        uint32_t capacity = indexCapacity_ == 0 ? 64 : indexCapacity_ * 2;
        while (uint64_t{needed} * 2 > capacity) capacity *= 2;
        if (Status built = rebuildIndex(capacity); !built) return built;
    }
    entries_[count_] = handle;
    if (index_ != nullptr) indexEntry(count_);
    ++count_;
    return Status::success();
}

uint32_t HandleSet::indexSlotOf(const void* handle) const noexcept {
    for (uint32_t slot = slotOf(handle);; slot = (slot + 1) & (indexCapacity_ - 1)) {
        if (entries_[index_[slot] - 1] == handle) return slot;
    }
}

void HandleSet::eraseSlot(uint32_t hole) noexcept {
    const uint32_t mask = indexCapacity_ - 1;
    index_[hole] = 0;
    for (uint32_t j = (hole + 1) & mask; index_[j] != 0; j = (j + 1) & mask) {
        const uint32_t home = slotOf(entries_[index_[j] - 1]);
        // j's entry may fill the hole when its home does not lie cyclically in (hole, j].
        const bool homeBetween = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
        if (!homeBetween) {
            index_[hole] = index_[j];
            index_[j] = 0;
            hole = j;
        }
    }
}

bool HandleSet::remove(void* handle) noexcept {
    const uint32_t entry = find(handle);
    if (entry == npos) return false;
    const uint32_t last = count_ - 1;
    if (index_ == nullptr) {
        entries_[entry] = entries_[last];
        --count_;
        return true;
    }
    const uint32_t hole = indexSlotOf(handle);
    if (entry != last) {
        index_[indexSlotOf(entries_[last])] = entry + 1;
        entries_[entry] = entries_[last];
    }
    --count_;
    eraseSlot(hole);
    return true;
}

}  // namespace zaririrovi
