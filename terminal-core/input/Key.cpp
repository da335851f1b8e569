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
    if (inRange(key, Key::Digit0, Key::Digit9)) return U'0' + offsetFrom(key, Key::Digit0);
    if (inRange(key, Key::A, Key::Z)) return U'a' + offsetFrom(key, Key::A);
    if (inRange(key, Key::Numpad0, Key::Numpad9)) return U'0' + offsetFrom(key, Key::Numpad0);
    switch (key) {
        case Key::Backquote:
            return U'`';
        case Key::Backslash:
            return U'\\';
        case Key::BracketLeft:
            return U'[';
        case Key::BracketRight:
            return U']';
        case Key::Comma:
            return U',';
        case Key::Equal:
            return U'=';
        case Key::Minus:
            return U'-';
        case Key::Period:
            return U'.';
        case Key::Quote:
            return U'\'';
        case Key::Semicolon:
            return U';';
        case Key::Slash:
            return U'/';
        case Key::Space:
            return U' ';
        case Key::Tab:
            return U'\t';
        case Key::NumpadAdd:
            return U'+';
        case Key::NumpadDecimal:
            return U'.';
        case Key::NumpadDivide:
            return U'/';
        case Key::NumpadEqual:
            return U'=';
        case Key::NumpadMultiply:
            return U'*';
        case Key::NumpadSubtract:
            return U'-';
        default:
            return std::nullopt;
    }
}

}  // namespace zaririrovi
