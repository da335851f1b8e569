// Physical keys as the host names them, and the character each key stands for.
#pragma once

#include <cstdint>
#include <optional>

namespace zaririrovi {

// Physical keys numbered in the order of the W3C UI Events keyboard code values (0-175).
enum class Key : uint32_t {
    unidentified = 0,
    backquote = 1,
    backslash = 2,
    bracketLeft = 3,
    bracketRight = 4,
    comma = 5,
    digit0 = 6,
    digit9 = 15,
    equal = 16,
    intlBackslash = 17,
    intlRo = 18,
    intlYen = 19,
    a = 20,
    z = 45,
    minus = 46,
    period = 47,
    quote = 48,
    semicolon = 49,
    slash = 50,
    altLeft = 51,
    altRight = 52,
    backspace = 53,
    capsLock = 54,
    contextMenu = 55,
    controlLeft = 56,
    controlRight = 57,
    enter = 58,
    metaLeft = 59,
    metaRight = 60,
    shiftLeft = 61,
    shiftRight = 62,
    space = 63,
    tab = 64,
    convert = 65,
    kanaMode = 66,
    nonConvert = 67,
    delete_ = 68,
    end = 69,
    help = 70,
    home = 71,
    insert = 72,
    pageDown = 73,
    pageUp = 74,
    arrowDown = 75,
    arrowLeft = 76,
    arrowRight = 77,
    arrowUp = 78,
    numLock = 79,
    numpad0 = 80,
    numpad9 = 89,
    numpadAdd = 90,
    numpadBackspace = 91,
    numpadClear = 92,
    numpadClearEntry = 93,
    numpadComma = 94,
    numpadDecimal = 95,
    numpadDivide = 96,
    numpadEnter = 97,
    numpadEqual = 98,
    numpadHash = 99,
    numpadMemoryAdd = 100,
    numpadMemoryClear = 101,
    numpadMemoryRecall = 102,
    numpadMemoryStore = 103,
    numpadMultiply = 104,
    numpadParenLeft = 105,
    numpadParenRight = 106,
    numpadSubtract = 107,
    numpadSeparator = 108,
    numpadUp = 109,
    numpadDown = 110,
    numpadRight = 111,
    numpadLeft = 112,
    numpadBegin = 113,
    numpadHome = 114,
    numpadEnd = 115,
    numpadInsert = 116,
    numpadDelete = 117,
    numpadPageUp = 118,
    numpadPageDown = 119,
    escape = 120,
    f1 = 121,
    f25 = 145,
    fn = 146,
    fnLock = 147,
    printScreen = 148,
    scrollLock = 149,
    pause = 150,
    browserBack = 151,
    mediaPlayPause = 162,
    mediaStop = 164,
    mediaTrackNext = 165,
    mediaTrackPrevious = 166,
    audioVolumeDown = 169,
    audioVolumeMute = 170,
    audioVolumeUp = 171,
    paste = 175,
};

constexpr uint32_t kLastKeyValue = 175;

constexpr Key keyAt(Key first, uint32_t offset) {
    return static_cast<Key>(static_cast<uint32_t>(first) + offset);
}
constexpr Key digitKey(uint32_t digit) {
    return keyAt(Key::digit0, digit);
}
constexpr Key letterKey(char lower) {
    return keyAt(Key::a, static_cast<uint32_t>(lower - 'a'));
}
constexpr Key numpadDigitKey(uint32_t digit) {
    return keyAt(Key::numpad0, digit);
}
constexpr Key functionKey(uint32_t number) {
    return keyAt(Key::f1, number - 1);
}

// The character a key stands for in control mappings and as the kitty base-layout key; keys
// without one (functional keys, modifiers, keys without an encoding) give nothing.
std::optional<char32_t> keyCharacter(Key key);

}  // namespace zaririrovi
