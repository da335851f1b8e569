#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "base/CoreError.h"

namespace zaririrovi {

// One item of a page's reference-counted set: the value, padded to the item's size. Its
// reference count lies apart, in the set's array of counts (one u32 per id): a count of 0 marks
// a dead item: lookups never return it, but it stays in the table (still owning what its value
// owns) until it is reused or trimmed. Where the item sits in the table is kept in the table
// alone, so probing and Robin Hood moves never touch items. The counts are apart because a
// reference taken or dropped reads the count alone: colour-dense output does that for nearly
// every cell at ids all over the set, whose counts take a quarter of the bytes of their values.
template <size_t Bytes>
struct ItemPadding {
    std::byte bytes[Bytes];
};
template <>
struct ItemPadding<0> {};

template <typename Value, size_t ItemSize>
struct SetItem {
    Value value;
    [[no_unique_address]] ItemPadding<ItemSize - sizeof(Value)> unused;
};

// One bucket of a set's table, 32 bits: 0 when empty, else the item's id (bits 0-15), its probe
// distance (bits 16-21), whether the item is dead (bit 22) and the top 9 bits of its value's
// hash (bits 23-31). A lookup compares distance, liveness and fingerprint in one step and reads
// an item only when all three match.
struct SetBucket {
    static constexpr unsigned distanceShift = 16;
    static constexpr uint32_t distanceMask = 0x3Fu << distanceShift;
    static constexpr uint32_t deadBit = 1u << 22;
    static constexpr unsigned fingerprintShift = 23;
    static constexpr uint32_t fingerprintMask = ~uint32_t{0} << fingerprintShift;

    static constexpr uint32_t fingerprint(uint64_t hash) noexcept {
        return static_cast<uint32_t>(hash >> (64 - (32 - fingerprintShift))) << fingerprintShift;
    }
    static constexpr uint16_t id(uint32_t bucket) noexcept { return static_cast<uint16_t>(bucket); }
    static constexpr unsigned distance(uint32_t bucket) noexcept {
        return (bucket & distanceMask) >> distanceShift;
    }
    static constexpr bool dead(uint32_t bucket) noexcept { return (bucket & deadBit) != 0; }
    static constexpr uint32_t withDistance(uint32_t bucket, unsigned distance) noexcept {
        return (bucket & ~distanceMask) | (static_cast<uint32_t>(distance) << distanceShift);
    }
    static constexpr uint32_t withId(uint32_t bucket, uint16_t id) noexcept {
        return (bucket & ~uint32_t{0xFFFF}) | id;
    }
    // What a bucket holds when it is the live item looked for at probe distance i.
    static constexpr uint32_t liveAt(unsigned distance, uint32_t fingerprint) noexcept {
        return fingerprint | (static_cast<uint32_t>(distance) << distanceShift);
    }
    static constexpr uint32_t liveMatchMask = fingerprintMask | deadBit | distanceMask;
};

// A set of values inside a page with reference-counted 16-bit ids (0 is never an id), found by
// Robin Hood hashing. In the page: the table (SetBucket words), the items array indexed by id
// and the counts array indexed by id (u32: wider than the 16 bits a standard page would need, as
// a wide page can hold more than 65,535 cells sharing one style). The state lives in the page
// header; every call that may look into the table is given the memory base and a context that
// hashes and compares values and frees what a removed value owns:
//   uint64_t hash(const Value&); bool equal(const Value&, const Value&); void deleted(const Value&);
// Invariants: every live item is in the table, its bucket's dead bit clear; a dead item is in the
// table with its dead bit set, or out of it and zeroed; each id is in at most one bucket, on the
// probe path of its value's hash; probeDistanceCounts counts the buckets in use by distance.
// A set may also have a direct index (u16 ids by slot) for the values its context numbers
//   uint32_t directSlot(const Value&);  // 1 .. directSlots - 1 for one value each, else 0
// Such a value never takes a bucket: its slot names its item while the item is live, and the
// item leaves the index (cleared) when it dies, so a slot alone tells whether the value is there.
template <typename Value, size_t ItemSize>
struct RefCountedSet {
    using Item = SetItem<Value, ItemSize>;
    static_assert(sizeof(Item) == ItemSize);
    static_assert(std::is_trivially_copyable_v<Value>);

