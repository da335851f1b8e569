/*
 * Turns an in-page failure into a new page capacity, and computes how many bytes a capacity takes.
 * An error is mapped to the field to enlarge, grow enlarges that field in a copy, and adjust keeps
 * the byte size while trading rows against columns. Both measure their candidates with pageSize,
 * and neither changes the object it is called on.
 */
#include "page/PageCapacity.h"

#include <algorithm>
#include <limits>
#include <type_traits>

#include "page/PageLayout.h"

namespace zaririrovi {

namespace {

// One field doubled: 0 takes the start value, past half its range it takes the maximum, and
// at the maximum it cannot grow.
template <typename Field>
Result<Field> grown(Field value, Field start) {
    constexpr Field max = std::numeric_limits<Field>::max();
    // For a 16-bit field half is 32768: 32767 still doubles to 65534, while 40000 would overflow
    // when doubled and so takes 65535.
    constexpr Field half = static_cast<Field>(max / 2 + 1);
    if (value == 0) {
        return start;
    }
    if (value >= half) {
        return value == max ? Result<Field>(CoreError::outOfSpace) : Result<Field>(max);
    }
    return static_cast<Field>(value * 2);
}

}  // namespace

std::optional<CapacityAdjustment> adjustmentForError(CoreError error) noexcept {
    switch (error) {
        case CoreError::styleSetOutOfMemory:
            return CapacityAdjustment::styles;
        case CoreError::styleSetNeedsRehash:
        case CoreError::hyperlinkSetNeedsRehash:
            return CapacityAdjustment::none;
        case CoreError::graphemeAllocOutOfMemory:
        case CoreError::graphemeMapOutOfMemory:
            return CapacityAdjustment::graphemes;
        case CoreError::hyperlinkSetOutOfMemory:
            return CapacityAdjustment::hyperlinkSet;
        case CoreError::hyperlinkMapOutOfMemory:
            return CapacityAdjustment::hyperlinkMap;
        case CoreError::stringAllocOutOfMemory:
            return CapacityAdjustment::strings;
        default:
            return std::nullopt;
    }
}

uint64_t PageCapacity::pageSize() const noexcept {
    uint64_t bytes = PageLayout::dataOffset(rows, cols) + PageLayout::of(*this).total;
    // Rounds up to whole 4096-byte units: 4096 stays 4096 and 4097 becomes 8192.
    return (bytes + 4095) / 4096 * 4096;
}

Result<PageCapacity> PageCapacity::adjust(std::optional<uint16_t> newCols) const noexcept {
    if (!newCols) {
        return *this;
    }
    const uint64_t size = pageSize();
    const uint64_t layoutTotal = PageLayout::of(*this).total;
    // A row costs eight bytes of its own and eight for each cell, so 80 columns take 648 bytes.
    const uint64_t rowBytes = static_cast<uint64_t>(*newCols) * 8 + 8;
    // The first test keeps the unsigned subtraction in the second from wrapping.
    if (layoutTotal >= size || size - layoutTotal < rowBytes) {
        return CoreError::outOfMemory;
    }
    PageCapacity adjusted = *this;
    adjusted.cols = *newCols;
    // The division ignores the rounding of the row array, the cell area and the page, so its
    // result can be too high. Counting down until the measured size fits makes the first hit the
    // largest row count.
    for (uint64_t n = std::min<uint64_t>((size - layoutTotal) / rowBytes, 65535); n > 0; --n) {
        adjusted.rows = static_cast<uint16_t>(n);
        if (adjusted.pageSize() <= size) {
            return adjusted;
        }
    }
    return CoreError::outOfMemory;
}

Result<PageCapacity> PageCapacity::grow(CapacityAdjustment adjustment) const noexcept {
    PageCapacity next = *this;
    Status status;
    auto apply = [&status](auto& field, auto start) {
        auto value = grown(field, static_cast<std::remove_reference_t<decltype(field)>>(start));
        if (value) {
            field = *value;
        } else {
            status = value.error();
        }
    };
    switch (adjustment) {
        case CapacityAdjustment::none:
            break;
        case CapacityAdjustment::styles:
            apply(next.styles, 16);
            break;
        case CapacityAdjustment::graphemes:
            apply(next.grapheme_bytes, 1024);
            break;
        case CapacityAdjustment::hyperlinkSet:
            apply(next.hyperlink_bytes, 192);
            break;
        case CapacityAdjustment::hyperlinkMap:
            apply(next.hyperlink_cells, 64);
            break;
        case CapacityAdjustment::strings:
            apply(next.string_bytes, 2048);
            break;
    }
    if (!status) {
        return status.error();
    }
    // Checked after the change, because a field well inside its own range can still push the whole
    // page past 32-bit offsets.
    if (next.pageSize() > std::numeric_limits<uint32_t>::max()) {
        return CoreError::outOfSpace;
    }
    return next;
}

}  // namespace zaririrovi
