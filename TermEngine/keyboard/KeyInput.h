#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace TermEngine {

// Modifier keys held, as the core's modifier bits.
struct Modifiers {
    std::uint16_t rawValue = 0;

    static constexpr std::uint16_t shift = 1;
    static constexpr std::uint16_t control = 2;
    static constexpr std::uint16_t option = 4;
    static constexpr std::uint16_t command = 8;
    static constexpr std::uint16_t capsLock = 16;

    constexpr Modifiers() = default;
    constexpr Modifiers(std::initializer_list<std::uint16_t> bits) {
        for (const std::uint16_t bit : bits) rawValue |= bit;
    }
    static constexpr Modifiers fromRaw(std::uint16_t raw) {
        Modifiers mods;
        mods.rawValue = raw;
        return mods;
    }
    constexpr bool contains(std::uint16_t bit) const { return (rawValue & bit) == bit; }
    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) {
        return fromRaw(a.rawValue | b.rawValue);
    }
    friend constexpr bool operator==(Modifiers, Modifiers) = default;
};

// Core key values the application sends directly.
namespace TesseltKeyRaw {
inline constexpr std::uint32_t unidentified = 0;
inline constexpr std::uint32_t enter = 58;
inline constexpr std::uint32_t arrowDown = 75;
inline constexpr std::uint32_t arrowLeft = 76;
inline constexpr std::uint32_t arrowRight = 77;
inline constexpr std::uint32_t arrowUp = 78;
}  // namespace TesseltKeyRaw

// One key event as the view hands it to the engine.
struct KeyInput {
    enum class Action { press, release, repeat };

    // The core's key value (a physical key; 0 unidentified).
    std::uint32_t key = TesseltKeyRaw::unidentified;
    Action action = Action::press;
    Modifiers mods;
    // Modifiers the keyboard layout used to produce `text`.
    Modifiers consumedMods;
    // What the key types; an empty text counts as none.
    std::optional<std::string> text;
    // The scalar the key gives without modifiers, 0 for none.
    std::uint32_t unshiftedCodepoint = 0;
    // Part of an unfinished dead-key or input-method composition.
    bool composing = false;
    // The Option (Alt) key of this event acts as Meta.
    bool optionAsMeta = false;
};

}  // namespace TermEngine