    static constexpr unsigned probeDistanceLimit = 32;
    static constexpr uint64_t bucketSize = sizeof(uint32_t);

    uint64_t liveCount = 0;
    uint64_t itemsCapacity = 0;
    uint64_t tableSize = 0;
    uint32_t tableMask = 0;
    uint32_t tableOffset = 0;
    uint32_t itemsOffset = 0;
    uint16_t maxProbeDistance = 0;
    uint16_t probeDistanceCounts[probeDistanceLimit] = {};
    uint16_t nextId = 1;  // ids below it have been handed out
    uint16_t cursor = 1;  // where the search for a dead id starts
    uint32_t directOffset = 0;
    uint32_t directSlots = 0;  // 0: no direct index
    uint32_t countsOffset = 0;

    // Ids handed out are 1 .. itemsCapacity - 1.
    static RefCountedSet make(uint32_t tableOffset, uint32_t itemsOffset, uint32_t countsOffset,
                              uint64_t tableSize, uint64_t itemsCapacity) noexcept {
        RefCountedSet set;
        set.tableOffset = tableOffset;
        set.itemsOffset = itemsOffset;
        set.countsOffset = countsOffset;
        set.tableSize = tableSize;
        set.itemsCapacity = itemsCapacity;
        set.tableMask = static_cast<uint32_t>(tableSize == 0 ? 0 : tableSize - 1);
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
        return counts(const_cast<std::byte*>(base))[id];
    }

    // The id of a live item equal to value.
    template <typename Context>
    std::optional<uint16_t> lookup(const std::byte* base, Context& context,
                                   const Value& value) const noexcept {
        const uint16_t found = probe(base, context, value).found;
        return found != 0 ? std::optional<uint16_t>(found) : std::nullopt;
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
            uint32_t& count = counts(base)[hint];
            if (count > 0 && context.equal(item(base, hint).value, value)) {
                count += 1;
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
            if (counts(base)[p] == 0) {
                if (const uint16_t found = probe(base, context, value).found; found != 0) {
                    counts(base)[found] += 1;
                    context.deleted(value);
                    return found;
                }
                if (probeDistanceCounts[probeDistanceLimit - 1] != 0) {
                    return CoreError::outOfMemory;
                }
                removeFromTable(base, context, p);
                uint16_t id = insertAt(base, context, value, p, probe(base, context, value));
                liveCount += 1;
                return id;
            }
            if (context.equal(it.value, value)) {
                counts(base)[p] += 1;
                context.deleted(value);
                return p;
            }
        }
        return add(base, context, value);
    }

    // The value's slot in the direct index (where it is found with one read, no probe); 0 when
    // the set has none or the context gives the value none.
    template <typename Context>
    uint32_t directSlot(const Context& context, const Value& value) const noexcept {
        return directSlotOf(context, value);
    }

    // add for a value of the direct index, given its slot (directSlot's answer, not 0): the
    // slot's live item takes the reference, else the value becomes the item of the next id.
    // What that does not cover (no id left at the end of the range) goes add's way.
    template <typename Context>
    Result<uint16_t> addDirect(std::byte* base, Context& context, const Value& value,
                               uint32_t slot) noexcept {
        trim(base, context);
        uint16_t& entry = directIndex(base)[slot];
        if (entry != 0) {
            counts(base)[entry] += 1;
            context.deleted(value);
            return entry;
        }
        if (nextId >= itemsCapacity || probeDistanceCounts[probeDistanceLimit - 1] != 0) {
            return addTrimmed(base, context, value);
        }
        const uint16_t id = nextId;
        clear(base, id);
        item(base, id).value = value;
        counts(base)[id] = 1;
        entry = id;
        nextId += 1;
        liveCount += 1;
        return id;
    }

