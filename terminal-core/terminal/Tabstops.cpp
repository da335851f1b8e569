#include "terminal/Tabstops.h"

#include <bit>
#include <cstring>
#include <utility>

namespace zaririrovi {

Tabstops::~Tabstops() {
    release();
}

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
    for (size_t column = interval; column + 1 < columns_; column += interval) {
        set(column);
    }
}

std::optional<uint16_t> Tabstops::nextStop(size_t column) const noexcept {
    size_t from = column + 1;
    if (from >= columns_) return std::nullopt;
    // The first byte is masked to the columns from `from` on; bits past the width are never set.
    uint8_t bits = static_cast<uint8_t>(byteAt(from / 8) & (0xFFu << (from % 8)));
    for (size_t index = from / 8;;) {
        if (bits != 0) {
            return static_cast<uint16_t>(index * 8 + static_cast<size_t>(std::countr_zero(bits)));
        }
        if (++index >= byteCount()) return std::nullopt;
        bits = byteAt(index);
    }
}

std::optional<uint16_t> Tabstops::previousStop(size_t column) const noexcept {
    if (column == 0 || columns_ == 0) return std::nullopt;
    const size_t last = (column <= columns_ ? column : columns_) - 1;
    uint8_t bits = static_cast<uint8_t>(byteAt(last / 8) & (0xFFu >> (7 - last % 8)));
    for (size_t index = last / 8;;) {
        if (bits != 0) {
            return static_cast<uint16_t>(index * 8 + 7 -
                                         static_cast<size_t>(std::countl_zero(bits)));
        }
        if (index == 0) return std::nullopt;
        bits = byteAt(--index);
    }
}

}  // namespace zaririrovi
