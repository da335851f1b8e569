/*
 * The set of seen ids doubles as the list of entries to clear, so one zeroed allocation can serve
 * page after page; allocate() must succeed before seen() or map() is called, because those two use
 * the tables without testing the pointer.
 */
#include "snapshot/StoredIdRemap.h"

#include <cstring>

namespace zaririrovi {

StoredIdRemap& StoredIdRemap::operator=(StoredIdRemap&& other) noexcept {
    if (this != &other) {
        free();
        // The old tables have gone back to the allocator they came from, so only now may
        // allocator_ change.
        allocator_ = other.allocator_;
        tables_ = std::exchange(other.tables_, nullptr);
    }
    return *this;
}

void StoredIdRemap::free() noexcept {
    if (tables_ != nullptr) {
        allocator_->deallocate(tables_, sizeof(Tables), alignof(Tables));
    }
    tables_ = nullptr;
}

bool StoredIdRemap::allocate() noexcept {
    if (tables_ != nullptr) return true;
    tables_ = static_cast<Tables*>(allocator_->allocate(sizeof(Tables), alignof(Tables)));
    if (tables_ == nullptr) {
        return false;
    }
    std::memset(static_cast<void*>(tables_), 0, sizeof(Tables));
    return true;
}

void StoredIdRemap::reset() noexcept {
    if (tables_ == nullptr) return;
    for (uint32_t word = 0; word < idCount / 64; ++word) {
        // Each step drops the lowest set bit: bits 0b1010 in word 2 clear ids 129 and 131.
        for (uint64_t bits = tables_->seen[word]; bits != 0; bits &= bits - 1) {
            tables_->ids[word * 64 + static_cast<uint32_t>(__builtin_ctzll(bits))] = 0;
        }
        tables_->seen[word] = 0;
    }
}

}  // namespace zaririrovi