    // Whether addDirect for `slot` takes its short way, whatever releases come first: the slot
    // names a live item (a release of another value leaves it there), or an id is left at the
    // end of the range and the table's longest probe distance is free (releases and the trim
    // only lower the one and empty the other).
    bool addsDirectly(const std::byte* base, uint32_t slot) const noexcept {
        return directIndex(const_cast<std::byte*>(base))[slot] != 0 ||
               (nextId < itemsCapacity && probeDistanceCounts[probeDistanceLimit - 1] == 0);
    }

    // Whether any bucket of the table is in use (live or dead); a table without one is all zero.
    bool tableInUse() const noexcept {
        for (const uint16_t count : probeDistanceCounts) {
            if (count != 0) {
                return true;
            }
        }
        return false;
    }

    // One more reference to a live item (a dead item is never revived: add a fresh one).
    void use(std::byte* base, uint16_t id, uint32_t count = 1) noexcept {
        counts(base)[id] += count;
    }

    // count references fewer; the item dies when none is left (its bucket is marked dead).
    // Inline while references remain: a cursor that changes style for every cell drops one of
    // the references its last cell still holds.
    template <typename Context>
    void release(std::byte* base, Context& context, uint16_t id, uint32_t count = 1) noexcept {
        uint32_t& references = counts(base)[id];
        if (references > count) [[likely]] {
            references -= count;
            return;
        }
        if (references != 0) {
            releaseLast(base, context, id);
        }
    }

    // The bucket that names item id, when the item is in the table.
    template <typename Context>
    std::optional<uint32_t> bucketOf(const std::byte* base, Context& context,
                                     uint16_t id) const noexcept {
        if (tableSize == 0 || id == 0 || id >= itemsCapacity ||
            directSlotOf(context, item(base, id).value) != 0) {
            return std::nullopt;
        }
        const uint32_t* slots = table(const_cast<std::byte*>(base));
        const uint64_t h = context.hash(item(base, id).value);
        for (unsigned i = 0; i <= maxProbeDistance; ++i) {
            const auto at = static_cast<uint32_t>((h + i) & tableMask);
            const uint32_t bucket = slots[at];
            if (bucket == 0) {
                break;
            }
            if (SetBucket::id(bucket) == id) {
                return at;
            }
        }
        return std::nullopt;
    }

    // Removes item id from the table when it is there: clears it, frees its value's belongings
    // and shifts the following buckets back. True when it was removed.
    template <typename Context>
    bool removeFromTable(std::byte* base, Context& context, uint16_t id) noexcept {
        if (id != 0 && id < itemsCapacity) {
            if (const uint32_t slot = directSlotOf(context, item(base, id).value); slot != 0) {
                return removeFromDirectIndex(base, context, id, slot);
            }
        }
        const std::optional<uint32_t> at = bucketOf(base, context, id);
        if (!at) {
            return false;
        }
        uint32_t* slots = table(base);
        uint32_t hole = *at;
        probeDistanceCounts[SetBucket::distance(slots[hole])] -= 1;
        slots[hole] = 0;
        context.deleted(item(base, id).value);
        clear(base, id);
        for (uint32_t next = (hole + 1) & tableMask;
             slots[next] != 0 && SetBucket::distance(slots[next]) > 0;
             next = (next + 1) & tableMask) {
            const unsigned distance = SetBucket::distance(slots[next]);
            probeDistanceCounts[distance] -= 1;
            probeDistanceCounts[distance - 1] += 1;
            slots[hole] = SetBucket::withDistance(slots[next], distance - 1);
            slots[next] = 0;
            hole = next;
        }
        lowerMaxProbeDistance();
        return true;
    }

