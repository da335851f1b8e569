/*
 * Builds, moves and edits the bitmap of tab stops. create sizes the storage for one width and
 * fills in the default stops; set and unset then change single bits within that width. The extra
 * bytes have one owner at a time: the moves hand them over and release frees them.
 */
#include "terminal/Tabstops.h"

#include <cstring>
#include <utility>

namespace zaririrovi {

Tabstops::~Tabstops() {
    release();
}

// The source is left with no columns and a zero extraLength_, so its destructor frees nothing.
Tabstops::Tabstops(Tabstops&& other) noexcept
    : allocator_(std::exchange(other.allocator_, nullptr)),
      extra_(std::exchange(other.extra_, nullptr)),
      extraLength_(std::exchange(other.extraLength_, 0)),
      columns_(std::exchange(other.columns_, 0)),
      inline_(std::exchange(other.inline_, {})) {}

Tabstops& Tabstops::operator=(Tabstops&& other) noexcept {
    if (this != &other) {
        release();
        allocator_ = std::exchange(other.allocator_, nullptr);
        extra_ = std::exchange(other.extra_, nullptr);
        extraLength_ = std::exchange(other.extraLength_, 0);
        columns_ = std::exchange(other.columns_, 0);
        inline_ = std::exchange(other.inline_, {});
    }
    return *this;
}

void Tabstops::release() noexcept {
    if (extraLength_ != 0) {
        allocator_->deallocate(extra_, extraLength_, 1);
    }
    extra_ = nullptr;
    extraLength_ = 0;
}

Result<Tabstops> Tabstops::create(Allocator& allocator, uint16_t columns) noexcept {
    Tabstops stops;
    stops.allocator_ = &allocator;
    stops.columns_ = columns;
    if (columns > inlineColumns) {
        // Rounds up to whole bytes: 600 columns leave 88 past the inline part, and (88 + 7) / 8
        // gives 11.
        const size_t length = (columns - inlineColumns + 7) / 8;
        void* memory = allocator.allocate(length, 1);
        if (memory == nullptr) {
            return CoreError::outOfMemory;
        }
        stops.extra_ = static_cast<uint8_t*>(memory);
        stops.extraLength_ = length;
    }
    stops.resetToDefault();
    return stops;
}

bool Tabstops::isSet(size_t column) const noexcept {
    if (column >= columns_) return false;
    return (byteAt(column / 8) >> (column % 8) & 1) != 0;
}

void Tabstops::set(size_t column) noexcept {
    // Keeps bits past the width clear; nextStop scans whole bytes and would otherwise report a
    // column outside the terminal.
    if (column >= columns_) return;
    byteAt(column / 8) |= static_cast<uint8_t>(1u << (column % 8));
}

void Tabstops::unset(size_t column) noexcept {
    if (column >= columns_) return;
    byteAt(column / 8) &= static_cast<uint8_t>(~(1u << (column % 8)));
}

void Tabstops::clearAll() noexcept {
    inline_.fill(0);
    if (extraLength_ != 0) {
        std::memset(extra_, 0, extraLength_);
    }
}

void Tabstops::resetToDefault() noexcept {
    clearAll();
    // With 81 columns the last stop is 72: column 80 is the last one, and 80 + 1 is not below 81.
    for (size_t column = interval; column + 1 < columns_; column += interval) {
        set(column);
    }
}

}  // namespace zaririrovi
