#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

    // The first stop right of `column`, or none. Both searches are inline: a call returns the
    // optional through memory, stored in two halves and loaded whole, a store that cannot be
    // forwarded on every tab.
    std::optional<uint16_t> nextStop(size_t column) const noexcept;
    // The last stop left of `column`, or none.
    std::optional<uint16_t> previousStop(size_t column) const noexcept;
    // The n-th stop left of `column` (n from 1; the last stop is the first), or none when there
    // are fewer: previousStop n times, read a word of 64 columns at a time where the stops are
    // inline.
    std::optional<uint16_t> previousStop(size_t column, uint32_t n) const noexcept;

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
    // Eight inline bytes as one word, the first byte lowest.
    static uint64_t le64(uint64_t loaded) noexcept {
        if constexpr (std::endian::native == std::endian::little) return loaded;
        return __builtin_bswap64(loaded);
    }

    Allocator* allocator_ = nullptr;
    uint8_t* extra_ = nullptr;
    size_t extraLength_ = 0;
    uint16_t columns_ = 0;
    std::array<uint8_t, inlineBytes> inline_{};
};

inline std::optional<uint16_t> Tabstops::nextStop(size_t column) const noexcept {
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

inline std::optional<uint16_t> Tabstops::previousStop(size_t column) const noexcept {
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

inline std::optional<uint16_t> Tabstops::previousStop(size_t column, uint32_t n) const noexcept {
    if (column == 0 || columns_ == 0 || n == 0) return std::nullopt;
    const size_t last = (column <= columns_ ? column : columns_) - 1;
    if (columns_ > inlineColumns) [[unlikely]] {
        std::optional<uint16_t> stop = previousStop(column);
        while (stop.has_value() && --n != 0) stop = previousStop(*stop);
        return stop;
    }
    // Column c is bit c of the little-endian words the inline bytes make.
    size_t word = last / 64;
    uint64_t bits = 0;
    std::memcpy(&bits, inline_.data() + word * 8, sizeof bits);
    bits = le64(bits) & (~uint64_t{0} >> (63 - last % 64));
    while (true) {
        while (bits != 0) {
            const auto top = static_cast<unsigned>(63 - std::countl_zero(bits));
            if (--n == 0) return static_cast<uint16_t>(word * 64 + top);
            bits &= ~(uint64_t{1} << top);
        }
        if (word == 0) return std::nullopt;
        --word;
        std::memcpy(&bits, inline_.data() + word * 8, sizeof bits);
        bits = le64(bits);
    }
}

}  // namespace zaririrovi
