// One key event as the host reports it: which key, which modifiers, what text it produced.
#pragma once

#include <cstdint>
#include <string_view>

#include "input/Key.h"

namespace zaririrovi {

enum class KeyAction : uint32_t { release = 0, press = 1, repeat = 2 };

// Modifier bits of KeyEvent::mods and KeyEvent::consumedMods.
namespace KeyMods {
constexpr uint16_t Shift = 1 << 0;
constexpr uint16_t Control = 1 << 1;
constexpr uint16_t Alt = 1 << 2;
constexpr uint16_t Super = 1 << 3;
constexpr uint16_t CapsLock = 1 << 4;
constexpr uint16_t NumLock = 1 << 5;
constexpr uint16_t AltRightSide = 1 << 8;
// Shift, control, alt and super: the bits that make a key combination.
constexpr uint16_t Combination = Shift | Control | Alt | Super;
}  // namespace KeyMods

struct KeyEvent {
    std::string_view text;  // UTF-8 produced by the layout, borrowed from the host
    KeyAction action = KeyAction::press;
    Key key = Key::unidentified;
    char32_t unshiftedCodepoint = 0;  // the key's character without modifiers, 0 when unknown
    uint16_t mods = 0;
    uint16_t consumedMods = 0;  // modifiers the layout used up to produce the text
    bool composing = false;     // a dead key or input-method composition is in progress

    // The modifiers minus the consumed ones when the event has text, all of them otherwise.
    uint16_t effectiveMods() const {
        return text.empty() ? mods : static_cast<uint16_t>(mods & ~consumedMods);
    }
};

}  // namespace zaririrovi
