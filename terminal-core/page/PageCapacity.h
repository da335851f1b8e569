#pragma once

#include <cstdint>
#include <optional>

#include "base/CoreError.h"

namespace zaririrovi {

// The size of a standard page block, and of the page of the standard capacity.
inline constexpr uint64_t standardPageSize = 0x61000;  // 397,312 bytes

// Which capacity field a page grows when an in-page container ran out of room. `none` asks for
// a clone at the same capacity (it rebuilds the sets' tables).
enum class CapacityAdjustment : uint8_t { none, styles, graphemes, hyperlinkSet, hyperlinkMap, strings };

// The adjustment an in-page error asks for; nothing for errors that growing cannot cure.
std::optional<CapacityAdjustment> adjustmentForError(CoreError error) noexcept;

// What a page is sized for.
struct PageCapacity {
    uint32_t grapheme_bytes = 0;
    uint32_t string_bytes = 0;
    uint16_t cols = 0;
    uint16_t rows = 0;
    uint16_t styles = 0;
    uint16_t hyperlink_bytes = 0;  // 48 bytes per hyperlink entry
    uint16_t hyperlink_cells = 0;

    static constexpr PageCapacity standard() noexcept {
        return PageCapacity{8192, 2048, 215, 215, 128, 192, 64};
    }

    // Bytes of the page: roundup4096(roundup16(roundup128(rows × 8) + rows × cols × 8) +
    // layout total).
    uint64_t pageSize() const noexcept;

    // The same page size re-cut for newCols columns: the most rows (at most 65,535) whose page
    // still fits; OutOfMemory when not even one row fits. Without newCols, unchanged.
    Result<PageCapacity> adjust(std::optional<uint16_t> newCols) const noexcept;

    // One field grown (0 takes its starting size, past half its range it takes the maximum,
    // otherwise it doubles); OutOfSpace when that field is at its maximum already or the page
    // would not fit 32-bit offsets.
    Result<PageCapacity> grow(CapacityAdjustment adjustment) const noexcept;

    friend constexpr bool operator==(const PageCapacity&, const PageCapacity&) = default;
};

}  // namespace zaririrovi
