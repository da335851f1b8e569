#pragma once

#include <cstdint>
#include <optional>

#include "parser/Mode.h"

namespace zaririrovi {

// The three mode words of a terminal, one bit per known mode (Mode.h): the current values, the
// values saved per mode by XTSAVE, and the defaults a full reset restores (and a soft reset for
// some modes). Only known modes reach these operations, so none can fail; side effects of a
// mode change belong to the caller.
struct ModeState {
    // The saved word of a new or fully reset terminal, whatever its defaults.
    static constexpr uint64_t initialSavedWord = defaultModeWord;

    uint64_t values = defaultModeWord;
    uint64_t saved = initialSavedWord;
    uint64_t defaults = defaultModeWord;

    // Cursor blinking (mode 12) is off exactly when the host's default blink is present and
    // false.
    static constexpr bool cursorBlinkingFor(std::optional<bool> defaultCursorBlink) noexcept {
        return !(defaultCursorBlink.has_value() && !*defaultCursorBlink);
    }

    // A new terminal's modes: defaults from the options (known bits only), values the defaults
    // with cursor blinking following the host's default blink.
    static constexpr ModeState initial(uint64_t defaultModes,
                                       std::optional<bool> defaultCursorBlink) noexcept {
        ModeState state;
        state.defaults = defaultModes & knownModesMask;
        state.fullReset(defaultCursorBlink);
        return state;
    }

    // Full reset: values back to the defaults (cursor blinking as for a new terminal) and the
    // saved word back to its initial value.
    constexpr void fullReset(std::optional<bool> defaultCursorBlink) noexcept {
        values = defaults;
        set(Mode::cursorBlinking, cursorBlinkingFor(defaultCursorBlink));
        saved = initialSavedWord;
    }

    constexpr bool get(Mode mode) const noexcept { return (values & modeBit(mode)) != 0; }
    constexpr void set(Mode mode, bool on) noexcept { values = with(values, mode, on); }

    constexpr bool getDefault(Mode mode) const noexcept { return (defaults & modeBit(mode)) != 0; }
    constexpr void setDefault(Mode mode, bool on) noexcept { defaults = with(defaults, mode, on); }
    // The mode's current value back to its default (soft reset).
    constexpr void restoreDefault(Mode mode) noexcept { set(mode, getDefault(mode)); }

    constexpr bool getSaved(Mode mode) const noexcept { return (saved & modeBit(mode)) != 0; }
    // XTSAVE: the mode's current bit into the saved word; the other saved bits stay.
    constexpr void save(Mode mode) noexcept { saved = with(saved, mode, get(mode)); }
    // XTRESTORE: the mode's current bit from the saved word; returns the restored value.
    constexpr bool restore(Mode mode) noexcept {
        const bool value = getSaved(mode);
        set(mode, value);
        return value;
    }

    friend constexpr bool operator==(const ModeState&, const ModeState&) = default;

  private:
    static constexpr uint64_t with(uint64_t word, Mode mode, bool on) noexcept {
        return on ? (word | modeBit(mode)) : (word & ~modeBit(mode));
    }
};

}  // namespace zaririrovi
