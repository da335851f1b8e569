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

// The byte control turns a character into, for the characters that have one.
std::optional<char> controlByte(char32_t c) {
    if (c >= U'a' && c <= U'z') {
        if (c == U'i' || c == U'm') return std::nullopt;  // kept apart from tab and enter
        return static_cast<char>(c - U'a' + 1);
    }
    switch (c) {
        case U' ':
        case U'@':
        case U'2':
            return '\x00';
        case U'3':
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

enum class ControlResult { done, altPrefixOnly, altPrefixThenText };

// Control held: a control byte, or the character as ESC [<c>;<p>u when it has none.
ControlResult writeControl(const KeyEvent& event, const std::optional<char32_t>& single,
                           KeyOutputSink& out) {
    const uint16_t bits = event.mods & KeyMods::Combination;
    const uint16_t others = bits & ~(KeyMods::Control | KeyMods::Alt);
    std::optional<char32_t> character;
    if (event.text.size() == 1) {
        character = static_cast<unsigned char>(event.text[0]);
    } else if (others == 0) {
        character = keyCharacter(event.key);
    }
    if (character) {
        const char32_t c = *character;
        const bool shiftAllowed = others == KeyMods::Shift && c != U'@' && !isUpperAscii(c);
        if (others == 0 || shiftAllowed) {
            const char32_t mapped = isUpperAscii(c) ? event.unshiftedCodepoint : c;
            if (const auto byte = controlByte(mapped)) {
                if (event.effectiveMods() & KeyMods::Alt) out.put(ESC);
                out.put(*byte);
                return ControlResult::done;
            }
        }
    }
    if (single) {
        const bool shift = event.mods & KeyMods::Shift;
        char32_t c = *single;
        if (shift && isUpperAscii(c)) c = c - U'A' + U'a';
        unsigned p = 5;
        if (event.mods & KeyMods::Alt) p += 2;
        if (shift && c == event.unshiftedCodepoint) p += 1;
        out.put("\x1b[");
        out.putDecimal(c);
        out.put(';');
        out.putDecimal(p);
        out.put('u');
        return ControlResult::done;
    }
    return event.text.empty() ? ControlResult::altPrefixOnly : ControlResult::altPrefixThenText;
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

    if (event.mods & KeyMods::Control) {
        switch (writeControl(event, single, out)) {
            case ControlResult::done:
                return;
            case ControlResult::altPrefixOnly:
                writeAltPrefix(event, options, out);
                return;
            case ControlResult::altPrefixThenText:
                break;
        }
    }

    if (writeAltPrefix(event, options, out)) return;
    if (event.mods & KeyMods::Super) return;
    out.put(event.text);
}

}  // namespace zaririrovi
