/*
 * Keeps passwords with their read and write rights in an array whose first count_ entries are in
 * use. Each entry owns a copy of its password, which goes back to allocator_ with its length when
 * the entry leaves. Lookups go through find, where a result equal to count_ means not found.
 */
#include "stream/ClipboardGrants.h"

#include <cstring>

namespace zaririrovi {

ClipboardGrants::~ClipboardGrants() {
    for (size_t i = 0; i < count_; ++i) {
        allocator_.deallocateArray(grants_[i].password, grants_[i].length);
    }
}

size_t ClipboardGrants::find(std::string_view password) const noexcept {
    for (size_t i = 0; i < count_; ++i) {
        if (grants_[i].view() == password) return i;
    }
    return count_;
}

// The last grant moves into the freed place.
void ClipboardGrants::remove(size_t index) noexcept {
    allocator_.deallocateArray(grants_[index].password, grants_[index].length);
    grants_[index] = grants_[count_ - 1];
    grants_[count_ - 1] = Grant{};
    --count_;
}

Status ClipboardGrants::record(std::string_view password, ClipboardRight right,
                               bool oneShot) noexcept {
    if (password.empty() || password.size() > maxPassword) return Status::success();
    size_t index = find(password);
    if (index < count_) {
        // A lasting grant stays lasting, and one lasting record turns a one-shot entry into a
        // lasting one for both rights.
        grants_[index].oneShot = grants_[index].oneShot && oneShot;
    } else {
        // Copied before an entry is dropped, so a failed allocation leaves the grants as they
        // were.
        char* copy = allocator_.allocateArray<char>(password.size());
        if (copy == nullptr) return CoreError::outOfMemory;
        std::memcpy(copy, password.data(), password.size());
        if (count_ == maxGrants) {
            // The oldest goes: keep the order of the rest.
            allocator_.deallocateArray(grants_[0].password, grants_[0].length);
            for (size_t i = 1; i < count_; ++i) grants_[i - 1] = grants_[i];
            --count_;
        }
        index = count_++;
        grants_[index] = Grant{copy, password.size(), false, false, oneShot};
    }
    (right == ClipboardRight::read ? grants_[index].read : grants_[index].write) = true;
    return Status::success();
}

bool ClipboardGrants::take(std::string_view password, ClipboardRight right) noexcept {
    const size_t index = find(password);
    if (index == count_) return false;
    const bool granted = right == ClipboardRight::read ? grants_[index].read : grants_[index].write;
    // Removal does not depend on granted: asking for write with a one-shot read grant returns
    // false and still uses it up.
    if (grants_[index].oneShot) remove(index);
    return granted;
}

void ClipboardGrants::dropOneShot(std::string_view password) noexcept {
    const size_t index = find(password);
    if (index < count_ && grants_[index].oneShot) remove(index);
}

}  // namespace zaririrovi
