/*
 * Keeps a colour table that programs edit in step with a default table the host can replace.
 * defaults_ points either at the shared built-in palette or at the heap copy in owned_, and
 * freeOwned moves it back to the built-in one when that copy goes. Program edits write current_
 * and its changed_ bit together, so a later change of defaults can tell which entries to refresh.
 */
#include "terminal/DynamicPalette.h"

#include <utility>

namespace zaririrovi {

DynamicPalette::~DynamicPalette() {
    freeOwned();
}

// The source ends up on the built-in table with owned_ null, so its destructor frees nothing and
// it can be used again.
DynamicPalette::DynamicPalette(DynamicPalette&& other) noexcept
    : defaults_(std::exchange(other.defaults_, &builtinPalette)),
      owned_(std::exchange(other.owned_, nullptr)),
      ownedAllocator_(std::exchange(other.ownedAllocator_, nullptr)),
      changed_(std::exchange(other.changed_, {})),
      current_(std::exchange(other.current_, builtinPalette)) {}

DynamicPalette& DynamicPalette::operator=(DynamicPalette&& other) noexcept {
    if (this != &other) {
        freeOwned();
        defaults_ = std::exchange(other.defaults_, &builtinPalette);
        owned_ = std::exchange(other.owned_, nullptr);
        ownedAllocator_ = std::exchange(other.ownedAllocator_, nullptr);
        changed_ = std::exchange(other.changed_, {});
        current_ = std::exchange(other.current_, builtinPalette);
    }
    return *this;
}

void DynamicPalette::freeOwned() noexcept {
    if (owned_ != nullptr) {
        // The copy goes back to the allocator that made it, which need not be the one passed to a
        // later changeDefault.
        ownedAllocator_->deallocateArray(owned_, 1);
    }
    owned_ = nullptr;
    ownedAllocator_ = nullptr;
    defaults_ = &builtinPalette;
}

Status DynamicPalette::changeDefault(Allocator& allocator, const Palette& table) noexcept {
    if (table == builtinPalette) {
        freeOwned();
    } else {
        if (owned_ == nullptr) {
            // Allocation comes before any member is written, so the failure return has nothing to
            // undo.
            Palette* copy = allocator.allocateArray<Palette>(1);
            if (copy == nullptr) {
                return CoreError::outOfMemory;
            }
            owned_ = copy;
            ownedAllocator_ = &allocator;
        }
        // The caller may pass the result of defaults(), which can be this very copy.
        if (owned_ != &table) {
            *owned_ = table;
        }
        defaults_ = owned_;
    }
    for (size_t i = 0; i < current_.size(); ++i) {
        if (!changed_.test(i)) {
            current_[i] = (*defaults_)[i];
        }
    }
    return Status::success();
}

void DynamicPalette::set(uint8_t index, ColorRgb color) noexcept {
    current_[index] = color;
    changed_.set(index);
}

void DynamicPalette::reset(uint8_t index) noexcept {
    current_[index] = (*defaults_)[index];
    changed_.reset(index);
}

bool DynamicPalette::resetChanged() noexcept {
    if (changed_.none()) return false;
    for (size_t i = 0; i < current_.size(); ++i) {
        if (changed_.test(i)) {
            current_[i] = (*defaults_)[i];
        }
    }
    changed_.reset();
    return true;
}

void DynamicPalette::restoreDefaults() noexcept {
    current_ = *defaults_;
    changed_.reset();
}

}  // namespace zaririrovi
