// What the VT parser's OSC byte collector hands over when an OSC ends: the recognised command
// number (or why there is none), whether a ';' followed it, and the collected payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zaririrovi {

// The collector's payload buffer, lent to the command parser at the end of an OSC. Commands
// point into it, and a few parsers write into it (a NUL after a string, a ';' turned into NUL).
struct OscPayload {
    char* data = nullptr;
    std::size_t length = 0;    // collected bytes
    std::size_t capacity = 0;  // bytes writable at `data` without growing
    std::size_t maximum = 0;   // the payload limit: 2048 for the fixed buffer
    // Enlarges a growable buffer to hold at least `size` bytes (never beyond `maximum`),
    // updating `data` and `capacity`; null for the fixed buffer.
    bool (*grow)(void* context, OscPayload& payload, std::size_t size) = nullptr;
    void* growContext = nullptr;

    std::string_view bytes() const { return {data, length}; }

    // Writes a NUL after the bytes (not counted in `length`) while the payload stays under its
    // limit; false when there is no room.
    bool appendNul() {
        if (length >= maximum) return false;
        if (length >= capacity &&
            (grow == nullptr || !grow(growContext, *this, length + 1) || length >= capacity)) {
            return false;
        }
        data[length] = '\0';
        return true;
    }
};

enum class OscCollectState : std::uint8_t {
    start,              // no byte after ESC ]
    invalid,            // refused while collecting (overflow, missing allocator)
    unknown,            // an unrecognised number, captured
    unknownTruncated,  // the same, cut at the capture limit
    number,             // the digits of a recognised number, or of a prefix of one
};

struct OscCollected {
    OscCollectState state = OscCollectState::start;
    std::uint16_t number = 0;        // the digits read, when state is `number` (e.g. 3 for "3")
    bool collecting = false;         // a ';' followed the number and the payload was collected
    std::uint64_t captureLimit = 0;  // the collector's limit for unrecognised OSCs
    OscPayload payload;              // recognised payload, or the whole captured body
};

// Whether the collector recognises `number` as a command, or only as a prefix of one.
bool isOscCommandNumber(unsigned number);
bool isOscNumberPrefix(unsigned number);

}  // namespace zaririrovi
