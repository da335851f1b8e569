#pragma once

#include <cstdint>
#include <optional>

namespace zaririrovi {

// The terminal's flags word: 24 bits used, every higher bit zero. Besides the named settings
// it carries five change flags (bits 16-20) that the render state reads and clears together,
// and bits whose roles belong to the stream, OSC and APC code (10, 13, 17, 19, 21-23), reached
// through test/set.
struct TerminalFlags {
    static constexpr uint32_t usedMask = 0xFFFFFF;

    // Bit numbers.
    static constexpr unsigned shiftEscapeShift = 3;      // bits 3-4: 0 unset, 1 false, 2 true
    static constexpr unsigned checksumSettingShift = 5;  // bits 5-9: the five-bit host setting
    static constexpr unsigned initialBit = 10;           // set at creation and by full reset
    static constexpr unsigned colorSchemeBit = 11;
    static constexpr unsigned cursorAnchoredResizeBit = 12;
    static constexpr unsigned cursorFlagBit = 13;
    static constexpr unsigned colorsChangedBit = 16;
    static constexpr unsigned screenChangedBit = 18;
    static constexpr unsigned apcChangedBit = 20;

    static constexpr uint32_t changeFlagsMask = 0x1F0000;  // bits 16-20
    // What a full reset keeps: the colour-scheme flag, cursorAnchoredResize and bits 21-23.
    static constexpr uint32_t keptByFullReset = 0xE01800;

    uint32_t word = 0;

    static constexpr uint32_t checksumBits(uint8_t setting) noexcept {
        return uint32_t{setting & 0x1Fu} << checksumSettingShift;
    }

    // A new terminal: the five-bit setting from the default, bits 10, 11 and 12 set.
    static constexpr TerminalFlags initial(uint8_t defaultChecksumSetting) noexcept {
        return TerminalFlags{checksumBits(defaultChecksumSetting) | 0x1C00};
    }

    // Full reset: the five-bit setting from the default, bit 10 set, the kept bits as they were,
    // then the screen-changed flag set.
    constexpr void fullReset(uint8_t defaultChecksumSetting) noexcept {
        word = (checksumBits(defaultChecksumSetting) | (uint32_t{1} << initialBit) |
                (word & keptByFullReset) | (uint32_t{1} << screenChangedBit)) &
               usedMask;
    }

    constexpr bool test(unsigned bit) const noexcept { return (word >> bit & 1) != 0; }
    constexpr void set(unsigned bit, bool on) noexcept {
        word = on ? (word | uint32_t{1} << bit) : (word & ~(uint32_t{1} << bit));
    }

    // XTSHIFTESCAPE: unset, false or true.
    constexpr std::optional<bool> shiftEscape() const noexcept {
        switch (word >> shiftEscapeShift & 3) {
            case 1:
                return false;
            case 2:
                return true;
            default:
                return std::nullopt;
        }
    }
    constexpr void setShiftEscape(std::optional<bool> value) noexcept {
        const uint32_t code = value ? (*value ? 2u : 1u) : 0u;
        word = (word & ~(uint32_t{3} << shiftEscapeShift)) | code << shiftEscapeShift;
    }

    // The five-bit setting the rectangle checksum reads (values below 32).
    constexpr uint8_t checksumSetting() const noexcept {
        return static_cast<uint8_t>(word >> checksumSettingShift & 0x1F);
    }
    constexpr void setChecksumSetting(uint8_t setting) noexcept {
        word = (word & ~checksumBits(0x1F)) | checksumBits(setting);
    }

    // The change flags set since the last call, cleared together.
    constexpr uint32_t takeChanges() noexcept {
        const uint32_t changes = word & changeFlagsMask;
        word &= ~changeFlagsMask;
        return changes;
    }

    friend constexpr bool operator==(TerminalFlags, TerminalFlags) = default;
};

}  // namespace zaririrovi
