#include "page-list/PinTrackedSet.h"

#include <cstring>

namespace zaririrovi {

TrackedPinSet::~TrackedPinSet() {
    allocator_.deallocateArray(entries_, entryCapacity_);
    allocator_.deallocateArray(table_, tableCapacity_);
}

uint32_t TrackedPinSet::home(const Pin* record) const noexcept {
    auto address = reinterpret_cast<uintptr_t>(record);
    uint64_t h = static_cast<uint64_t>(address) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 32) & (tableCapacity_ - 1);
}

uint32_t TrackedPinSet::find(const Pin* record) const noexcept {
    if (tableCapacity_ == 0) {
        return npos;
    }
    const uint32_t mask = tableCapacity_ - 1;
    for (uint32_t slot = home(record); table_[slot] != 0; slot = (slot + 1) & mask) {
        if (entries_[table_[slot] - 1] == record) {
            return slot;
        }
    }
    return npos;
}

void TrackedPinSet::place(uint32_t entry) noexcept {
    const uint32_t mask = tableCapacity_ - 1;
    uint32_t slot = home(entries_[entry]);
    while (table_[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    table_[slot] = entry + 1;
}

Status TrackedPinSet::reserve(size_t count) noexcept {
    if (count <= entryCapacity_) {
        return Status::success();
    }
    if (count > UINT32_MAX / 4) {
        return CoreError::outOfMemory;
    }
    uint32_t entryCapacity = entryCapacity_ < 8 ? 8 : entryCapacity_;
    while (entryCapacity < count) {
        entryCapacity *= 2;
    }
    const uint32_t tableCapacity = entryCapacity * 2;
    Pin** entries = allocator_.allocateArray<Pin*>(entryCapacity);
    uint32_t* table = allocator_.allocateArray<uint32_t>(tableCapacity);
    if (entries == nullptr || table == nullptr) {
        allocator_.deallocateArray(entries, entryCapacity);
        allocator_.deallocateArray(table, tableCapacity);
        return CoreError::outOfMemory;
    }
    if (count_ != 0) {
        std::memcpy(entries, entries_, count_ * sizeof *entries);
    }
    std::memset(table, 0, tableCapacity * sizeof *table);
    allocator_.deallocateArray(entries_, entryCapacity_);
    allocator_.deallocateArray(table_, tableCapacity_);
    entries_ = entries;
    entryCapacity_ = entryCapacity;
    table_ = table;
    tableCapacity_ = tableCapacity;
    for (uint32_t i = 0; i < count_; ++i) {
        place(i);
    }
    return Status::success();
}

void TrackedPinSet::insert(Pin* record) noexcept {
    if (contains(record)) {
        return;
    }
    entries_[count_] = record;
    place(count_);
    count_ += 1;
}

bool TrackedPinSet::remove(Pin* record) noexcept {
    uint32_t hole = find(record);
    if (hole == npos) {
        return false;
    }
    const uint32_t mask = tableCapacity_ - 1;
    const uint32_t entry = table_[hole] - 1;
    // Backward-shift deletion keeps every probe run unbroken.
    table_[hole] = 0;
    for (uint32_t j = (hole + 1) & mask; table_[j] != 0; j = (j + 1) & mask) {
        uint32_t h = home(entries_[table_[j] - 1]);
        if (((hole - h) & mask) < ((j - h) & mask)) {
            table_[hole] = table_[j];
            table_[j] = 0;
            hole = j;
        }
    }
    // The last entry fills the freed place in the array.
    const uint32_t last = count_ - 1;
    if (entry != last) {
        uint32_t slot = find(entries_[last]);
        entries_[entry] = entries_[last];
        table_[slot] = entry + 1;
    }
    count_ -= 1;
    return true;
}

}  // namespace zaririrovi
