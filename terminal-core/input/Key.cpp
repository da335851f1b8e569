/*
 * Gives the unshifted character of a physical key, by arithmetic for digits, letters and keypad
 * digits and by a switch for the rest. The arithmetic relies on the numbering in Key.h keeping
 * each of those three ranges contiguous and in character order.
 */
#include "input/Key.h"

namespace zaririrovi {

namespace {

bool inRange(Key key, Key first, Key last) {
    return key >= first && key <= last;
}

uint32_t offsetFrom(Key key, Key first) {
    return static_cast<uint32_t>(key) - static_cast<uint32_t>(first);
}

}  // namespace

std::optional<char32_t> keyCharacter(Key key) {
    // For example, the key numbered 13 lies 7 after digit0 (6), which gives '7'.
    if (inRange(key, Key::digit0, Key::digit9)) return U'0' + offsetFrom(key, Key::digit0);
    if (inRange(key, Key::a, Key::z)) return U'a' + offsetFrom(key, Key::a);
    if (inRange(key, Key::numpad0, Key::numpad9)) return U'0' + offsetFrom(key, Key::numpad0);
    switch (key) {
        case Key::backquote:
            return U'`';
        case Key::backslash:
            return U'\\';
        case Key::bracketLeft:
            return U'[';
        case Key::bracketRight:
            return U']';
        case Key::comma:
            return U',';
        case Key::equal:
            return U'=';
        case Key::minus:
            return U'-';
        case Key::period:
            return U'.';
        case Key::quote:
            return U'\'';
        case Key::semicolon:
            return U';';
        case Key::slash:
            return U'/';
        case Key::space:
            return U' ';
        case Key::tab:
            return U'\t';
        case Key::numpadAdd:
            return U'+';
        case Key::numpadDecimal:
            return U'.';
        case Key::numpadDivide:
            return U'/';
        case Key::numpadEqual:
            return U'=';
        case Key::numpadMultiply:
            return U'*';
        case Key::numpadSubtract:
            return U'-';
        // Enter, backspace and escape end up here, although tab has a character above. So do
        // numpadEnter and numpadComma.
        default:
            return std::nullopt;
    }
}

}  // namespace zaririrovi
