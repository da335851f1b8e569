#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/CoreError.h"
#include "snapshot/SnapshotFormat.h"

namespace zaririrovi {

class SnapshotInput;

// The frame in front of every record payload, little-endian: u16 tag, u32 payload length, u32
// checksum (the complement of the CRC-32C of the tag, the length and the payload).
struct RecordHeader {
    static constexpr size_t size = 10;
    // The longest payload a frame can carry.
    static constexpr uint64_t maxPayloadLength = 0xFFFFFFFF;

    uint16_t tag = 0;
    uint32_t length = 0;
    uint32_t checksum = 0;

    bool is(RecordTag expected) const noexcept { return tag == static_cast<uint16_t>(expected); }

    // The next record whose tag is known. Unknown records on the way are read through and
    // checked (a damaged one fails with InvalidChecksum). EndOfStream when the input ends
    // inside a frame header or a payload, for an input in memory as soon as the frame claims
    // more bytes than are left.
    static Result<RecordHeader> readNext(SnapshotInput& input) noexcept;

    // The tag and length as the frame holds them: the bytes the checksum starts with.
    static std::array<std::byte, 6> tagLength(uint16_t tag, uint32_t length) noexcept;
    // The running CRC-32C after the tag and length.
    static uint32_t checksumSeed(uint16_t tag, uint32_t length) noexcept;

    std::array<std::byte, size> bytes() const noexcept;
};

}  // namespace zaririrovi
