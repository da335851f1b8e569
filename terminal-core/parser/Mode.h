#pragma once

// The terminal modes the core knows: 43 modes, each owning one bit of the mode words. A DEC
// private mode is named by its number, an ANSI mode by its number with bit 15 (0x8000) set; that
// value is the mode's key. A number that is not in the table is not a mode at all.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zaririrovi {

// A known mode, valued by its bit in the mode words.
enum class Mode : uint8_t {
    keyboardLocked = 0,              // ANSI 2, KAM
    insert = 1,                      // ANSI 4, IRM
    sendReceive = 2,                 // ANSI 12, SRM: local echo off when set
    newLine = 3,                     // ANSI 20, LNM: line feed also returns the carriage
    applicationCursorKeys = 4,       // 1, DECCKM
    columns132 = 5,                  // 3, DECCOLM (acts only while mode 40 is set)
    smoothScroll = 6,                // 4, DECSCLM
    reverseVideo = 7,                // 5, DECSCNM
    origin = 8,                      // 6, DECOM
    autowrap = 9,                    // 7, DECAWM
    autorepeat = 10,                 // 8, DECARM
    mouseX10 = 11,                   // 9
    cursorBlinking = 12,             // 12
    cursorVisible = 13,              // 25, DECTCEM
    allowColumnSwitch = 14,          // 40: mode 3 may switch between 80 and 132 columns
    reverseWraparound = 15,          // 45
    alternateScreenLegacy = 16,      // 47
    applicationKeypad = 17,          // 66, DECNKM
    backarrowSendsBackspace = 18,    // 67, DECBKM
    leftRightMargins = 19,           // 69, DECLRMM
    mouseNormalTracking = 20,        // 1000
    mouseButtonTracking = 21,        // 1002
    mouseAnyTracking = 22,           // 1003
    focusReports = 23,               // 1004
    mouseUtf8Format = 24,            // 1005
    mouseSgrFormat = 25,             // 1006
    alternateScroll = 26,            // 1007: the wheel as cursor keys on the alternate screen
    mouseUrxvtFormat = 27,           // 1015
    mouseSgrPixelsFormat = 28,       // 1016
    altNumLockModifiers = 29,        // 1035
    metaSendsEscape = 30,            // 1036
    altSendsEscape = 31,             // 1039
    extendedReverseWraparound = 32,  // 1045
    alternateScreen = 33,            // 1047
    saveRestoreCursor = 34,          // 1048
    alternateScreenSaveClear = 35,   // 1049: alternate screen with cursor save and clear
    bracketedPaste = 36,             // 2004
    synchronizedOutput = 37,         // 2026
    graphemeClustering = 38,         // 2027
    colorSchemeReports = 39,         // 2031
    statusReportOnSet = 40,          // 2033: setting it sends a status report
    inBandSizeReports = 41,          // 2048
    kittyClipboardEvents = 42,       // 5522
};

inline constexpr size_t modeCount = 43;
// Bit 15 of a mode key: the ANSI modes.
inline constexpr uint16_t ansiModeFlag = 0x8000;

struct ModeInfo {
    Mode mode;
    uint16_t number;  // as written in the control sequence
    bool ansi;        // set/reset without "?"
    bool defaultValue;

    constexpr uint16_t key() const noexcept {
        return ansi ? static_cast<uint16_t>(number | ansiModeFlag) : number;
    }
};

