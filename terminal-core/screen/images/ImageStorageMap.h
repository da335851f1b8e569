#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The open-addressing hash map of an image storage: linear probing, tombstones on removal (so a
// scan may remove the entry it stands on and go on), grown to the next power of two that keeps
// at most 80% of the slots used. Keys and values are plain records; the owner releases what a
// value owns before removing it. Memory comes from the allocator given to each growing call.
// Hash(key) gives the key's 64-bit hash.
template <typename Key, typename Value, typename Hash>
class ImageStorageMap final {
    static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>);

public:
    ImageStorageMap() noexcept = default;
    ImageStorageMap(const ImageStorageMap&) = delete;
    ImageStorageMap& operator=(const ImageStorageMap&) = delete;

    uint32_t size() const noexcept { return live_; }
    uint32_t capacity() const noexcept { return capacity_; }
    // Slots a new key may still take without growing.
    uint32_t freeCapacity() const noexcept {
        const uint32_t limit = maxUsed(capacity_);
        return limit > used_ ? limit - used_ : 0;
    }

    Value* find(const Key& key) noexcept {
        const uint32_t slot = lookup(key);
        return slot == capacity_ ? nullptr : &slots_[slot].value;
    }
    const Value* find(const Key& key) const noexcept {
        return const_cast<ImageStorageMap*>(this)->find(key);
    }
    bool contains(const Key& key) const noexcept { return find(key) != nullptr; }

    // Makes room for one more new key; OutOfMemory leaves the map as it was.
    Status reserveOne(Allocator& allocator) noexcept {
        if (freeCapacity() > 0) {
            return Status::success();
        }
        uint32_t next = capacity_ == 0 ? 8 : capacity_;
        while (maxUsed(next) <= live_) {
            if (next > (UINT32_MAX >> 1)) {
                return CoreError::outOfMemory;
            }
            next *= 2;
        }
        return rehash(allocator, next);
    }

    // Inserts or replaces; the caller reserved room for a new key.
    Value& put(const Key& key, const Value& value) noexcept {
        if (Value* existing = find(key)) {
            *existing = value;
            return *existing;
        }
        uint32_t slot = home(key);
        while (slots_[slot].state == State::used) {
            slot = (slot + 1) & (capacity_ - 1);
        }
        if (slots_[slot].state == State::empty) {
            used_ += 1;
        }
        slots_[slot] = Slot{key, value, State::used};
        live_ += 1;
        return slots_[slot].value;
    }

    // True when the key was present.
    bool remove(const Key& key) noexcept {
        const uint32_t slot = lookup(key);
        if (slot == capacity_) {
            return false;
        }
        slots_[slot].state = State::tombstone;
        live_ -= 1;
        return true;
    }

    // Visits every live entry once as f(key, value); f may remove the entry it is given.
    template <typename F>
    void forEach(F&& f) noexcept {
        for (uint32_t slot = 0; slot < capacity_; ++slot) {
            if (slots_[slot].state == State::used) {
                f(static_cast<const Key&>(slots_[slot].key), slots_[slot].value);
            }
        }
    }

    // Frees the slots; the map is empty afterwards.
    void release(Allocator& allocator) noexcept {
        allocator.deallocateArray(slots_, capacity_);
        slots_ = nullptr;
        capacity_ = 0;
        live_ = 0;
        used_ = 0;
    }

private:
    enum class State : uint8_t { empty = 0, used, tombstone };
    struct Slot {
        Key key;
        Value value;
        State state;
    };

    static uint32_t maxUsed(uint32_t capacity) noexcept {
        return static_cast<uint32_t>(static_cast<uint64_t>(capacity) * 4 / 5);
    }

    uint32_t home(const Key& key) const noexcept {
        return static_cast<uint32_t>(Hash{}(key)) & (capacity_ - 1);
    }

    uint32_t lookup(const Key& key) const noexcept {
        if (capacity_ == 0) {
            return capacity_;
        }
        uint32_t slot = home(key);
        for (uint32_t probes = 0; probes < capacity_; ++probes) {
            const Slot& s = slots_[slot];
            if (s.state == State::empty) {
                break;
            }
            if (s.state == State::used && s.key == key) {
                return slot;
            }
            slot = (slot + 1) & (capacity_ - 1);
        }
        return capacity_;
    }

    Status rehash(Allocator& allocator, uint32_t capacity) noexcept {
        Slot* fresh = allocator.allocateArray<Slot>(capacity);
        if (fresh == nullptr) {
            return CoreError::outOfMemory;
        }
        for (uint32_t i = 0; i < capacity; ++i) {
            fresh[i].state = State::empty;
        }
        Slot* old = slots_;
        const uint32_t oldCapacity = capacity_;
        slots_ = fresh;
        capacity_ = capacity;
        live_ = 0;
        used_ = 0;
        for (uint32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].state == State::used) {
                put(old[i].key, old[i].value);
            }
        }
        allocator.deallocateArray(old, oldCapacity);
        return Status::success();
    }

    Slot* slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t live_ = 0;
    uint32_t used_ = 0;  // live entries and tombstones
};

}  // namespace zaririrovi
