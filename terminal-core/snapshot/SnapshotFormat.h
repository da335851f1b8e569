#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"

namespace zaririrovi {

class SnapshotInput;

// The kinds of snapshot records. Any other tag value (0, 11 and above) is an unknown record,
// which readers skip.
enum class RecordTag : uint16_t {
    terminal = 1,
    screen = 2,
    page = 3,
    history = 4,
    activeEnd = 5,
    end = 6,
    continuation = 7,
    kitty = 8,
    imageData = 9,
    historyPlacements = 10,
};

inline constexpr bool isKnownRecordTag(uint16_t tag) noexcept { return tag >= 1 && tag <= 10; }

// The snapshot file header: the magic "TESSLSNP" and the u16 format version, little-endian.
struct SnapshotFileHeader {
    static constexpr size_t size = 10;
    static constexpr uint16_t version = 1;
    using Bytes = std::array<std::byte, size>;

    static Bytes bytes() noexcept;
    // Reads and checks the header: EndOfStream when the input ends inside it, InvalidMagic,
    // UnsupportedVersion.
    static Status read(SnapshotInput& input) noexcept;
};

}  // namespace zaririrovi
