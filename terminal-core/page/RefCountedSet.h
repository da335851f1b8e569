#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "base/CoreError.h"

namespace zaririrovi {

// One entry of a page's reference-counted set: the value, its bucket in the table (0xFFFF
// when it is not in the table), its probe distance and its reference count. A count of 0 marks
// a dead item: lookups never return it, but it stays in the table (still owning what its value
// owns) until it is reused or trimmed.
template <size_t Bytes>
struct ItemPadding {
    std::byte bytes[Bytes];
};
template <>
struct ItemPadding<0> {};

template <typename Value, size_t ItemSize>
struct SetItem {
    Value value;
    uint16_t bucket;
    uint16_t probeDistance;
    // Wider than the 16 bits the value would need in a standard page: a wide page can hold more
    // than 65,535 cells sharing one style.
    uint32_t refCount;
    [[no_unique_address]] ItemPadding<ItemSize - sizeof(Value) - 8> unused;
};

// A set of values inside a page with reference-counted 16-bit ids (0 is never an id), found by
// Robin Hood hashing. In the page: the table (u16 item ids, 0 = empty) and the items array
// indexed by id. The state lives in the page header; every call is given the memory base and a
// context that hashes and compares values and frees what a removed value owns:
//   uint64_t hash(const Value&); bool equal(const Value&, const Value&); void deleted(const Value&);
template <typename Value, size_t ItemSize>
struct RefCountedSet {
    using Item = SetItem<Value, ItemSize>;
    static_assert(sizeof(Item) == ItemSize);
    static_assert(std::is_trivially_copyable_v<Value>);

    static constexpr uint16_t notInTable = 0xFFFF;
    static constexpr unsigned probeDistanceLimit = 32;

    uint64_t liveCount = 0;
    uint64_t itemsCapacity = 0;
    uint64_t tableSize = 0;
    uint16_t tableMask = 0;
    uint32_t tableOffset = 0;
    uint32_t itemsOffset = 0;
    uint16_t maxProbeDistance = 0;
    uint16_t probeDistanceCounts[probeDistanceLimit] = {};
    uint16_t nextId = 1;  // ids below it have been handed out
    uint16_t cursor = 1;  // where the search for a dead id starts

    // Ids handed out are 1 .. itemsCapacity - 1.
    static RefCountedSet make(uint32_t tableOffset, uint32_t itemsOffset, uint64_t tableSize,
                              uint64_t itemsCapacity) noexcept {
        RefCountedSet set;
        set.tableOffset = tableOffset;
        set.itemsOffset = itemsOffset;
        set.tableSize = tableSize;
        set.itemsCapacity = itemsCapacity;
        set.tableMask = static_cast<uint16_t>(tableSize == 0 ? 0 : tableSize - 1);
        return set;
    }

    Item& item(std::byte* base, uint16_t id) const noexcept { return items(base)[id]; }
    const Item& item(const std::byte* base, uint16_t id) const noexcept {
        return items(const_cast<std::byte*>(base))[id];
    }
    const Value& get(const std::byte* base, uint16_t id) const noexcept {
        return item(base, id).value;
    }
    uint32_t refCount(const std::byte* base, uint16_t id) const noexcept {
        return item(base, id).refCount;
    }

    // The id of a live item equal to value.
    template <typename Context>
    std::optional<uint16_t> lookup(const std::byte* base, Context& context,
                                   const Value& value) const noexcept {
        return lookupHashed(base, context, value, context.hash(value));
    }

    // The id of value with one more reference: an equal live item's (the given value's
    // belongings are then freed through the context), else a new item. OutOfMemory when the
    // set is full, NeedsRehash when only a rebuilt table could take it; then nothing changed
    // and the value's belongings are still the caller's.
    template <typename Context>
    Result<uint16_t> add(std::byte* base, Context& context, const Value& value) noexcept {
        trim(base, context);
        return addTrimmed(base, context, value);
    }

    // add for a value that may be the live item `hint` (any id; it is checked): that item takes
    // the reference when it holds the value, as add's lookup would find it there (a live value
    // is in the set once); otherwise add.
    template <typename Context>
    Result<uint16_t> addWithHint(std::byte* base, Context& context, const Value& value,
                                 uint16_t hint) noexcept {
        trim(base, context);
        if (hint != 0 && hint < nextId) {
            Item& it = item(base, hint);
            if (it.refCount > 0 && context.equal(it.value, value)) {
                it.refCount += 1;
                context.deleted(value);
                return hint;
            }
        }
        return addTrimmed(base, context, value);
    }

