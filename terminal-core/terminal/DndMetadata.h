#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaririrovi {

// The metadata of an OSC 72 drag-and-drop message: single-letter keys with values, separated
// by ':'. Absent keys are 0.
struct DndMetadata {
    uint32_t i = 0;  // id
    uint32_t o = 0;  // operation
    int32_t x = 0;
    int32_t y = 0;
    int32_t X = 0;
    int32_t Y = 0;
    char t = 0;  // message type, when hasType
    bool hasType = false;
    bool more = false;  // m: more chunks follow

    friend bool operator==(const DndMetadata&, const DndMetadata&) = default;
};

// Parses metadata; none when any part breaks the rules (then the whole message is dropped).
std::optional<DndMetadata> parseDndMetadata(std::string_view text) noexcept;

}  // namespace zaririrovi