    // Whether the table agrees with the items: every bucket names an item below nextId, on its
    // hash's path at its distance, dead exactly when the item is; every live item has a bucket;
    // the distance counters and the maximum match the buckets.
    template <typename Context>
    bool tableMatchesItems(const std::byte* base, Context& context) const noexcept {
        const uint32_t* slots = table(const_cast<std::byte*>(base));
        uint64_t perDistance[probeDistanceLimit] = {};
        uint64_t liveBuckets = 0;
        unsigned maxSeen = 0;
        for (uint64_t at = 0; at < tableSize; ++at) {
            const uint32_t bucket = slots[at];
            if (bucket == 0) {
                continue;
            }
            const uint16_t id = SetBucket::id(bucket);
            const unsigned distance = SetBucket::distance(bucket);
            if (id == 0 || id >= nextId || distance >= probeDistanceLimit) {
                return false;
            }
            const Item& it = item(base, id);
            const uint64_t h = context.hash(it.value);
            if (directSlotOf(context, it.value) != 0 || ((h + distance) & tableMask) != at ||
                (bucket & SetBucket::fingerprintMask) != SetBucket::fingerprint(h) ||
                SetBucket::dead(bucket) != (refCount(base, id) == 0)) {
                return false;
            }
            perDistance[distance] += 1;
            liveBuckets += refCount(base, id) != 0;
            maxSeen = distance > maxSeen ? distance : maxSeen;
        }
        uint64_t liveItems = 0;
        uint64_t liveIndexed = 0;
        const uint16_t* index = directIndex(const_cast<std::byte*>(base));
        for (uint16_t id = 1; id < nextId; ++id) {
            const Item& it = item(base, id);
            liveItems += refCount(base, id) != 0;
            if (const uint32_t slot = directSlotOf(context, it.value); slot != 0) {
                if (index[slot] != id || refCount(base, id) == 0) {
                    return false;
                }
                liveIndexed += 1;
            }
        }
        for (uint32_t slot = 1; slot < directSlots; ++slot) {
            const uint16_t id = index[slot];
            if (id != 0 && (id >= nextId || refCount(base, id) == 0 ||
                            directSlotOf(context, item(base, id).value) != slot)) {
                return false;
            }
        }
        for (unsigned d = 0; d < probeDistanceLimit; ++d) {
            if (perDistance[d] != probeDistanceCounts[d]) {
                return false;
            }
        }
        return liveBuckets + liveIndexed == liveItems && maxSeen == maxProbeDistance;
    }

private:
    // Where a value (hash h) is or would go: the live equal item when there is one, else the
    // bucket an insert takes (the first empty one on the path, the first holding an item
    // nearer its home, or a dead item of the same home before it) and the distance it takes
    // there. Only a bucket whose distance, liveness and fingerprint match sends the probe to an
    // item.
    // A value with a direct slot is looked for there alone: the slot names its live item or none.
    struct Probe {
        uint16_t found = 0;  // the live equal item's id, 0 when there is none
        uint32_t at = 0;
        uint16_t distance = 0;
        uint32_t directSlot = 0;
        uint64_t hash = 0;
    };
    template <typename Context>
    Probe probe(const std::byte* base, Context& context, const Value& value) const noexcept {
        if (const uint32_t slot = directSlotOf(context, value); slot != 0) {
            return Probe{directIndex(const_cast<std::byte*>(base))[slot], 0, 0, slot};
        }
        if (tableSize == 0) {
            return {};
        }
        const uint64_t h = context.hash(value);
        const uint32_t* slots = table(const_cast<std::byte*>(base));
        const uint32_t fingerprint = SetBucket::fingerprint(h);
        constexpr unsigned none = ~0u;
        unsigned deadOfSameHome = none;
        // Every bucket past the largest distance in use ends the walk.
        for (unsigned i = 0;; ++i) {
            const uint32_t bucket = slots[(h + i) & tableMask];
            if (bucket == 0 || SetBucket::distance(bucket) < i) {
                const unsigned distance = deadOfSameHome != none ? deadOfSameHome : i;
                return Probe{0, static_cast<uint32_t>((h + distance) & tableMask),
                             static_cast<uint16_t>(distance), 0, h};
            }
            if ((bucket & SetBucket::liveMatchMask) == SetBucket::liveAt(i, fingerprint)) {
                const uint16_t id = SetBucket::id(bucket);
                if (context.equal(item(base, id).value, value)) {
                    return Probe{id};
                }
            } else if (deadOfSameHome == none && SetBucket::dead(bucket) &&
                       SetBucket::distance(bucket) == i) {
                deadOfSameHome = i;
            }
        }
    }