    // Like add, but keeps the preferred id p when it is free or holds an equal value (copies
    // between pages keep their ids where they can).
    template <typename Context>
    Result<uint16_t> addWithId(std::byte* base, Context& context, const Value& value,
                               uint16_t p) noexcept {
        if (p != 0 && p < nextId) {
            Item& it = item(base, p);
            if (it.refCount == 0) {
                if (std::optional<uint16_t> found = lookup(base, context, value)) {
                    item(base, *found).refCount += 1;
                    context.deleted(value);
                    return *found;
                }
                if (probeDistanceCounts[probeDistanceLimit - 1] != 0) {
                    return CoreError::outOfMemory;
                }
                removeFromTable(base, context, p);
                uint16_t id = insert(base, context, value, p);
                liveCount += 1;
                return id;
            }
            if (context.equal(it.value, value)) {
                it.refCount += 1;
                context.deleted(value);
                return p;
            }
        }
        return add(base, context, value);
    }

    // One more reference to a live item.
    void use(std::byte* base, uint16_t id, uint32_t count = 1) noexcept {
        item(base, id).refCount += count;
    }

    // count references fewer; the item dies when none is left.
    void release(std::byte* base, uint16_t id, uint32_t count = 1) noexcept {
        Item& it = item(base, id);
        if (it.refCount == 0) {
            return;
        }
        it.refCount = count >= it.refCount ? 0 : it.refCount - count;
        if (it.refCount == 0) {
            liveCount -= 1;
        }
    }

    // Removes item id from the table when it is there: clears it, frees its value's belongings
    // and shifts the following items back. True when it was removed.
    template <typename Context>
    bool removeFromTable(std::byte* base, Context& context, uint16_t id) noexcept {
        Item& it = item(base, id);
        uint16_t* slots = table(base);
        if (it.bucket >= tableSize || slots[it.bucket] != id) {
            return false;
        }
        uint16_t hole = it.bucket;
        probeDistanceCounts[it.probeDistance] -= 1;
        slots[hole] = 0;
        context.deleted(it.value);
        clear(it);
        for (uint16_t next = static_cast<uint16_t>((hole + 1) & tableMask);
             slots[next] != 0 && item(base, slots[next]).probeDistance > 0;
             next = static_cast<uint16_t>((next + 1) & tableMask)) {
            Item& moved = item(base, slots[next]);
            probeDistanceCounts[moved.probeDistance] -= 1;
            moved.probeDistance -= 1;
            probeDistanceCounts[moved.probeDistance] += 1;
            moved.bucket = hole;
            slots[hole] = slots[next];
            slots[next] = 0;
            hole = next;
        }
        lowerMaxProbeDistance();
        return true;
    }

private:
    // lookup with the value's hash already taken.
    template <typename Context>
    std::optional<uint16_t> lookupHashed(const std::byte* base, Context& context,
                                         const Value& value, uint64_t h) const noexcept {
        if (tableSize == 0) {
            return std::nullopt;
        }
        const uint16_t* slots = table(const_cast<std::byte*>(base));
        auto probes = static_cast<uint16_t>(maxProbeDistance + 1);
        if (probes == 0) {
            probes = 1;
        }
        for (uint16_t i = 0; i < probes; ++i) {
            uint16_t id = slots[(h + i) & tableMask];
            if (id == 0) {
                break;
            }
            const Item& it = item(base, id);
            if (it.probeDistance < i) {
                break;
            }
            if (it.probeDistance == i && it.refCount > 0 && context.equal(it.value, value)) {
                return id;
            }
        }
        return std::nullopt;
    }

    // add after the trim, hashing the value once for the lookup and the insert.
    template <typename Context>
    Result<uint16_t> addTrimmed(std::byte* base, Context& context, const Value& value) noexcept {
        const uint64_t h = context.hash(value);
        if (std::optional<uint16_t> found = lookupHashed(base, context, value, h)) {
            item(base, *found).refCount += 1;
            context.deleted(value);
            return *found;
        }
        if (probeDistanceCounts[probeDistanceLimit - 1] != 0) {
            return CoreError::outOfMemory;
        }
        if (nextId < itemsCapacity) {
            uint16_t id = insertHashed(base, context, value, nextId, h);
            liveCount += 1;
            if (id == nextId) {
                nextId += 1;
            }
            return id;
        }
        if (liveCount >= itemsCapacity * 9 / 10) {
            return CoreError::outOfMemory;
        }
        if (nextId == 1) {
            return CoreError::needsRehash;
        }
        std::optional<uint16_t> dead = findDeadId(base);
        if (!dead) {
            return CoreError::needsRehash;
        }
        removeFromTable(base, context, *dead);
        cursor = static_cast<uint16_t>(*dead + 1);
        uint16_t id = insertHashed(base, context, value, *dead, h);
        liveCount += 1;
        if (id != *dead) {
            cursor = *dead;
        }
        return id;
    }


