#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zaririrovi {

// CRC-32C (Castagnoli polynomial, reflected), the checksum of every snapshot record.
//
// A running value starts at `initial`, is updated with the bytes in order, and the checksum is
// its complement. Splitting the bytes across calls never changes the result. `update` runs the
// processor's crc32 instruction when the variant chosen at run time has it (see SimdVariant.h)
// and the sliced tables otherwise; both give identical values.
struct Crc32c {
    static constexpr uint32_t initial = 0xFFFFFFFF;
    // Reversed Castagnoli polynomial.
    static constexpr uint32_t polynomial = 0x82F63B78;
    // Inputs of at least this many bytes run three independent lanes, combined at the end.
    static constexpr size_t threeLaneThreshold = 4096;

    static uint32_t update(uint32_t running, std::span<const std::byte> bytes) noexcept;
    // The table path alone: slicing by 16 over sixteen 256-entry tables.
    static uint32_t updateTable(uint32_t running, std::span<const std::byte> bytes) noexcept;
    // The running value of a lane moved past `bytes` zero bytes without its initial value:
    // running × x^(8 × bytes) modulo the polynomial. Joins lanes: the value over A then B is
    // shift(value over A, |B|) XOR the value over B started from 0.
    static uint32_t shift(uint32_t running, uint64_t bytes) noexcept;

    // The checksum of bytes on their own.
    static uint32_t of(std::span<const std::byte> bytes) noexcept {
        return ~update(initial, bytes);
    }
};

}  // namespace zaririrovi
