#include "input/KeyLegacyEncoding.h"

#include <optional>

#include "input/KeyFunctionTable.h"
#include "input/KeyText.h"

namespace zaririrovi {

namespace {

constexpr char ESC = '\x1b';

bool isSingleControlByte(std::string_view text) {
    return text.size() == 1 && isKeyControlCodepoint(static_cast<unsigned char>(text[0]));
}

bool isUpperAscii(char32_t c) {
    return c >= U'A' && c <= U'Z';
}

// The byte control turns a character into, for the characters that have one. Ctrl+I, Ctrl+M and
// Ctrl+[ are Tab, Return and Escape, as on every terminal; the extended protocols tell them apart
// where the host gives the key's text (modifyOtherKeys) or by key (kitty).
std::optional<char> controlByte(char32_t c) {
    if (c >= U'a' && c <= U'z') return static_cast<char>(c - U'a' + 1);
    switch (c) {
        case U' ':
        case U'@':
        case U'2':
            return '\x00';
        case U'3':
        case U'[':
            return '\x1b';
        case U'4':
        case U'\\':
            return '\x1c';
        case U'5':
        case U']':
            return '\x1d';
        case U'6':
        case U'^':
        case U'~':
            return '\x1e';
        case U'7':
        case U'/':
        case U'_':
            return '\x1f';
        case U'8':
        case U'?':
            return '\x7f';
        case U'0':
        case U'1':
        case U'9':
            return static_cast<char>(c);
        default:
            return std::nullopt;
    }
}

// The unshifted key as UTF-8; empty when the host gave none or no Unicode scalar.
std::string_view unshiftedUtf8(const KeyEvent& event, char (&bytes)[4]) {
    if (event.unshiftedCodepoint == 0) return {};
    return std::string_view(bytes, encodeKeyUtf8(event.unshiftedCodepoint, bytes));
}

// modifyOtherKeys level 2: a typed character with modifiers as ESC [27;<m>;<c>~.
bool writeModifyOtherKeys(const KeyEvent& event, const KeyEncoderOptions& options, char32_t c,
                          KeyOutputSink& out) {
    uint16_t bits = event.mods & KeyMods::Combination;
    if (!options.altActsAsAlt(event.mods)) bits &= ~KeyMods::Alt;
    if (bits == 0) return false;
    const bool wanted = (c >= 64 && c <= 127) || c == U' ' || bits != KeyMods::Shift;
    if (!wanted) return false;
    out.put("\x1b[27;");
    out.putDecimal(xtermModifierParameter(bits));
    out.put(';');
    out.putDecimal(c);
    out.put('~');
    return true;
}

enum class ControlResult { written, nothing, noByte };

// Control held: the control byte of the character typed (the key's own when control is the only
// modifier apart from alt and the text is not one byte). Shift may be held with a character
// that is no letter (Ctrl+Shift+6 is ^^, Ctrl+Shift+/ is DEL); Ctrl+Shift with a letter is the
// application's, and the program gets nothing of it.
ControlResult writeControlByte(const KeyEvent& event, KeyOutputSink& out) {
    const uint16_t others = event.mods & KeyMods::Combination & ~(KeyMods::Control | KeyMods::Alt);
    std::optional<char32_t> character;
    if (event.text.size() == 1) {
        character = static_cast<unsigned char>(event.text[0]);
    } else if (others == 0) {
        character = keyCharacter(event.key);
    }
    if (!character) return ControlResult::noByte;
    if (others == KeyMods::Shift && isUpperAscii(*character)) return ControlResult::nothing;
    if (others != 0 && others != KeyMods::Shift) return ControlResult::noByte;
    const char32_t mapped = isUpperAscii(*character) ? event.unshiftedCodepoint : *character;
    const auto byte = controlByte(mapped);
    if (!byte) return ControlResult::noByte;
    if (event.effectiveMods() & KeyMods::Alt) out.put(ESC);
    out.put(*byte);
    return ControlResult::written;
}

// Alt as an ESC prefix before the character; true when it was written.
bool writeAltPrefix(const KeyEvent& event, const KeyEncoderOptions& options, KeyOutputSink& out) {
    if (!(event.effectiveMods() & KeyMods::Alt) || !options.altSendsEscape ||
        !options.altActsAsAlt(event.mods)) {
        return false;
    }
    char bytes[4];
    const std::string_view unshifted = unshiftedUtf8(event, bytes);
    if (event.text.size() == 1) {
        out.put(ESC);
        out.put(event.text);
    } else if (!unshifted.empty()) {
        out.put(ESC);
        out.put(unshifted);
    } else if (!event.text.empty()) {
        out.put(ESC);
        out.put(event.text);
    } else {
        // Nothing to prefix (a modifier key, say): a lone ESC would read as the Escape key.
        return false;
    }
    return true;
}

}  // namespace

unsigned xtermModifierParameter(uint16_t mods) {
    unsigned parameter = 1;
    if (mods & KeyMods::Shift) parameter += 1;
    if (mods & KeyMods::Alt) parameter += 2;
    if (mods & KeyMods::Control) parameter += 4;
    if (mods & KeyMods::Super) parameter += 8;
    return parameter;
}

void encodeLegacyKey(const KeyEvent& event, const KeyEncoderOptions& options, KeyOutputSink& out) {
    if (event.action == KeyAction::release || event.composing) return;
    const uint16_t combination = event.mods & KeyMods::Combination;

    if (hasLegacyFunctionKeyEntry(event.key)) {
        const bool textOverrides = !event.text.empty() && !isSingleControlByte(event.text);
        const bool escapeOrEnter = event.key == Key::escape || event.key == Key::enter;
        if (textOverrides && event.key == Key::backspace) return;
        if (!(textOverrides && escapeOrEnter)) {
            return writeLegacyFunctionKey(event.key, combination, options, out);
        }
    }

    const auto single = keyTextSingleCodepoint(event.text);
    if (options.modifyOtherKeys2 && single && writeModifyOtherKeys(event, options, *single, out)) {
        return;
    }

    // A Ctrl combination without a control byte types its text (with the Alt prefix), as
    // terminals send it; without text it is the Alt prefix alone.
    if (event.mods & KeyMods::Control) {
        if (writeControlByte(event, out) != ControlResult::noByte) return;
        if (event.text.empty()) {
            writeAltPrefix(event, options, out);
            return;
        }
    }

    if (writeAltPrefix(event, options, out)) return;
    if (event.mods & KeyMods::Super) return;
    out.put(event.text);
}

}  // namespace zaririrovi
