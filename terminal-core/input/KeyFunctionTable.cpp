#include "input/KeyFunctionTable.h"

#include <array>

#include "input/KeyLegacyEncoding.h"

namespace zaririrovi {

namespace {

constexpr char ESC = '\x1b';

enum class Form : uint8_t {
    None,
    Cursor,   // ESC [ X or ESC O X; modified ESC [1;<m>X
    Tilde,    // ESC [ n ~; modified ESC [n;<m>~
    Ss3,      // ESC O X; modified ESC [1;<m>X (F1, F2, F4)
    F3,       // ESC O R; modified ESC [13;<m>~
    Keypad,   // the character in numeric mode, ESC O [<m>] X in application mode
    Special,  // backspace, enter, tab and escape
};

struct Entry {
    Form form = Form::None;
    char letter = 0;     // final letter (cursor, SS3, keypad application)
    uint8_t number = 0;  // tilde number
    char character = 0;  // keypad numeric character
};

constexpr Entry cursor(char letter) {
    return {Form::Cursor, letter, 0, 0};
}
constexpr Entry tilde(uint8_t number) {
    return {Form::Tilde, 0, number, 0};
}
constexpr Entry keypad(char character, char letter) {
    return {Form::Keypad, letter, 0, character};
}

constexpr std::array<uint8_t, 21> kFunctionKeyNumbers = {
    0,  0,  0,  0,  15, 17, 18, 19, 20, 21, 23, 24,  // F1-F12 (F1-F4 are not tilde keys)
    25, 26, 28, 29, 31, 32, 33, 34, 42};             // F13-F21
constexpr std::array<uint8_t, 4> kHighFunctionKeyNumbers = {43, 44, 45, 46};  // F22-F25

Entry entryFor(Key key) {
    const auto value = static_cast<uint32_t>(key);
    if (key >= Key::Numpad0 && key <= Key::Numpad9) {
        const auto digit = value - static_cast<uint32_t>(Key::Numpad0);
        return keypad(static_cast<char>('0' + digit), static_cast<char>('p' + digit));
    }
    if (key >= Key::F1 && key <= Key::F25) {
        const auto number = value - static_cast<uint32_t>(Key::F1) + 1;
        switch (number) {
            case 1:
                return {Form::Ss3, 'P', 0, 0};
            case 2:
                return {Form::Ss3, 'Q', 0, 0};
            case 3:
                return {Form::F3, 'R', 13, 0};
            case 4:
                return {Form::Ss3, 'S', 0, 0};
            default:
                return tilde(number <= kFunctionKeyNumbers.size()
                                 ? kFunctionKeyNumbers[number - 1]
                                 : kHighFunctionKeyNumbers[number - 22]);
        }
    }
    switch (key) {
        case Key::ArrowUp:
        case Key::NumpadUp:
            return cursor('A');
        case Key::ArrowDown:
        case Key::NumpadDown:
            return cursor('B');
        case Key::ArrowRight:
        case Key::NumpadRight:
            return cursor('C');
        case Key::ArrowLeft:
        case Key::NumpadLeft:
            return cursor('D');
        case Key::Home:
        case Key::NumpadHome:
            return cursor('H');
        case Key::End:
        case Key::NumpadEnd:
            return cursor('F');
        case Key::NumpadBegin:
            return cursor('E');
        case Key::Insert:
        case Key::NumpadInsert:
            return tilde(2);
        case Key::Delete:
        case Key::NumpadDelete:
            return tilde(3);
        case Key::PageUp:
        case Key::NumpadPageUp:
            return tilde(5);
        case Key::PageDown:
        case Key::NumpadPageDown:
            return tilde(6);
        case Key::Help:
            return tilde(28);
        case Key::ContextMenu:
            return tilde(29);
        case Key::NumpadAdd:
            return keypad('+', 'k');
        case Key::NumpadDecimal:
            return keypad('.', 'n');
        case Key::NumpadDivide:
            return keypad('/', 'o');
        case Key::NumpadEnter:
            return keypad('\r', 'M');
        case Key::NumpadMultiply:
            return keypad('*', 'j');
        case Key::NumpadSubtract:
            return keypad('-', 'm');
        case Key::Backspace:
        case Key::Enter:
        case Key::Tab:
        case Key::Escape:
            return {Form::Special, 0, 0, 0};
        default:
            return {};
    }
}

void writeModifiedTilde(unsigned number, unsigned modifier, KeyOutputSink& out) {
    out.put("\x1b[");
    out.putDecimal(number);
    out.put(';');
    out.putDecimal(modifier);
    out.put('~');
}

// ESC [27;<m>;<c>~, the modifyOtherKeys form.
void writeModifyOtherKeys(unsigned modifier, unsigned codepoint, KeyOutputSink& out) {
    out.put("\x1b[27;");
    out.putDecimal(modifier);
    out.put(';');
    out.putDecimal(codepoint);
    out.put('~');
}

// Backspace, enter, tab and escape. Combination is the shift/control/alt/super bits.
void writeSpecialKey(Key key, uint16_t combination, const KeyEncoderOptions& options,
                     KeyOutputSink& out) {
    const bool level2 = options.modifyOtherKeys2;
    const unsigned m = xtermModifierParameter(combination);
    const bool control = combination & KeyMods::Control;
    const bool alt = combination & KeyMods::Alt;
    if (key == Key::Backspace) {
        const char del = '\x7f', bs = '\x08';
        if (combination == 0) return out.put(options.backarrowSendsBackspace ? bs : del);
        if (combination == KeyMods::Control) {
            return out.put(options.backarrowSendsBackspace ? del : bs);
        }
        if (level2) return writeModifyOtherKeys(m, 127, out);
        if (alt) out.put(ESC);
        return out.put(control ? bs : del);
    }
    const unsigned code = key == Key::Enter ? 13 : key == Key::Tab ? 9 : 27;
    if (combination == 0) return out.put(static_cast<char>(code));
    if (!level2 && combination == KeyMods::Alt) {
        out.put(ESC);
        return out.put(static_cast<char>(code));
    }
    if (!level2 && key == Key::Tab && combination == KeyMods::Shift) return out.put("\x1b[Z");
    writeModifyOtherKeys(m, code, out);
}

}  // namespace

bool hasLegacyFunctionKeyEntry(Key key) {
    return entryFor(key).form != Form::None;
}

void writeLegacyFunctionKey(Key key, uint16_t combination, const KeyEncoderOptions& options,
                            KeyOutputSink& out) {
    const Entry entry = entryFor(key);
    const unsigned m = xtermModifierParameter(combination);
    switch (entry.form) {
        case Form::None:
            return;
        case Form::Special:
            return writeSpecialKey(key, combination, options, out);
        case Form::Cursor:
        case Form::Ss3:
            if (combination != 0) {
                out.put("\x1b[1;");
                out.putDecimal(m);
            } else {
                const bool application = entry.form == Form::Ss3 || options.cursorKeyApplication;
                out.put(application ? "\x1bO" : "\x1b[");
            }
            return out.put(entry.letter);
        case Form::F3:
            if (combination != 0) return writeModifiedTilde(entry.number, m, out);
            return out.put("\x1bOR");
        case Form::Tilde:
            if (combination != 0) return writeModifiedTilde(entry.number, m, out);
            out.put("\x1b[");
            out.putDecimal(entry.number);
            return out.put('~');
        case Form::Keypad:
            if (!options.keypadApplication || options.keypadApplicationIgnored) {
                return out.put(entry.character);
            }
            out.put("\x1bO");
            if (combination != 0) out.putDecimal(m);
            return out.put(entry.letter);
    }
}

}  // namespace zaririrovi
