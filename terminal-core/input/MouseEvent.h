// One pointer event as the host reports it, for the mouse encoder.
#pragma once

#include <cstdint>
#include <optional>

namespace zaririrovi {

enum class MouseAction : uint32_t { press = 0, release = 1, motion = 2 };

constexpr uint32_t kLastMouseButton = 11;

struct MouseEvent {
    MouseAction action = MouseAction::press;
    // 1 left, 2 right, 3 middle, 4-7 wheel, 8-11 further buttons; 0 or none: not known.
    std::optional<uint32_t> button;
    float x = 0;  // surface pixels from the top-left corner, padding included
    float y = 0;
    uint16_t mods = 0;  // the key modifier bits; shift, control and alt are reported
};

}  // namespace zaririrovi
