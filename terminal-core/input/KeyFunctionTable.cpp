/*
 * Produces the legacy byte sequences for function, navigation, keypad and editing keys. A lookup
 * first turns the key into a small entry, whose form says how the sequence is built and which of
 * the other fields matter. The writer then combines that entry with the held modifiers and the
 * keyboard modes. The test for whether a key has an entry uses the same lookup, so it agrees with
 * what the writer can encode.
 */
#include "input/KeyFunctionTable.h"

#include <array>

#include "input/KeyLegacyEncoding.h"

namespace zaririrovi {

namespace {

constexpr char ESC = '\x1b';

enum class Form : uint8_t {
    none,
    cursor,   // ESC [ X or ESC O X; modified ESC [1;<m>X
    tilde,    // ESC [ n ~; modified ESC [n;<m>~
    ss3,      // ESC O X; modified ESC [1;<m>X (F1, F2, F4)
    f3,       // ESC O R; modified ESC [13;<m>~
    keypad,   // the character in numeric mode, ESC O [<m>] X in application mode
    special,  // backspace, enter, tab and escape
};

// Fields a form does not use stay 0. The writer picks the fields by form, so those zeros are not
// sent.
struct Entry {
    Form form = Form::none;
    char letter = 0;     // final letter (cursor, SS3, keypad application)
    uint8_t number = 0;  // tilde number
    char character = 0;  // keypad numeric character
};

constexpr Entry cursor(char letter) {
    return {Form::cursor, letter, 0, 0};
}
constexpr Entry tilde(uint8_t number) {
    return {Form::tilde, 0, number, 0};
}
constexpr Entry keypad(char character, char letter) {
    return {Form::keypad, letter, 0, character};
}

// Indexed by function key number minus one, so F5 reads index 4 and gets 15. The four leading
// zeros only keep that indexing simple, since F1 to F4 are answered before the table is read.
constexpr std::array<uint8_t, 21> kFunctionKeyNumbers = {
    0,  0,  0,  0,  15, 17, 18, 19, 20, 21, 23, 24,  // F1-F12 (F1-F4 are not tilde keys)
    25, 26, 28, 29, 31, 32, 33, 34, 42};             // F13-F21
constexpr std::array<uint8_t, 4> kHighFunctionKeyNumbers = {43, 44, 45, 46};  // F22-F25

Entry entryFor(Key key) {
    const auto value = static_cast<uint32_t>(key);
    if (key >= Key::numpad0 && key <= Key::numpad9) {
        const auto digit = value - static_cast<uint32_t>(Key::numpad0);
        // Application letters run from 'p' for 0 to 'y' for 9, so keypad 7 gives '7' and 'w'.
        return keypad(static_cast<char>('0' + digit), static_cast<char>('p' + digit));
    }
    if (key >= Key::f1 && key <= Key::f25) {
        const auto number = value - static_cast<uint32_t>(Key::f1) + 1;
        switch (number) {
            case 1:
                return {Form::ss3, 'P', 0, 0};
            case 2:
                return {Form::ss3, 'Q', 0, 0};
            case 3:
                return {Form::f3, 'R', 13, 0};
            case 4:
                return {Form::ss3, 'S', 0, 0};
            default:
                return tilde(number <= kFunctionKeyNumbers.size()
                                 ? kFunctionKeyNumbers[number - 1]
                                 : kHighFunctionKeyNumbers[number - 22]);
        }
    }
    // Keypad navigation keys share the entries of their main-block counterparts, so both send the
    // same bytes.
    switch (key) {
        case Key::arrowUp:
        case Key::numpadUp:
            return cursor('A');
        case Key::arrowDown:
        case Key::numpadDown:
            return cursor('B');
        case Key::arrowRight:
        case Key::numpadRight:
            return cursor('C');
        case Key::arrowLeft:
        case Key::numpadLeft:
            return cursor('D');
        case Key::home:
        case Key::numpadHome:
            return cursor('H');
        case Key::end:
        case Key::numpadEnd:
            return cursor('F');
        case Key::numpadBegin:
            return cursor('E');
        case Key::insert:
        case Key::numpadInsert:
            return tilde(2);
        case Key::delete_:
        case Key::numpadDelete:
            return tilde(3);
        case Key::pageUp:
        case Key::numpadPageUp:
            return tilde(5);
        case Key::pageDown:
        case Key::numpadPageDown:
            return tilde(6);
        case Key::help:
            return tilde(28);
        case Key::contextMenu:
            return tilde(29);
        case Key::numpadAdd:
            return keypad('+', 'k');
        case Key::numpadDecimal:
            return keypad('.', 'n');
        case Key::numpadDivide:
            return keypad('/', 'o');
        case Key::numpadEnter:
            return keypad('\r', 'M');
        case Key::numpadMultiply:
            return keypad('*', 'j');
        case Key::numpadSubtract:
            return keypad('-', 'm');
        case Key::backspace:
        case Key::enter:
        case Key::tab:
        case Key::escape:
            return {Form::special, 0, 0, 0};
        default:
            // The default entry has form none, which is how a key without a legacy sequence is
            // reported.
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
    if (key == Key::backspace) {
        const char del = '\x7f', bs = '\x08';
        // Plain and Ctrl-only backspace are settled before the modifyOtherKeys test, so they stay
        // single bytes at level 2 as well. The option swaps the two: by default plain sends DEL
        // and Ctrl sends BS.
        if (combination == 0) return out.put(options.backarrowSendsBackspace ? bs : del);
        if (combination == KeyMods::Control) {
            return out.put(options.backarrowSendsBackspace ? del : bs);
        }
        if (level2) return writeModifyOtherKeys(m, 127, out);
        // Other combinations with level 2 off: Ctrl+Alt gives ESC BS, while Shift alone gives DEL.
        // The backarrow option has no influence here.
        if (alt) out.put(ESC);
        return out.put(control ? bs : del);
    }
    const unsigned code = key == Key::enter ? 13 : key == Key::tab ? 9 : 27;
    if (!level2) {
        // As terminals send them while no program asked for more: Shift, Ctrl and Super change
        // nothing but Shift+Tab (back tab), and Alt puts ESC before.
        if (alt) out.put(ESC);
        // The Alt prefix is already out at this point, so Alt+Shift+Tab sends ESC followed by ESC
        // [Z.
        if (key == Key::tab && (combination & KeyMods::Shift)) return out.put("\x1b[Z");
        return out.put(static_cast<char>(code));
    }
    if (combination == 0) return out.put(static_cast<char>(code));
    // With a modifier parameter of 2, enter becomes ESC [27;2;13~.
    writeModifyOtherKeys(m, code, out);
}

}  // namespace

bool hasLegacyFunctionKeyEntry(Key key) {
    return entryFor(key).form != Form::none;
}

void writeLegacyFunctionKey(Key key, uint16_t combination, const KeyEncoderOptions& options,
                            KeyOutputSink& out) {
    const Entry entry = entryFor(key);
    const unsigned m = xtermModifierParameter(combination);
    switch (entry.form) {
        case Form::none:
            return;
        case Form::special:
            return writeSpecialKey(key, combination, options, out);
        case Form::cursor:
        case Form::ss3:
            // Modifiers force the ESC [ form even in application mode, because the parameter needs
            // it: arrow up with parameter 5 is ESC [1;5A. F1, F2 and F4 use ESC O without
            // modifiers whatever the cursor key mode.
            if (combination != 0) {
                out.put("\x1b[1;");
                out.putDecimal(m);
            } else {
                const bool application = entry.form == Form::ss3 || options.cursorKeyApplication;
                out.put(application ? "\x1bO" : "\x1b[");
            }
            return out.put(entry.letter);
        case Form::f3:
            // ESC [1;<m>R would look like a cursor position report, so modified F3 takes the tilde
            // form with number 13.
            if (combination != 0) return writeModifiedTilde(entry.number, m, out);
            return out.put("\x1bOR");
        case Form::tilde:
            if (combination != 0) return writeModifiedTilde(entry.number, m, out);
            out.put("\x1b[");
            out.putDecimal(entry.number);
            return out.put('~');
        case Form::keypad:
            // Mode 1035 overrides mode 66. In numeric mode the modifiers leave no trace in the
            // output.
            if (!options.keypadApplication || options.keypadApplicationIgnored) {
                return out.put(entry.character);
            }
            out.put("\x1bO");
            // The parameter sits between the O and the letter: keypad 7 with parameter 5 sends ESC
            // O5w.
            if (combination != 0) out.putDecimal(m);
            return out.put(entry.letter);
    }
}

}  // namespace zaririrovi
