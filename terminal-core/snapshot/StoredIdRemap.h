#pragma once

#include <cstdint>
#include <utility>

#include "base/Allocator.h"

namespace zaririrovi {

// The remap of one kind of stored id (styles or hyperlinks) while one page payload is decoded:
// stored id to page id, and which stored ids were seen (the first record of an id wins). Taken
// from the allocator only when a record has records of that kind; a caller decoding many pages
// keeps it from one page to the next, cleared by reset().
class StoredIdRemap final {
public:
    static constexpr uint32_t idCount = 65536;

    explicit StoredIdRemap(Allocator& allocator) noexcept : allocator_(&allocator) {}
    ~StoredIdRemap() { free(); }
    StoredIdRemap(StoredIdRemap&& other) noexcept
        : allocator_(other.allocator_), tables_(std::exchange(other.tables_, nullptr)) {}
    StoredIdRemap& operator=(StoredIdRemap&& other) noexcept;
    StoredIdRemap(const StoredIdRemap&) = delete;
    StoredIdRemap& operator=(const StoredIdRemap&) = delete;

    // Every id unmapped; false when the tables cannot be allocated.
    bool allocate() noexcept;
    // Unmaps every id mapped so far, keeping the tables: as many steps as ids were seen.
    void reset() noexcept;
    void free() noexcept;
    // The page ids, or null when no table was allocated (every id maps to 0).
    const uint16_t* table() const noexcept { return tables_ == nullptr ? nullptr : tables_->ids; }

    bool seen(uint16_t id) const noexcept {
        return (tables_->seen[id / 64] >> (id % 64) & 1) != 0;
    }
    void map(uint16_t id, uint16_t pageId) noexcept {
        tables_->ids[id] = pageId;
        tables_->seen[id / 64] |= uint64_t{1} << (id % 64);
    }
    // The first id from 1 on that is not mapped to itself (1 without a table).
    uint32_t identityBelow() const noexcept {
        if (tables_ == nullptr) return 1;
        uint32_t id = 1;
        while (id < idCount && seen(static_cast<uint16_t>(id)) && tables_->ids[id] == id) ++id;
        return id;
    }
    // Calls release(pageId) for every seen id with a non-zero page id.
    template <typename Release>
    void forEachMapped(Release&& release) const {
        if (tables_ == nullptr) return;
        for (uint32_t word = 0; word < idCount / 64; ++word) {
            for (uint64_t bits = tables_->seen[word]; bits != 0; bits &= bits - 1) {
                const uint32_t id = word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
                if (tables_->ids[id] != 0) release(tables_->ids[id]);
            }
        }
    }

private:
    struct Tables {
        uint16_t ids[idCount];
        uint64_t seen[idCount / 64];
    };

    Allocator* allocator_;
    Tables* tables_ = nullptr;
};

}  // namespace zaririrovi
