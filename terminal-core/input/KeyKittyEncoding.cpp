/*
 * Encodes one key event as a kitty keyboard protocol sequence, or as plain bytes where the flags
 * leave a key in its traditional form. encodeKittyKey first drops events that are not to be
 * reported, then finds the key's code, in the functional key table or else from the unshifted
 * codepoint, and lets the code's final byte choose the layout. Codes ending in u or ~ go through
 * writeCsiU with all optional fields; letters go through writeLetterForm, which carries modifiers
 * and event type only. Nothing is kept between calls, and a dropped event leaves the sink
 * untouched.
 */
#include "input/KeyKittyEncoding.h"

#include <optional>

#include "input/KeyText.h"

namespace zaririrovi {

namespace {

// The number and final byte that identify a key. With u or ~ the number is written; with a letter
// the letter identifies the key, and writeLetterForm does not read the number.
struct KittyCode {
    uint32_t code;
    char final;
    bool modifierOrLock = false;  // encoded only when all keys are reported
};

constexpr uint32_t kFirstKeypadCode = 57399;  // keypad 0
constexpr uint32_t kF13Code = 57376;

// The range arithmetic needs numpad0 to numpad9 and f1 to f25 to be contiguous and ascending in
// Key. Nothing is returned for a key without a functional code, and the caller then tries its
// unshifted codepoint.
std::optional<KittyCode> functionalCode(Key key) {
    const auto value = static_cast<uint32_t>(key);
    if (key >= Key::numpad0 && key <= Key::numpad9) {
        // numpad9 becomes 57399 + 9 = 57408, directly before the decimal key's 57409 below.
        return KittyCode{kFirstKeypadCode + value - static_cast<uint32_t>(Key::numpad0), 'u'};
    }
    if (key >= Key::f1 && key <= Key::f25) {
        const uint32_t number = value - static_cast<uint32_t>(Key::f1) + 1;
        // F13 is 57376 and F25 is 57376 + 25 - 13 = 57388.
        if (number >= 13) return KittyCode{kF13Code + number - 13, 'u'};
        // Indexed by number - 1, so the order must follow F1 to F12. F3 has 13~ where its
        // neighbours have letters, because a sequence ending in R is also a cursor position
        // report.
        static constexpr KittyCode low[] = {{1, 'P'},  {1, 'Q'},  {13, '~'}, {1, 'S'},
                                            {15, '~'}, {17, '~'}, {18, '~'}, {19, '~'},
                                            {20, '~'}, {21, '~'}, {23, '~'}, {24, '~'}};
        return low[number - 1];
    }
    switch (key) {
        case Key::escape:
            return KittyCode{27, 'u'};
        case Key::enter:
            return KittyCode{13, 'u'};
        case Key::tab:
            return KittyCode{9, 'u'};
        case Key::backspace:
            return KittyCode{127, 'u'};
        case Key::insert:
            return KittyCode{2, '~'};
        case Key::delete_:
            return KittyCode{3, '~'};
        case Key::arrowLeft:
            return KittyCode{1, 'D'};
        case Key::arrowRight:
            return KittyCode{1, 'C'};
        case Key::arrowUp:
            return KittyCode{1, 'A'};
        case Key::arrowDown:
            return KittyCode{1, 'B'};
        case Key::pageUp:
            return KittyCode{5, '~'};
        case Key::pageDown:
            return KittyCode{6, '~'};
        case Key::home:
            return KittyCode{1, 'H'};
        case Key::end:
            return KittyCode{1, 'F'};
        case Key::capsLock:
            return KittyCode{57358, 'u', true};
        // Not marked modifierOrLock, so unlike caps lock and num lock it does not need the
        // report-all flag.
        case Key::scrollLock:
            return KittyCode{57359, 'u'};
        case Key::numLock:
            return KittyCode{57360, 'u', true};
        case Key::printScreen:
            return KittyCode{57361, 'u'};
        case Key::pause:
            return KittyCode{57362, 'u'};
        case Key::numpadDecimal:
            return KittyCode{57409, 'u'};
        case Key::numpadDivide:
            return KittyCode{57410, 'u'};
        case Key::numpadMultiply:
            return KittyCode{57411, 'u'};
        case Key::numpadSubtract:
            return KittyCode{57412, 'u'};
        case Key::numpadAdd:
            return KittyCode{57413, 'u'};
        case Key::numpadEnter:
            return KittyCode{57414, 'u'};
        case Key::numpadEqual:
            return KittyCode{57415, 'u'};
        case Key::numpadSeparator:
            return KittyCode{57416, 'u'};
        case Key::numpadLeft:
            return KittyCode{57417, 'u'};
        case Key::numpadRight:
            return KittyCode{57418, 'u'};
        case Key::numpadUp:
            return KittyCode{57419, 'u'};
        case Key::numpadDown:
            return KittyCode{57420, 'u'};
        case Key::numpadPageUp:
            return KittyCode{57421, 'u'};
        case Key::numpadPageDown:
            return KittyCode{57422, 'u'};
        case Key::numpadHome:
            return KittyCode{57423, 'u'};
        case Key::numpadEnd:
            return KittyCode{57424, 'u'};
        case Key::numpadInsert:
            return KittyCode{57425, 'u'};
        case Key::numpadDelete:
            return KittyCode{57426, 'u'};
        case Key::numpadBegin:
            return KittyCode{57427, 'u'};
        case Key::shiftLeft:
            return KittyCode{57441, 'u', true};
        case Key::controlLeft:
            return KittyCode{57442, 'u', true};
        case Key::altLeft:
            return KittyCode{57443, 'u', true};
        case Key::metaLeft:
            return KittyCode{57444, 'u', true};
        case Key::shiftRight:
            return KittyCode{57447, 'u', true};
        case Key::controlRight:
            return KittyCode{57448, 'u', true};
        case Key::altRight:
            return KittyCode{57449, 'u', true};
        case Key::metaRight:
            return KittyCode{57450, 'u', true};
        default:
            return std::nullopt;
    }
}

bool isSingleControlByte(std::string_view text) {
    return text.size() == 1 && isKeyControlCodepoint(static_cast<unsigned char>(text[0]));
}

// Malformed text counts as not printable; empty text counts as printable, so the caller tests for
// that itself.
bool allPrintable(std::string_view text) {
    bool printable = true;
    const bool valid = forEachKeyTextCodepoint(text, [&](char32_t c) {
        if (isKeyControlCodepoint(c)) printable = false;
    });
    return valid && printable;
}

// The protocol's modifier bits: shift 1, alt 2, control 4, super 8, caps lock 64, num lock 128.
unsigned kittyModifierBits(uint16_t mods) {
    // The sequences carry this sum plus one: shift with control is 1 + 4 = 5 and is written as 6.
    unsigned bits = 0;
    if (mods & KeyMods::Shift) bits |= 1;
    if (mods & KeyMods::Alt) bits |= 2;
    if (mods & KeyMods::Control) bits |= 4;
    if (mods & KeyMods::Super) bits |= 8;
    if (mods & KeyMods::CapsLock) bits |= 64;
    if (mods & KeyMods::NumLock) bits |= 128;
    return bits;
}

unsigned eventType(KeyAction action) {
    switch (action) {
        case KeyAction::press:
            return 1;
        case KeyAction::repeat:
            return 2;
        case KeyAction::release:
            return 3;
    }
    return 1;
}

// A release types nothing, and control or super makes the key a command rather than text. Alt
// blocks the text only where the options treat it as Alt; otherwise the character it produced is
// still reported.
bool wantsAssociatedText(const KeyEvent& event, const KeyEncoderOptions& options) {
    if (!(options.kittyFlags & KittyKeyFlags::ReportText)) return false;
    if (event.action == KeyAction::release) return false;
    if (event.mods & (KeyMods::Control | KeyMods::Super)) return false;
    if ((event.mods & KeyMods::Alt) && options.altActsAsAlt(event.mods)) return false;
    return true;
}

// Layout: ESC [ code:shifted:base ; modifiers:event ; text final, with empty parts left out.
// Shift+a with text A, alternates and text reporting on, gives ESC [ 97:65;2;65 u.
void writeCsiU(const KeyEvent& event, const KeyEncoderOptions& options, const KittyCode& code,
               KeyOutputSink& out) {
    const uint8_t flags = options.kittyFlags;
    out.put("\x1b[");
    out.putDecimal(code.code);

    // Enter, tab, escape and backspace have control codes as their numbers and get no alternates.
    const bool controlCode = isKeyControlCodepoint(code.code);
    if ((flags & KittyKeyFlags::ReportAlternates) && !controlCode) {
        const auto single = keyTextSingleCodepoint(event.text);
        const bool hasShifted = (event.mods & KeyMods::Shift) && single && *single != code.code;
        const char32_t shifted = hasShifted ? *single : 0;
        const auto character = keyCharacter(event.key);
        const char32_t base = character.value_or(0);
        // The base key is written only when it adds something: it differs from the code and from a
        // shifted key already written. Text of several codepoints or malformed text suppresses it
        // too.
        const bool hasBase = character && base != code.code && !(hasShifted && base == shifted) &&
                             (event.text.empty() || single);
        if (hasShifted) {
            out.put(':');
            out.putDecimal(shifted);
        }
        if (hasBase) {
            // The doubled colon leaves the shifted field empty so that the base stays third: code
            // 1089 on a key whose character is c gives 1089::99.
            out.put(hasShifted ? ":" : "::");
            out.putDecimal(base);
        }
    }

    const unsigned modifiers = kittyModifierBits(event.mods);
    // Press is the protocol's default event type and is left out here.
    const bool withEvent =
        (flags & KittyKeyFlags::ReportEvents) && event.action != KeyAction::press;
    bool wroteModifiers = false;
    // The event type is a subfield of the modifiers, so they are written even when none are held:
    // a plain release gives ;1:3.
    if (withEvent || modifiers != 0) {
        out.put(';');
        out.putDecimal(1 + modifiers);
        if (withEvent) {
            out.put(':');
            out.putDecimal(eventType(event.action));
        }
        wroteModifiers = true;
    }

    if (wantsAssociatedText(event, options)) {
        bool first = true;
        forEachKeyTextCodepoint(event.text, [&](char32_t c) {
            if (isKeyControlCodepoint(c)) return;
            // Without a modifiers field the doubled semicolon keeps the text in third place. The
            // separator is written with the first printable codepoint, so text of control
            // characters alone adds nothing.
            if (first)
                out.put(wroteModifiers ? ";" : ";;");
            else
                out.put(':');
            out.putDecimal(c);
            first = false;
        });
    }
    out.put(code.final);
}

// With event reporting on, the type is written for presses too, unlike in writeCsiU: arrow up
// gives ESC [1;1:1A. With it off, shift and arrow up give ESC [1;2A, and the bare key ESC [A.
void writeLetterForm(const KeyEvent& event, const KeyEncoderOptions& options, const KittyCode& code,
                     KeyOutputSink& out) {
    const unsigned modifiers = kittyModifierBits(event.mods);
    if (options.kittyFlags & KittyKeyFlags::ReportEvents) {
        out.put("\x1b[1;");
        out.putDecimal(1 + modifiers);
        out.put(':');
        out.putDecimal(eventType(event.action));
    } else if (modifiers != 0) {
        out.put("\x1b[1;");
        out.putDecimal(1 + modifiers);
    } else {
        out.put("\x1b[");
    }
    out.put(code.final);
}

}  // namespace

void encodeKittyKey(const KeyEvent& event, const KeyEncoderOptions& options, KeyOutputSink& out) {
    const uint8_t flags = options.kittyFlags;
    const bool reportAll = flags & KittyKeyFlags::ReportAll;
    const bool enterTabBackspace =
        event.key == Key::enter || event.key == Key::tab || event.key == Key::backspace;

    if (event.action == KeyAction::release) {
        if (!(flags & KittyKeyFlags::ReportEvents)) return;
        // Without report-all, plain presses of these three go out as single bytes, so their
        // releases are not reported either.
        if (enterTabBackspace && !reportAll) return;
    }

    std::optional<KittyCode> code = functionalCode(event.key);
    // The functional table comes first, so enter keeps 13 whatever codepoint the host supplies.
    if (!code && event.unshiftedCodepoint != 0) code = KittyCode{event.unshiftedCodepoint, 'u'};
    if (!code) return;

    // While text is being composed only modifier and lock keys get through, and those only under
    // report-all.
    if (event.composing && !(code->modifierOrLock && reportAll)) return;

    const bool textIsControlByte = isSingleControlByte(event.text);
    // Real text on backspace or enter, as opposed to their own control byte, is handled before the
    // flags are looked at: backspace then sends nothing, and enter sends just the text.
    if (event.key == Key::backspace && !event.text.empty() && !textIsControlByte) return;
    if (event.key == Key::enter && !event.text.empty() && !textIsControlByte) {
        return out.put(event.text);
    }

    if (!reportAll) {
        // Without report-all, unmodified keys keep their traditional bytes. effectiveMods decides
        // this, while the sequences below carry the bits of event.mods.
        if ((event.effectiveMods() & KeyMods::Combination) == 0) {
            if (event.key == Key::backspace) return out.put('\x7f');
            if (event.key == Key::tab) return out.put('\t');
            if (event.key == Key::enter) return out.put('\r');
            // Control characters fail allPrintable, so Escape with its own byte as text falls
            // through and is sent as ESC [27u.
            if (event.action != KeyAction::release && !event.text.empty() &&
                allPrintable(event.text)) {
                return out.put(event.text);
            }
        }
        if (code->modifierOrLock) return;
    }

    if (code->final == 'u' || code->final == '~') return writeCsiU(event, options, *code, out);
    writeLetterForm(event, options, *code, out);
}

}  // namespace zaririrovi