    uint16_t* table(std::byte* base) const noexcept {
        return reinterpret_cast<uint16_t*>(base + tableOffset);
    }
    Item* items(std::byte* base) const noexcept {
        return reinterpret_cast<Item*>(base + itemsOffset);
    }

    static void clear(Item& it) noexcept {
        std::memset(static_cast<void*>(&it), 0, sizeof it);
        it.bucket = notInTable;
    }

    void lowerMaxProbeDistance() noexcept {
        while (maxProbeDistance > 0 && probeDistanceCounts[maxProbeDistance] == 0) {
            maxProbeDistance -= 1;
        }
    }

    void place(std::byte* base, uint16_t id, uint16_t bucket, uint16_t distance) noexcept {
        table(base)[bucket] = id;
        Item& it = item(base, id);
        it.bucket = bucket;
        it.probeDistance = distance;
        probeDistanceCounts[distance] += 1;
        if (distance > maxProbeDistance) {
            maxProbeDistance = distance;
        }
    }

    // Hands dead items at the end of the id range back: lowers nextId past them and removes
    // them from the table.
    template <typename Context>
    void trim(std::byte* base, Context& context) noexcept {
        while (nextId >= 2 && item(base, static_cast<uint16_t>(nextId - 1)).refCount == 0) {
            nextId -= 1;
            removeFromTable(base, context, nextId);
        }
    }

    std::optional<uint16_t> findDeadId(std::byte* base) const noexcept {
        uint16_t id = (cursor == 0 || cursor >= nextId) ? 1 : cursor;
        for (uint32_t n = 0; n + 1 < nextId; ++n) {
            if (item(base, id).refCount == 0) {
                return id;
            }
            id = static_cast<uint16_t>(id + 1);
            if (id >= nextId) {
                id = 1;
            }
        }
        return std::nullopt;
    }

    // Puts value into the table as item `offered` (not in the table) with one reference.
    // Returns its id: the offered one, or a smaller dead id whose bucket it took over.
    template <typename Context>
    uint16_t insert(std::byte* base, Context& context, const Value& value,
                    uint16_t offered) noexcept {
        return insertHashed(base, context, value, offered, context.hash(value));
    }
    template <typename Context>
    uint16_t insertHashed(std::byte* base, Context& context, const Value& value,
                          uint16_t offered, uint64_t h) noexcept {
        Item& fresh = item(base, offered);
        clear(fresh);
        fresh.value = value;
        fresh.refCount = 1;

        uint16_t* slots = table(base);
        uint16_t newId = offered;
        uint16_t carried = offered;
        uint16_t distance = 0;
        uint16_t bucket = static_cast<uint16_t>(h & tableMask);
        for (uint64_t step = 0; step < tableSize; ++step) {
            uint16_t residentId = slots[bucket];
            if (residentId == 0) {
                place(base, carried, bucket, distance);
                return newId;
            }
            Item& resident = item(base, residentId);
            if (resident.refCount == 0 && resident.probeDistance <= distance) {
                probeDistanceCounts[resident.probeDistance] -= 1;
                context.deleted(resident.value);
                clear(resident);
                place(base, carried, bucket, distance);
                lowerMaxProbeDistance();
                if (residentId < newId) {
                    // The new value takes the smaller id.
                    Item& moved = item(base, residentId);
                    std::memcpy(static_cast<void*>(&moved), &item(base, newId), sizeof moved);
                    slots[moved.bucket] = residentId;
                    clear(item(base, newId));
                    newId = residentId;
                }
                return newId;
            }
            if (resident.refCount > 0 &&
                (resident.probeDistance < distance ||
                 (resident.probeDistance == distance &&
                  resident.refCount < item(base, carried).refCount))) {
                uint16_t evictedDistance = resident.probeDistance;
                probeDistanceCounts[evictedDistance] -= 1;
                resident.bucket = notInTable;
                place(base, carried, bucket, distance);
                carried = residentId;
                distance = evictedDistance;
            }
            distance += 1;
            bucket = static_cast<uint16_t>((bucket + 1) & tableMask);
        }
        return newId;  // not reached: the table always has an empty bucket
    }
};

}  // namespace zaririrovi