// The table in bit order.
inline constexpr std::array<ModeInfo, modeCount> modeTable{{
    {Mode::keyboardLocked, 2, true, false},
    {Mode::insert, 4, true, false},
    {Mode::sendReceive, 12, true, true},
    {Mode::newLine, 20, true, false},
    {Mode::applicationCursorKeys, 1, false, false},
    {Mode::columns132, 3, false, false},
    {Mode::smoothScroll, 4, false, false},
    {Mode::reverseVideo, 5, false, false},
    {Mode::origin, 6, false, false},
    {Mode::autowrap, 7, false, true},
    {Mode::autorepeat, 8, false, false},
    {Mode::mouseX10, 9, false, false},
    {Mode::cursorBlinking, 12, false, false},
    {Mode::cursorVisible, 25, false, true},
    {Mode::allowColumnSwitch, 40, false, false},
    {Mode::reverseWraparound, 45, false, false},
    {Mode::alternateScreenLegacy, 47, false, false},
    {Mode::applicationKeypad, 66, false, false},
    {Mode::backarrowSendsBackspace, 67, false, false},
    {Mode::leftRightMargins, 69, false, false},
    {Mode::mouseNormalTracking, 1000, false, false},
    {Mode::mouseButtonTracking, 1002, false, false},
    {Mode::mouseAnyTracking, 1003, false, false},
    {Mode::focusReports, 1004, false, false},
    {Mode::mouseUtf8Format, 1005, false, false},
    {Mode::mouseSgrFormat, 1006, false, false},
    {Mode::alternateScroll, 1007, false, true},
    {Mode::mouseUrxvtFormat, 1015, false, false},
    {Mode::mouseSgrPixelsFormat, 1016, false, false},
    {Mode::altNumLockModifiers, 1035, false, true},
    {Mode::metaSendsEscape, 1036, false, true},
    {Mode::altSendsEscape, 1039, false, false},
    {Mode::extendedReverseWraparound, 1045, false, false},
    {Mode::alternateScreen, 1047, false, false},
    {Mode::saveRestoreCursor, 1048, false, false},
    {Mode::alternateScreenSaveClear, 1049, false, false},
    {Mode::bracketedPaste, 2004, false, false},
    {Mode::synchronizedOutput, 2026, false, false},
    {Mode::graphemeClustering, 2027, false, false},
    {Mode::colorSchemeReports, 2031, false, false},
    {Mode::statusReportOnSet, 2033, false, false},
    {Mode::inBandSizeReports, 2048, false, false},
    {Mode::kittyClipboardEvents, 5522, false, false},
}};

constexpr const ModeInfo& modeInfo(Mode mode) noexcept {
    return modeTable[static_cast<size_t>(mode)];
}

constexpr uint64_t modeBit(Mode mode) noexcept {
    return uint64_t{1} << static_cast<unsigned>(mode);
}

// The bits of the known modes; every other bit of a mode word stays zero.
inline constexpr uint64_t knownModesMask = (uint64_t{1} << modeCount) - 1;

namespace detail {
constexpr uint64_t tableDefaultWord() noexcept {
    uint64_t word = 0;
    for (const ModeInfo& info : modeTable) {
        if (info.defaultValue) word |= modeBit(info.mode);
    }
    return word;
}

constexpr std::array<uint16_t, modeCount> sortedKeys() noexcept {
    std::array<uint16_t, modeCount> keys{};
    for (size_t i = 0; i < modeCount; ++i) keys[i] = modeTable[i].key();
    for (size_t i = 1; i < modeCount; ++i) {  // insertion sort, at compile time
        for (size_t j = i; j > 0 && keys[j - 1] > keys[j]; --j) {
            const uint16_t k = keys[j];
            keys[j] = keys[j - 1];
            keys[j - 1] = k;
        }
    }
    return keys;
}
}  // namespace detail

// The default mode word a terminal starts with: SRM, autowrap, cursor visible, alternate scroll,
// the Alt/NumLock modifiers and Meta sends Escape on; the rest off.
inline constexpr uint64_t defaultModeWord = 0x64002204;
static_assert(detail::tableDefaultWord() == defaultModeWord);

// The 43 mode keys ascending: the DEC numbers, then 5522, then the four ANSI keys.
inline constexpr std::array<uint16_t, modeCount> sortedModeKeys = detail::sortedKeys();

// The key of a number written with or without "?": none for a number of 0x8000 or more, which is
// never a mode.
constexpr std::optional<uint16_t> modeKey(uint16_t number, bool ansi) noexcept {
    if (number >= ansiModeFlag) return std::nullopt;
    return ansi ? static_cast<uint16_t>(number | ansiModeFlag) : number;
}

// The known mode of a key (ANSI modes with 0x8000), or none.
std::optional<Mode> modeFromKey(uint16_t key) noexcept;

// The known mode of a number and kind, or none: every set, reset, save, restore and mode query
// looks its parameters up this way.
inline std::optional<Mode> lookupMode(uint16_t number, bool ansi) noexcept {
    const std::optional<uint16_t> key = modeKey(number, ansi);
    return key ? modeFromKey(*key) : std::nullopt;
}

}  // namespace zaririrovi
