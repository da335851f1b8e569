#pragma once

// The kinds a CSI command carries that the layers above take over as they are: the terminal's
// erase operations and the device-attributes replies use these enumerations, not copies of them.

#include <cstdint>
#include <optional>

namespace zaririrovi {

// ED (CSI J): the values are the sequence's parameters. scrollClear (22) clears the screen by
// scrolling it into the scrollback.
enum class EraseDisplayMode : std::uint8_t {
    below = 0,
    above = 1,
    complete = 2,
    scrollback = 3,
    scrollClear = 22
};

// The mode of parameter `value` of ED, or none for a parameter ED does not know.
constexpr std::optional<EraseDisplayMode> eraseDisplayModeFromParameter(std::uint16_t value) {
    if (value <= 3 || value == 22) return static_cast<EraseDisplayMode>(value);
    return std::nullopt;
}

// EL (CSI K): the values 0-2 are the sequence's parameters. No sequence decodes to
// rightUnlessPendingWrap; the terminal logs it as unimplemented and erases nothing.
enum class EraseLineMode : std::uint8_t {
    right = 0,
    left = 1,
    complete = 2,
    rightUnlessPendingWrap = 4
};

// DA1 (CSI c), DA2 (CSI > c) and DA3 (CSI = c).
enum class DeviceAttributesKind : std::uint8_t { primary = 0, secondary = 1, tertiary = 2 };

}  // namespace zaririrovi
