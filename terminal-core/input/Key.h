// Physical keys as the host names them, and the character each key stands for.
#pragma once

#include <cstdint>
#include <optional>

namespace zaririrovi {

// Physical keys numbered in the order of the W3C UI Events keyboard code values (0-175).
enum class Key : uint32_t {
    Unidentified = 0,
    Backquote = 1,
    Backslash = 2,
    BracketLeft = 3,
    BracketRight = 4,
    Comma = 5,
    Digit0 = 6,
    Digit9 = 15,
    Equal = 16,
    IntlBackslash = 17,
    IntlRo = 18,
    IntlYen = 19,
    A = 20,
    Z = 45,
    Minus = 46,
    Period = 47,
    Quote = 48,
    Semicolon = 49,
    Slash = 50,
    AltLeft = 51,
    AltRight = 52,
    Backspace = 53,
    CapsLock = 54,
    ContextMenu = 55,
    ControlLeft = 56,
    ControlRight = 57,
    Enter = 58,
    MetaLeft = 59,
    MetaRight = 60,
    ShiftLeft = 61,
    ShiftRight = 62,
    Space = 63,
    Tab = 64,
    Convert = 65,
    KanaMode = 66,
    NonConvert = 67,
    Delete = 68,
    End = 69,
    Help = 70,
    Home = 71,
    Insert = 72,
    PageDown = 73,
    PageUp = 74,
    ArrowDown = 75,
    ArrowLeft = 76,
    ArrowRight = 77,
    ArrowUp = 78,
    NumLock = 79,
    Numpad0 = 80,
    Numpad9 = 89,
    NumpadAdd = 90,
    NumpadBackspace = 91,
    NumpadClear = 92,
    NumpadClearEntry = 93,
    NumpadComma = 94,
    NumpadDecimal = 95,
    NumpadDivide = 96,
    NumpadEnter = 97,
    NumpadEqual = 98,
    NumpadHash = 99,
    NumpadMemoryAdd = 100,
    NumpadMemoryClear = 101,
    NumpadMemoryRecall = 102,
    NumpadMemoryStore = 103,
    NumpadMultiply = 104,
    NumpadParenLeft = 105,
    NumpadParenRight = 106,
    NumpadSubtract = 107,
    NumpadSeparator = 108,
    NumpadUp = 109,
    NumpadDown = 110,
    NumpadRight = 111,
    NumpadLeft = 112,
    NumpadBegin = 113,
    NumpadHome = 114,
    NumpadEnd = 115,
    NumpadInsert = 116,
    NumpadDelete = 117,
    NumpadPageUp = 118,
    NumpadPageDown = 119,
    Escape = 120,
    F1 = 121,
    F25 = 145,
    Fn = 146,
    FnLock = 147,
    PrintScreen = 148,
    ScrollLock = 149,
    Pause = 150,
    BrowserBack = 151,
    MediaPlayPause = 162,
    MediaStop = 164,
    MediaTrackNext = 165,
    MediaTrackPrevious = 166,
    AudioVolumeDown = 169,
    AudioVolumeMute = 170,
    AudioVolumeUp = 171,
    Paste = 175,
};

constexpr uint32_t kLastKeyValue = 175;

constexpr Key keyAt(Key first, uint32_t offset) {
    return static_cast<Key>(static_cast<uint32_t>(first) + offset);
}
constexpr Key digitKey(uint32_t digit) {
    return keyAt(Key::Digit0, digit);
}
constexpr Key letterKey(char lower) {
    return keyAt(Key::A, static_cast<uint32_t>(lower - 'a'));
}
constexpr Key numpadDigitKey(uint32_t digit) {
    return keyAt(Key::Numpad0, digit);
}
constexpr Key functionKey(uint32_t number) {
    return keyAt(Key::F1, number - 1);
}

// The character a key stands for in control mappings and as the kitty base-layout key; keys
// without one (functional keys, modifiers, keys without an encoding) give nothing.
std::optional<char32_t> keyCharacter(Key key);

}  // namespace zaririrovi
