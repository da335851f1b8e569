#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/Allocator.h"
#include "base/CoreError.h"

namespace zaririrovi {

// The tab stops of a terminal, one bit per column: column c is bit (c mod 8) of byte (c div 8).
// The first 512 columns live inline; only a wider terminal allocates the rest, ceil((columns -
// 512) / 8) bytes, freed with the same allocator. The stops are built for one width: a terminal
// of another width builds new ones (the stops set by hand do not carry over).
class Tabstops final {
  public:
    static constexpr size_t inlineColumns = 512;
    static constexpr uint16_t interval = 8;

    // No columns and no stops.
    Tabstops() noexcept = default;
    ~Tabstops();
    Tabstops(Tabstops&& other) noexcept;
    Tabstops& operator=(Tabstops&& other) noexcept;
    Tabstops(const Tabstops&) = delete;
    Tabstops& operator=(const Tabstops&) = delete;

    // Stops for a terminal of `columns`, set every 8 columns (see resetToDefault). OutOfMemory
    // when the storage beyond 512 columns cannot be had.
    static Result<Tabstops> create(Allocator& allocator, uint16_t columns) noexcept;

    uint16_t columns() const noexcept { return columns_; }
    // The bytes held beyond the inline 512 columns.
    size_t extraBytes() const noexcept { return extraLength_; }

    // Columns at or past the width carry no stop and setting one there does nothing.
    bool isSet(size_t column) const noexcept;
    void set(size_t column) noexcept;
    void unset(size_t column) noexcept;
    void clearAll() noexcept;
    // A stop at every multiple of 8 from 8 up to columns - 2: column 0 and the last column never
    // get one, and fewer than 10 columns get none.
    void resetToDefault() noexcept;

    // The first stop right of `column`, or none.
    std::optional<uint16_t> nextStop(size_t column) const noexcept;
    // The last stop left of `column`, or none.
    std::optional<uint16_t> previousStop(size_t column) const noexcept;

  private:
    static constexpr size_t inlineBytes = inlineColumns / 8;

    // The bytes that hold the columns: ceil(columns / 8).
    size_t byteCount() const noexcept { return (size_t{columns_} + 7) / 8; }
    uint8_t byteAt(size_t index) const noexcept {
        return index < inlineBytes ? inline_[index] : extra_[index - inlineBytes];
    }
    uint8_t& byteAt(size_t index) noexcept {
        return index < inlineBytes ? inline_[index] : extra_[index - inlineBytes];
    }
    void release() noexcept;

    Allocator* allocator_ = nullptr;
    uint8_t* extra_ = nullptr;
    size_t extraLength_ = 0;
    uint16_t columns_ = 0;
    std::array<uint8_t, inlineBytes> inline_{};
};

}  // namespace zaririrovi
