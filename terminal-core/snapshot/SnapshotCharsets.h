#pragma once

#include <cstdint>

#include "screen/Charset.h"

namespace zaririrovi {

// The charset state as a snapshot keeps it (u16): bits 0-7 the designations of G0-G3 (2 bits
// each), bits 8-9 the slot in GL, bits 10-11 the slot in GR, bits 12-14 the pending single
// shift (0 none, else 1 + the slot), bit 15 zero.
struct SnapshotCharsets {
    // Whether every field fits its bits (3 or less).
    static bool encodable(const CharsetState& state) noexcept {
        for (Charset set : state.slots) {
            if (static_cast<uint32_t>(set) > 3) return false;
        }
        return state.gl <= 3 && state.gr <= 3 && (!state.singleShift || *state.singleShift <= 3);
    }

    static uint16_t encode(const CharsetState& state) noexcept {
        uint32_t word = 0;
        for (unsigned i = 0; i < 4; ++i) word |= static_cast<uint32_t>(state.slots[i]) << (2 * i);
        word |= uint32_t{state.gl} << 8 | uint32_t{state.gr} << 10;
        if (state.singleShift) word |= (uint32_t{*state.singleShift} + 1) << 12;
        return static_cast<uint16_t>(word);
    }

    // Single shifts 5-7 read as none; bit 15 is ignored.
    static CharsetState decode(uint16_t word) noexcept {
        CharsetState state;
        for (unsigned i = 0; i < 4; ++i) state.slots[i] = static_cast<Charset>(word >> (2 * i) & 3);
        state.gl = static_cast<uint8_t>(word >> 8 & 3);
        state.gr = static_cast<uint8_t>(word >> 10 & 3);
        const unsigned shift = word >> 12 & 7;
        if (shift >= 1 && shift <= 4) state.singleShift = static_cast<uint8_t>(shift - 1);
        return state;
    }
};

}  // namespace zaririrovi