    // add after the trim, hashing the value once for the lookup and the insert.
    template <typename Context>
    Result<uint16_t> addTrimmed(std::byte* base, Context& context, const Value& value) noexcept {
        const Probe where = probe(base, context, value);
        if (where.found != 0) {
            counts(base)[where.found] += 1;
            context.deleted(value);
            return where.found;
        }
        if (probeDistanceCounts[probeDistanceLimit - 1] != 0) {
            return CoreError::outOfMemory;
        }
        if (nextId < itemsCapacity) {
            uint16_t id = insertAt(base, context, value, nextId, where);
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
        uint16_t id = insertAt(base, context, value, *dead, probe(base, context, value));
        liveCount += 1;
        if (id != *dead) {
            cursor = *dead;
        }
        return id;
    }

    uint32_t* table(std::byte* base) const noexcept {
        return reinterpret_cast<uint32_t*>(base + tableOffset);
    }
    Item* items(std::byte* base) const noexcept {
        return reinterpret_cast<Item*>(base + itemsOffset);
    }
    uint32_t* counts(std::byte* base) const noexcept {
        return reinterpret_cast<uint32_t*>(base + countsOffset);
    }
    uint16_t* directIndex(std::byte* base) const noexcept {
        return reinterpret_cast<uint16_t*>(base + directOffset);
    }

    // The value's slot in the direct index; 0 when the set has none or the context gives the
    // value none.
    template <typename Context>
    uint32_t directSlotOf(const Context& context, const Value& value) const noexcept {
        if constexpr (requires { context.directSlot(value); }) {
            if (directSlots != 0) {
                const uint32_t slot = context.directSlot(value);
                return slot < directSlots ? slot : 0;
            }
        }
        return 0;
    }

    // release of an item's last references: it dies.
    template <typename Context>
    [[gnu::noinline]] void releaseLast(std::byte* base, Context& context, uint16_t id) noexcept {
        counts(base)[id] = 0;
        liveCount -= 1;
        if (const uint32_t slot = directSlotOf(context, item(base, id).value); slot != 0) {
            removeFromDirectIndex(base, context, id, slot);
        } else if (std::optional<uint32_t> at = bucketOf(base, context, id)) {
            table(base)[*at] |= SetBucket::deadBit;
        }
    }

    // removeFromTable for an item of the direct index (at slot).
    template <typename Context>
    bool removeFromDirectIndex(std::byte* base, Context& context, uint16_t id,
                               uint32_t slot) noexcept {
        uint16_t& entry = directIndex(base)[slot];
        if (entry != id) {
            return false;
        }
        entry = 0;
        context.deleted(item(base, id).value);
        clear(base, id);
        return true;
    }

    // Takes a dead item out of the way of a new one (an item it leaves the table or the index
    // for): its belongings are freed and it is cleared. When its id is smaller than the new
    // item's (`offered`, already written), the new item moves to it; returns the new item's id.
    template <typename Context>
    uint16_t replaceDead(std::byte* base, Context& context, uint16_t deadId,
                         uint16_t offered) noexcept {
        context.deleted(item(base, deadId).value);
        clear(base, deadId);
        if (deadId >= offered) {
            return offered;
        }
        std::memcpy(static_cast<void*>(&item(base, deadId)), &item(base, offered), sizeof(Item));
        counts(base)[deadId] = counts(base)[offered];
        clear(base, offered);
        return deadId;
    }

    void clear(std::byte* base, uint16_t id) const noexcept {
        std::memset(static_cast<void*>(&item(base, id)), 0, sizeof(Item));
        counts(base)[id] = 0;
    }

    void lowerMaxProbeDistance() noexcept {
        while (maxProbeDistance > 0 && probeDistanceCounts[maxProbeDistance] == 0) {
            maxProbeDistance -= 1;
        }
    }

    void place(uint32_t* slots, uint32_t at, uint32_t bucket) noexcept {
        slots[at] = bucket;
        const unsigned distance = SetBucket::distance(bucket);
        probeDistanceCounts[distance] += 1;
        if (distance > maxProbeDistance) {
            maxProbeDistance = static_cast<uint16_t>(distance);
        }
    }

    // Hands dead items at the end of the id range back: lowers nextId past them and removes
    // them from the table.
    template <typename Context>
    void trim(std::byte* base, Context& context) noexcept {
        while (nextId >= 2 && counts(base)[nextId - 1] == 0) {
            nextId -= 1;
            removeFromTable(base, context, nextId);
        }
    }

    std::optional<uint16_t> findDeadId(std::byte* base) const noexcept {
        uint16_t id = (cursor == 0 || cursor >= nextId) ? 1 : cursor;
        for (uint32_t n = 0; n + 1 < nextId; ++n) {
            if (counts(base)[id] == 0) {
                return id;
            }
            id = static_cast<uint16_t>(id + 1);
            if (id >= nextId) {
                id = 1;
            }
        }
        return std::nullopt;
    }

    // Puts value (hash h) into the table as item `offered` (not in the table) with one
    // reference, at the bucket a probe that did not find it chose. Robin Hood by shifting: the
    // buckets from there up to the first empty or dead one move one place on (farther from
    // their homes), so buckets stay ordered by home and only buckets move, never items. A dead
    // item whose bucket is taken leaves the table. Returns the new item's id: the offered one,
    // or that dead item's when it is smaller.
    // A value with a direct slot takes that slot instead (empty: no live item holds it).
    template <typename Context>
    uint16_t insertAt(std::byte* base, Context& context, const Value& value, uint16_t offered,
                      const Probe& where) noexcept {
        clear(base, offered);
        item(base, offered).value = value;
        counts(base)[offered] = 1;
        if (where.directSlot != 0) {
            directIndex(base)[where.directSlot] = offered;
            return offered;
        }
        const uint64_t h = where.hash;

        uint32_t* slots = table(base);
        const uint32_t at = where.at;
        uint32_t end = at;
        for (uint64_t step = 0; step < tableSize; ++step) {
            const uint32_t resident = slots[end];
            if (resident == 0 || SetBucket::dead(resident)) {
                break;
            }
            end = (end + 1) & tableMask;
        }
        uint16_t id = offered;
        if (const uint32_t resident = slots[end]; resident != 0) {
            probeDistanceCounts[SetBucket::distance(resident)] -= 1;
            id = replaceDead(base, context, SetBucket::id(resident), offered);
        }
        for (uint32_t to = end; to != at;) {
            const uint32_t from = (to - 1) & tableMask;
            const unsigned distance = SetBucket::distance(slots[from]);
            probeDistanceCounts[distance] -= 1;
            place(slots, to, SetBucket::withDistance(slots[from], distance + 1));
            to = from;
        }
        place(slots, at, SetBucket::liveAt(where.distance, SetBucket::fingerprint(h)) | id);
        lowerMaxProbeDistance();
        return id;
    }
};

}  // namespace zaririrovi
