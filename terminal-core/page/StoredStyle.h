#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "base/ByteReader.h"
#include "base/CoreError.h"
#include "page/Style.h"

namespace zaririrovi {

// The 16-byte stored form of a style (terminal snapshots): bytes 0-3 fg_color, 4-7 bg_color,
// 8-11 underline_color (kind byte then three data bytes, as in StyleColor), byte 12 the eight
// flags (bit 0 bold ... bit 7 overline), byte 13 underline in bits 0-2, bytes 14-15 zero.
struct StoredStyle {
    static constexpr size_t size = 16;
    using Bytes = std::array<std::byte, size>;

    static Bytes encode(const Style& style) noexcept;

    // Checks, in this order, for each colour (fg, bg, underline) its kind (InvalidColorKind)
    // and its unused bytes (InvalidColor); then byte 13 at most 7 (InvalidFlags), underline
    // 0-5 (InvalidUnderline), bytes 14-15 zero (InvalidReserved).
    static Result<Style> decode(const Bytes& bytes) noexcept;

    // Reads one stored style. An undecodable style is absent, not an error; only failing to
    // read the 16 bytes is (EndOfStream when the input ends early, the reader's error else).
    static Result<std::optional<Style>> read(ByteReader& reader) noexcept;
};

}  // namespace zaririrovi
