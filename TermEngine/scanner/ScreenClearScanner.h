#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TermEngine {

// Finds full-screen clears (ESC [ 2 J, with an optional private marker and leading zeros, and
// ESC c) in program output before the core parses it, so the engine can record each clear at the
// exact point the core has processed it. Its state carries over between buffers, so a sequence
// split across two reads is found once. Only the 7-bit introducers are recognised.
// The state describes the sequence still open at the end of the last buffer; a sequence that can
// no longer be a clear is dropped early (state ground), which finds the same clears.
struct ScreenClearScanner {
    enum class State { ground, escape, csi };

    // Digits of a parameter saturate here, so ESC [ 99999 J is no clear.
    static constexpr std::int64_t kParamLimit = 10000;

    State state = State::ground;
    std::int64_t param = 0;
    // The current control sequence holds nothing but digits and question marks.
    bool plain = true;

    // The offsets just past the final byte of each clear in this buffer, ascending. A null or
    // empty buffer returns nothing and leaves the state alone. Allocates only for a found clear.
    std::vector<std::size_t> scan(const std::uint8_t* bytes, std::size_t length);

    friend bool operator==(const ScreenClearScanner&, const ScreenClearScanner&) = default;
};

}  // namespace TermEngine
