#pragma once

#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"
#include "base/Wyhash.h"

namespace zaririrovi {

// A hash map inside a page keyed by cell offsets (u32 byte offsets from the memory base), with
// linear probing and backward-shift removal. In the page: a u32 live count in the 4 bytes
// before the metadata, one metadata byte per slot (0 free, 0x80 | the hash's top 7 bits when
// used), the u32 keys and the values. Every call is given the memory base.
//
// A new key is accepted while the live count is below capacity × LoadPercent / 100; existing
// keys are always found.
template <typename Value, unsigned LoadPercent>
struct OffsetHashMap {
    uint32_t metadataOffset = 0;
    uint32_t keysOffset = 0;
    uint32_t valuesOffset = 0;
    uint32_t capacity = 0;  // a power of two, or 0

    uint64_t maxLive() const noexcept {
        return static_cast<uint64_t>(capacity) * LoadPercent / 100;
    }

    uint32_t liveCount(const std::byte* base) const noexcept {
        return *reinterpret_cast<const uint32_t*>(base + metadataOffset - 4);
    }

    Value* get(std::byte* base, uint32_t key) const noexcept {
        uint32_t slot = find(base, key);
        return slot == capacity ? nullptr : values(base) + slot;
    }
    const Value* get(const std::byte* base, uint32_t key) const noexcept {
        return get(const_cast<std::byte*>(base), key);
    }

    struct Entry {
        Value* value;
        bool foundExisting;
    };

    // The value slot of key, made (zeroed) when new; OutOfMemory when a new key does not fit.
    // One probe: without tombstones, the first free slot after the key's home ends the search
    // and is where a new key goes.
    Result<Entry> getOrPut(std::byte* base, uint32_t key) noexcept {
        if (capacity == 0) {
            return CoreError::outOfMemory;
        }
        const uint64_t h = Wyhash::hashU32(key);
        const auto fingerprint = static_cast<uint8_t>(0x80 | (h >> 57));
        uint8_t* meta = metadata(base);
        uint32_t* k = keys(base);
        uint32_t slot = static_cast<uint32_t>(h) & (capacity - 1);
        for (uint32_t probe = 0; meta[slot] != 0; ++probe) {
            if (probe == capacity) {
                return CoreError::outOfMemory;  // a live count that lies about a full map
            }
            if (meta[slot] == fingerprint && k[slot] == key) {
                return Entry{values(base) + slot, true};
            }
            slot = (slot + 1) & (capacity - 1);
        }
        if (liveCount(base) >= maxLive()) {
            return CoreError::outOfMemory;
        }
        meta[slot] = fingerprint;
        k[slot] = key;
        values(base)[slot] = Value{};
        setLiveCount(base, liveCount(base) + 1);
        return Entry{values(base) + slot, false};
    }

    // True when key was present.
    bool remove(std::byte* base, uint32_t key) noexcept {
        uint32_t hole = find(base, key);
        if (hole == capacity) {
            return false;
        }
        const uint32_t mask = capacity - 1;
        uint8_t* meta = metadata(base);
        uint32_t* k = keys(base);
        Value* v = values(base);
        meta[hole] = 0;
        for (uint32_t j = (hole + 1) & mask; meta[j] != 0; j = (j + 1) & mask) {
            uint32_t home = static_cast<uint32_t>(Wyhash::hashU32(k[j])) & mask;
            if (((hole - home) & mask) < ((j - home) & mask)) {
                meta[hole] = meta[j];
                k[hole] = k[j];
                v[hole] = v[j];
                meta[j] = 0;
                hole = j;
            }
        }
        setLiveCount(base, liveCount(base) - 1);
        return true;
    }

    // Calls body(key, value) for every entry.
    template <typename Body>
    void forEach(const std::byte* base, Body&& body) const {
        auto* mutableBase = const_cast<std::byte*>(base);
        const uint8_t* meta = metadata(mutableBase);
        for (uint32_t slot = 0; slot < capacity; ++slot) {
            if (meta[slot] != 0) {
                body(keys(mutableBase)[slot], values(mutableBase)[slot]);
            }
        }
    }

    void setLiveCount(std::byte* base, uint32_t count) const noexcept {
        *reinterpret_cast<uint32_t*>(base + metadataOffset - 4) = count;
    }

private:
    uint8_t* metadata(std::byte* base) const noexcept {
        return reinterpret_cast<uint8_t*>(base + metadataOffset);
    }
    uint32_t* keys(std::byte* base) const noexcept {
        return reinterpret_cast<uint32_t*>(base + keysOffset);
    }
    Value* values(std::byte* base) const noexcept {
        return reinterpret_cast<Value*>(base + valuesOffset);
    }

    // The slot holding key, or capacity when absent.
    uint32_t find(std::byte* base, uint32_t key) const noexcept {
        if (capacity == 0) {
            return capacity;
        }
        uint64_t h = Wyhash::hashU32(key);
        auto fingerprint = static_cast<uint8_t>(0x80 | (h >> 57));
        const uint8_t* meta = metadata(base);
        const uint32_t* k = keys(base);
        uint32_t slot = static_cast<uint32_t>(h) & (capacity - 1);
        for (uint32_t probe = 0; probe < capacity && meta[slot] != 0; ++probe) {
            if (meta[slot] == fingerprint && k[slot] == key) {
                return slot;
            }
            slot = (slot + 1) & (capacity - 1);
        }
        return capacity;
    }
};

// What the grapheme map holds per cell: the extra codepoints' count and where they are stored.
struct GraphemeEntry {
    uint64_t count = 0;
    uint32_t offset = 0;
    uint32_t unused = 0;
};
static_assert(sizeof(GraphemeEntry) == 16);

// The grapheme map takes keys until it is full; the hyperlink map up to 80 % of its capacity.
using GraphemeMap = OffsetHashMap<GraphemeEntry, 100>;
using HyperlinkMap = OffsetHashMap<uint16_t, 80>;

}  // namespace zaririrovi
